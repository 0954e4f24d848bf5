#pragma once
// QDataSetEditForm is the property form of a data set: its id and name, how
// many records its first query found, and the button that opens the editor
// of its filter kind (the SQL editor or the product filter editor). The
// access name and the filter kind have rows of their own, kept hidden; they
// are bound all the same.

#include "forms/QEditFormSupport.h"

#include <string>

namespace zelk {

class QButton;
class QComboBox;
class QDataSet;
class QRSList;
class QSpin;
class QStringEdit;
class QTitleFrame;

class QDataSetEditForm : public QEditFormPanel {
public:
    enum {
        IDD = 140,
        IDC_ID_TITLE = 1010, IDC_ID = 1011,
        IDC_NAME_TITLE = 1012, IDC_NAME = 1013,
        IDC_ACCESS_TITLE = 1014, IDC_ACCESS = 1015,
        IDC_KIND_TITLE = 1168, IDC_KIND = 1042, IDC_KIND_SPIN = 1030,
        IDC_FILTER_TITLE = 1050, IDC_RECORD_COUNT = 1051, IDC_EDIT_FILTER = 1043,
        IDC_RECORDS = 1164,
    };
    static constexpr int kRowHeight = 24;

    explicit QDataSetEditForm(wxWindow* pParent);

    void SetObject(QNode* pObject) override;
    // Opens the editor of the filter kind of the data set selected in the
    // tree, then shows its record count again.
    void OnEditFilter();

    // What the record count field shows for the data set.
    static std::u16string RecordCountText(const QDataSet& dataSet);

    QStringEdit* GetIdEdit() const { return m_pId; }
    QStringEdit* GetNameEdit() const { return m_pName; }
    QStringEdit* GetAccessNameEdit() const { return m_pAccessName; }
    QStringEdit* GetRecordCountEdit() const { return m_pRecordCount; }
    QComboBox* GetKindCombo() const { return m_pKind; }
    QButton* GetEditFilterButton() const { return m_pEditFilter; }
    QRSList* GetRecordList() const { return m_pRecords; }

protected:
    void LayOut(int nWidth, int nHeight) override;

private:
    // Shows the record count of the data set selected in the tree.
    void ShowRecordCount();

    QTitleFrame* m_pIdTitle = nullptr;
    QTitleFrame* m_pNameTitle = nullptr;
    QTitleFrame* m_pAccessTitle = nullptr;
    QTitleFrame* m_pKindTitle = nullptr;
    QTitleFrame* m_pFilterTitle = nullptr;
    QStringEdit* m_pId = nullptr;
    QStringEdit* m_pName = nullptr;
    QStringEdit* m_pAccessName = nullptr;
    QSpin* m_pKindSpin = nullptr;
    QRSList* m_pRecords = nullptr;
    QStringEdit* m_pRecordCount = nullptr;
    QButton* m_pEditFilter = nullptr;
    QComboBox* m_pKind = nullptr;
};

// The maker the property pane uses for data sets.
QPropertyForm* MakeDataSetEditForm(wxWindow* pPane);

}  // namespace zelk
