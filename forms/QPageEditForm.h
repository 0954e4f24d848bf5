#pragma once
// QPageEditForm is the property form of a page: its names, output file
// name, keywords, summary and the page template it is built from, with
// quick ways to the template (edit it, open its folder) and to the site
// template's style sheet.

#include "forms/QEditFormSupport.h"

namespace zelk {

class QButton;
class QCheckButton;
class QComboBox;
class QPage;
class QSpin;
class QStringEdit;
class QTitleFrame;

class QPageEditForm : public QEditFormPanel {
public:
    enum {
        IDD = 137,
        IDC_ENABLED_TITLE = 1033, IDC_ENABLED = 1034,
        IDC_ID_TITLE = 1010, IDC_ID = 1011,
        IDC_NAME_TITLE = 1012, IDC_NAME = 1013,
        IDC_TITLE_TITLE = 1014, IDC_TITLE = 1015,
        IDC_FILE_TITLE = 1016, IDC_FILE = 1017,
        IDC_TEMPLATE_TITLE = 1023, IDC_TEMPLATE = 1066, IDC_TEMPLATE_SPIN = 1067,
        IDC_EDIT_TEMPLATE = 1068, IDC_OPEN_FOLDER = 1069,
        IDC_KEYWORDS_TITLE = 1061, IDC_KEYWORDS = 1062,
        IDC_SUMMARY_TITLE = 1063, IDC_SUMMARY = 1064,
        IDC_OPEN_CSS = 1306,
    };

    explicit QPageEditForm(wxWindow* pParent);

    void SetObject(QNode* pObject) override;

    // The buttons; each works on the page selected in the project tree.
    void OnEditTemplate();
    void OnOpenTemplateFolder();
    void OnOpenCss();

    QStringEdit* GetIdEdit() const { return m_pId; }
    QStringEdit* GetNameEdit() const { return m_pName; }
    QStringEdit* GetTitleEdit() const { return m_pTitle; }
    QStringEdit* GetFileEdit() const { return m_pFile; }
    QStringEdit* GetKeywordsEdit() const { return m_pKeywords; }
    QStringEdit* GetSummaryEdit() const { return m_pSummary; }
    QComboBox* GetTemplateCombo() const { return m_pTemplate; }
    QSpin* GetTemplateSpin() const { return m_pTemplateSpin; }
    QCheckButton* GetEnabledButton() const { return m_pEnabled; }

protected:
    void LayOut(int nWidth, int nHeight) override;

private:
    QTitleFrame* m_pEnabledTitle = nullptr;
    QTitleFrame* m_pIdTitle = nullptr;
    QTitleFrame* m_pNameTitle = nullptr;
    QTitleFrame* m_pTitleTitle = nullptr;
    QTitleFrame* m_pFileTitle = nullptr;
    QTitleFrame* m_pTemplateTitle = nullptr;
    QCheckButton* m_pEnabled = nullptr;
    QStringEdit* m_pId = nullptr;
    QStringEdit* m_pName = nullptr;
    QStringEdit* m_pTitle = nullptr;
    QStringEdit* m_pFile = nullptr;
    QComboBox* m_pTemplate = nullptr;
    QSpin* m_pTemplateSpin = nullptr;
    QButton* m_pEditTemplate = nullptr;
    QButton* m_pOpenFolder = nullptr;
    QTitleFrame* m_pKeywordsTitle = nullptr;
    QStringEdit* m_pKeywords = nullptr;
    QTitleFrame* m_pSummaryTitle = nullptr;
    QStringEdit* m_pSummary = nullptr;
    QButton* m_pOpenCss = nullptr;
};

// The maker the property pane uses for pages.
QPropertyForm* MakePageEditForm(wxWindow* pPane);

}  // namespace zelk
