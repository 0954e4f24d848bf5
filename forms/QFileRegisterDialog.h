#pragma once
// QFileRegisterDialog registers images and archives into a site: two folder
// panels side by side, the user's own files on the left and the site's user
// folder on the right, confined to it, so that files are registered by
// copying them from left to right (by drag and drop or copy and paste).
// Each panel has a tool bar (back, up, thumbnails or icons, small icons,
// details) and a path line that shows its folder and takes a typed one.
// On closing, the site's user folder is mirrored into the site's preview
// output, so that the next preview finds what was registered.
//
// The opener calls Setup and shows the dialog modally; it gives no result.

#include <wx/dialog.h>

#include <string>

class wxButton;
class wxTextCtrl;

namespace zelk {

class QControlEvent;
class QFolderView;
class QSite;
class QTitleFrame;
class QToolBar;

class QFileRegisterDialog : public wxDialog {
public:
    enum {
        IDD = 163,
        IDC_DESCRIPTION = 1005,
        IDC_SITE_CAPTION = 1154,
        IDC_LOCAL_CAPTION = 1155,
        IDC_SITE_TOOLBAR = 1158,
        IDC_LOCAL_TOOLBAR = 1159,
        IDC_LOCAL_PATH = 1160,
        IDC_SITE_PATH = 1161,
        IDC_SITE_VIEW = 1162,
        IDC_LOCAL_VIEW = 1163,
    };

    explicit QFileRegisterDialog(wxWindow* pParent = nullptr);

    // The site (may be null), the description (empty: the default text), the
    // right panel's root and start folder (empty: the site's user folder, or
    // the program folder without a site) and the left panel's (empty: the
    // home folder, unconfined). Call before ShowModal.
    void Setup(QSite* pSite, std::u16string_view description, std::u16string_view siteFolder,
               std::u16string_view localFolder);

    // Makes the controls and shows the folders (ShowModal does it when it
    // was not done); once only.
    void InitDialog();
    int ShowModal() override;

    QFolderView* GetSiteView() const { return m_pSiteView; }
    QFolderView* GetLocalView() const { return m_pLocalView; }
    QToolBar* GetSiteToolBar() const { return m_pSiteBar; }
    QToolBar* GetLocalToolBar() const { return m_pLocalBar; }
    wxTextCtrl* GetSitePathEdit() const { return m_pSitePath; }
    wxTextCtrl* GetLocalPathEdit() const { return m_pLocalPath; }
    wxTextCtrl* GetDescriptionEdit() const { return m_pDescription; }
    const std::u16string& GetSiteFolder() const { return m_strSiteFolder; }

    // What the close button (and closing the window) does: mirrors the
    // user folder, then ends the dialog.
    void Finish();

private:
    void PlaceControls();
    void OnButtonClicked(QControlEvent& event);
    void OnButtonHover(QControlEvent& event);
    void OnFolderChanged(QControlEvent& event);
    void OnPathEnter(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void MirrorSiteFolder();

    std::u16string m_strDescription;
    std::u16string m_strSiteFolder;
    std::u16string m_strLocalFolder;
    QSite* m_pSite = nullptr;
    bool m_bStarted = false;

    QFolderView* m_pLocalView = nullptr;
    QFolderView* m_pSiteView = nullptr;
    wxTextCtrl* m_pDescription = nullptr;
    QTitleFrame* m_pSiteCaption = nullptr;
    QTitleFrame* m_pLocalCaption = nullptr;
    QToolBar* m_pSiteBar = nullptr;
    QToolBar* m_pLocalBar = nullptr;
    wxTextCtrl* m_pSitePath = nullptr;
    wxTextCtrl* m_pLocalPath = nullptr;
    wxButton* m_pClose = nullptr;
};

}  // namespace zelk
