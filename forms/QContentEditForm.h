#pragma once
// QContentEditForm is the property form of a content: its names and
// keywords, whether it is a general or a data content, its content template
// and the placement area that the template offers, and for a data content
// the data set it shows and how many records a page holds. A change of the
// template, the placement area or the data set builds the content's page
// again at once.

#include "forms/QEditFormSupport.h"

class wxSpinButton;
class wxSpinEvent;

namespace zelk {

class QButton;
class QCheckButton;
class QComboBox;
class QContent;
class QControlEvent;
class QSpin;
class QStringEdit;
class QTitleFrame;

class QContentEditForm : public QEditFormPanel {
public:
    enum {
        IDD = 138,
        IDC_ENABLED_TITLE = 1033, IDC_ENABLED = 1034,
        IDC_ID_TITLE = 1010, IDC_ID = 1011,
        IDC_NAME_TITLE = 1012, IDC_NAME = 1013,
        IDC_TITLE_TITLE = 1014, IDC_TITLE = 1015,
        IDC_TEMPLATE_TITLE = 1023, IDC_TEMPLATE = 1066, IDC_TEMPLATE_SPIN = 1067,
        IDC_AREA_TITLE = 1024, IDC_AREA = 1072, IDC_AREA_SPIN = 1073,
        IDC_EDIT_TEMPLATE = 1068, IDC_OPEN_FOLDER = 1069,
        IDC_KEYWORDS_TITLE = 1061, IDC_KEYWORDS = 1062,
        IDC_DATASET_TITLE = 1016, IDC_DATASET = 1017, IDC_SELECT_DATASET = 1229,
        IDC_KIND_TITLE = 1037, IDC_KIND = 1038, IDC_KIND_SPIN = 1071,
        IDC_PAGE_COUNT_TITLE = 1018, IDC_PAGE_COUNT = 1063, IDC_PAGE_COUNT_SPIN = 1070,
        IDC_OPEN_CSS = 1306,
    };
    // The range of the records-per-page spin.
    static constexpr int kMinPageCount = 1;
    static constexpr int kMaxPageCount = 1000;

    explicit QContentEditForm(wxWindow* pParent);

    void SetObject(QNode* pObject) override;

    // Builds the selected content's page again and reloads the content
    // editor.
    void RefreshPreview();
    // The buttons; each works on the content selected in the project tree.
    void OnSelectDataSet();
    void OnEditTemplate();
    void OnOpenTemplateFolder();
    void OnOpenCss();

    QStringEdit* GetIdEdit() const { return m_pId; }
    QStringEdit* GetNameEdit() const { return m_pName; }
    QStringEdit* GetTitleEdit() const { return m_pTitle; }
    QStringEdit* GetKeywordsEdit() const { return m_pKeywords; }
    QStringEdit* GetDataSetEdit() const { return m_pDataSet; }
    QStringEdit* GetPageCountEdit() const { return m_pPageCount; }
    QComboBox* GetKindCombo() const { return m_pKind; }
    QComboBox* GetTemplateCombo() const { return m_pTemplate; }
    QComboBox* GetAreaCombo() const { return m_pArea; }
    QCheckButton* GetEnabledButton() const { return m_pEnabled; }
    QButton* GetSelectDataSetButton() const { return m_pSelectDataSet; }
    wxSpinButton* GetPageCountSpin() const { return m_pPageCountSpin; }

protected:
    void LayOut(int nWidth, int nHeight) override;

private:
    void OnComboChanged(QControlEvent& event);
    void OnPageCountSpin(wxSpinEvent& event);
    void OnPageCountText(wxCommandEvent& event);
    void OnPageCountLeft(wxFocusEvent& event);
    // Enables the data set and records-per-page rows for a data content.
    void EnableDataRows(bool bEnable);

    QTitleFrame* m_pEnabledTitle = nullptr;
    QTitleFrame* m_pIdTitle = nullptr;
    QTitleFrame* m_pNameTitle = nullptr;
    QTitleFrame* m_pTitleTitle = nullptr;
    QTitleFrame* m_pTemplateTitle = nullptr;
    QCheckButton* m_pEnabled = nullptr;
    QStringEdit* m_pId = nullptr;
    QStringEdit* m_pName = nullptr;
    QStringEdit* m_pTitle = nullptr;
    QComboBox* m_pTemplate = nullptr;
    QSpin* m_pTemplateSpin = nullptr;
    QTitleFrame* m_pAreaTitle = nullptr;
    QComboBox* m_pArea = nullptr;
    QSpin* m_pAreaSpin = nullptr;
    QButton* m_pEditTemplate = nullptr;
    QButton* m_pOpenFolder = nullptr;
    QTitleFrame* m_pKeywordsTitle = nullptr;
    QStringEdit* m_pKeywords = nullptr;
    QTitleFrame* m_pDataSetTitle = nullptr;
    QStringEdit* m_pDataSet = nullptr;
    QButton* m_pSelectDataSet = nullptr;
    QTitleFrame* m_pKindTitle = nullptr;
    QComboBox* m_pKind = nullptr;
    QSpin* m_pKindSpin = nullptr;
    QTitleFrame* m_pPageCountTitle = nullptr;
    QStringEdit* m_pPageCount = nullptr;
    wxSpinButton* m_pPageCountSpin = nullptr;
    QButton* m_pOpenCss = nullptr;
};

// The maker the property pane uses for contents.
QPropertyForm* MakeContentEditForm(wxWindow* pPane);

}  // namespace zelk
