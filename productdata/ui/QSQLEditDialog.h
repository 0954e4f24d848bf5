#pragma once
// QSQLEditDialog edits the text of an SQL data set's first query: the text
// in a multi-line edit, "検索実行" stores it in the data set and runs it, and
// the dialog shows how many records were found and one page entry for every
// 100 of them. A data set without a query gets "SELECT * FROM 商品;" first.
// The data set keeps the last text run however the dialog is closed; the
// runner refuses a text that would write (see productdata/QDataSetRunner.h).
//
// The table and field lists, the result list and the preview browser are
// laid out but left empty: the page list and its spin only show the pages.

#include "model/QDataSetQuery.h"

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

namespace zelk {

class CListpreviewie;
class QButton;
class QComboBox;
class QDataSet;
class QRSList;
class QSpin;
class QTitleFrame;

class QSQLEditDialog : public wxDialog {
public:
    enum {
        IDD = 168,
        IDC_QUERY_TEXT = 1160,
        IDC_TABLE = 1042,
        IDC_FIELD = 1044,
        IDC_WRITE_FIELD_NAMES = 1167,
        IDC_FIELD_INFO = 1168,
        IDC_SEARCH = 1166,
        IDC_WRITE_TABLE_NAME = 1171,
        IDC_PAGES = 1169,
        IDC_PAGE_SPIN = 1030,
        IDC_RESULTS = 1164,
        IDC_PREVIEW = 1141,
        IDC_RESULT_TITLE = 1043,
    };

    explicit QSQLEditDialog(wxWindow* pParent = nullptr);

    // Set by the opener before ShowModal: the data set edited (not owned)
    // and the preview template's path.
    void SetDataSet(QDataSet* pDataSet) { m_pDataSet = pDataSet; }
    void SetPreviewTemplatePath(std::u16string path) { m_strPreviewPath = std::move(path); }
    QDataSetQuery& GetWorkingQuery() { return m_query; }

    // Stores the edit's text in the data set's first query and runs it.
    void OnSearch();

    wxTextCtrl* GetQueryEdit() const { return m_pQueryEdit; }
    QTitleFrame* GetResultTitle() const { return m_pResultTitle; }
    QComboBox* GetPageCombo() const { return m_pPages; }
    QSpin* GetPageSpin() const { return m_pPageSpin; }

private:
    // True for a data set of the SQL kind, the only one this dialog edits.
    bool EditsSqlDataSet() const;
    // Reads the preview template and fills the dialog from the data set,
    // when ShowModal starts.
    void OnInitDialog(wxInitDialogEvent& event);
    void LoadQuery();
    void ShowResult();
    void LayoutControls();
    void OnCharHook(wxKeyEvent& event);

    QDataSet* m_pDataSet = nullptr;
    QDataSetQuery m_query;
    std::u16string m_strPreviewText;
    std::u16string m_strPreviewPath;

    wxTextCtrl* m_pQueryEdit = nullptr;
    QComboBox* m_pTable = nullptr;
    QButton* m_pWriteFieldNames = nullptr;
    QButton* m_pFieldInfo = nullptr;
    QButton* m_pSearch = nullptr;
    QButton* m_pClose = nullptr;
    QComboBox* m_pPages = nullptr;
    QSpin* m_pPageSpin = nullptr;
    QRSList* m_pResults = nullptr;
    CListpreviewie* m_pPreview = nullptr;
    QTitleFrame* m_pResultTitle = nullptr;
    QButton* m_pWriteTableName = nullptr;
    QComboBox* m_pField = nullptr;
};

}  // namespace zelk
