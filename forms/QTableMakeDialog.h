#pragma once
// QTableMakeDialog builds an HTML table for the content editor: the user
// sets the number of columns and rows, merges cells in the grid, turns
// blocks into header or data cells, splits merged blocks again and may give
// the table one of the template's table classes. The browser shows the
// table with the site's style sheet when a class is chosen. After OK the
// table HTML is the table as the grid shows it, with the class.

#include "forms/QPreviewDialog.h"

#include <string>

class wxChoice;
class wxCommandEvent;
class wxSpinCtrl;
class wxToggleButton;
class wxButton;

namespace zelk {

class QControlEvent;
class QNode;
class QTableEditFrame;

class QTableMakeDialog : public QPreviewDialog {
public:
    enum {
        IDD = 179,
        IDC_COLUMNS = 1243,
        IDC_ROWS = 1246,
        IDC_SPLIT = 1265,
        IDC_GRID = 1260,
        IDC_BROWSER = 1261,
        IDC_HEADER = 1266,
        IDC_DATA = 1267,
        IDC_STYLES = 1262,
    };

    explicit QTableMakeDialog(wxWindow* pParent = nullptr);

    void SetObject(const QNode* pObject) { m_pObject = pObject; }

    int ShowModal() override;

    const std::u16string& GetTableHtml() const { return m_strTableHtml; }
    // The preview page template in use: the program folder's
    // "template\table_preview.html", or the built-in one.
    const std::u16string& GetPreviewTemplate() const { return m_strPreviewTemplate; }

    QTableEditFrame* GetGridFrame() const { return m_pGrid; }
    wxSpinCtrl* GetColumnsSpin() const { return m_pColumns; }
    wxSpinCtrl* GetRowsSpin() const { return m_pRows; }
    wxButton* GetSplitButton() const { return m_pSplit; }
    wxToggleButton* GetHeaderButton() const { return m_pHeader; }
    wxToggleButton* GetDataButton() const { return m_pData; }
    wxChoice* GetStyleList() const { return m_pStyles; }

private:
    void OnInitDialog();
    void OnCountChange(wxCommandEvent& event);
    void OnSplit(wxCommandEvent& event);
    void OnCellType(wxCommandEvent& event);
    void OnStyleChange(wxCommandEvent& event);
    void OnCellClicked(QControlEvent& event);
    void OnTableChanged(QControlEvent& event);
    void OnOK(wxCommandEvent& event);
    // The split, TH and TD buttons for the selected cell (all off without
    // one).
    void UpdateCellButtons();
    // The table HTML with the class, and its preview.
    void BuildTable();

    std::u16string m_strPreviewTemplate;
    std::u16string m_strTableHtml;
    const QNode* m_pObject = nullptr;
    wxSpinCtrl* m_pColumns = nullptr;
    wxSpinCtrl* m_pRows = nullptr;
    wxButton* m_pSplit = nullptr;
    QTableEditFrame* m_pGrid = nullptr;
    wxToggleButton* m_pHeader = nullptr;
    wxToggleButton* m_pData = nullptr;
    wxChoice* m_pStyles = nullptr;
};

}  // namespace zelk
