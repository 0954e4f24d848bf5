#pragma once
// QSiteEditDialog ("サイト 詳細設定") holds every setting of one site on
// three tabs: the basic texts (QSiteEditSubform1), the templates the site
// holds (QSiteEditSubform3) and the program's template library
// (QSiteEditSubform4). Every change goes into the site at once, so the
// dialog has only OK; closing it another way keeps the changes too. The
// property pane prepares the site's template again once it has closed.

#include <wx/dialog.h>
#include <wx/panel.h>

#include <array>

class wxNotebook;
class wxBookCtrlEvent;

namespace zelk {

class QButton;
class QSite;
class QSiteEditSubform3;
class QSiteEditSubform4;
class QStringEdit;
class QTitleFrame;

// The basic settings: identifier, name (renaming the tree item as it is
// typed), title, author, home page address with "IE で表示", common tags,
// user image folder and summary, bound to the site when it is the project
// tree's selected item; otherwise the fields stay empty and write nothing.
class QSiteEditSubform1 : public wxPanel {
public:
    enum {
        IDD = 142,
        IDC_ID_TITLE = 1010,
        IDC_ID = 1011,
        IDC_NAME_TITLE = 1012,
        IDC_NAME = 1013,
        IDC_SITE_TITLE_TITLE = 1014,
        IDC_SITE_TITLE = 1015,
        IDC_URL_TITLE = 1052,
        IDC_URL = 1053,
        IDC_AUTHOR = 1060,
        IDC_TAGS_TITLE = 1061,
        IDC_TAGS = 1062,
        IDC_SUMMARY_TITLE = 1063,
        IDC_SUMMARY = 1064,
        IDC_AUTHOR_TITLE = 1065,
        IDC_IMAGE_FOLDER = 1066,
        IDC_IMAGE_FOLDER_TITLE = 1067,
        IDC_HEADER = 1068,
        IDC_SHOW_IN_BROWSER = 1084,
    };

    QSiteEditSubform1(wxWindow* pParent, QSite* pSite);

    QStringEdit* GetEdit(int nId) const;
    QButton* GetBrowserButton() const { return m_pBrowserButton; }

    void LayoutControls();
    // "IE で表示": the home page address in the desktop's web browser; only
    // an http or https address is opened.
    void OnShowInBrowser();

private:
    struct Row {
        QTitleFrame* pTitle;
        QStringEdit* pEdit;
    };
    QSite* m_pSite;
    QTitleFrame* m_pHeader = nullptr;
    std::array<Row, 8> m_rows{};
    QButton* m_pBrowserButton = nullptr;
};

class QSiteEditDialog : public wxDialog {
public:
    enum { IDD = 141, IDC_TABS = 1080 };

    QSiteEditDialog(wxWindow* pParent, QSite* pSite);

    wxNotebook* GetTabs() const { return m_pTabs; }
    QSiteEditSubform1* GetBasicPage() const { return m_pBasic; }
    QSiteEditSubform3* GetRegisteredPage() const { return m_pRegistered; }
    QSiteEditSubform4* GetLibraryPage() const { return m_pLibrary; }

private:
    void OnSelChangeTab(wxBookCtrlEvent& event);
    void LayoutCurrentPage();
    void OnSize(wxSizeEvent& event);

    QSite* m_pSite;
    wxNotebook* m_pTabs = nullptr;
    QSiteEditSubform1* m_pBasic = nullptr;
    QSiteEditSubform3* m_pRegistered = nullptr;
    QSiteEditSubform4* m_pLibrary = nullptr;
    wxWindow* m_pOK = nullptr;
    wxWindow* m_pCancel = nullptr;
};

// Runs the dialog modally over the main window for the site.
void RunSiteEditDialog(QSite& site);

}  // namespace zelk
