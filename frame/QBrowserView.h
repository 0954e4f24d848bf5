#pragma once
// QBrowserView is the upper right pane of the main window: the preview of the
// page that the selected object stands for (model/QPreviewPage.h). Each new
// selection of a site, class, menu or page builds that page's preview file
// again and shows it in the web browser; contents, data objects and data
// sets leave the preview as it was. The preview goes blank (the browser's
// empty start page) when its page leaves the project: deleted, moved into
// the object box with its menu or site, or gone with a replaced project.
//
// Above the browser: the "HP" and "BLOG" link buttons (the service's top
// page and blog, from the settings), the browser's tool bar (back, forward,
// stop, refresh), the read-only address of the shown page, and the tools
// bar that opens the shown page in the user's text editor or one of three
// browsers (the tool paths of "tools.ini"). A tool is started with its
// arguments as a list, never through a shell.

#include "frame/controls/QControlMessages.h"
#include "model/QObjectId.h"

#include <wx/panel.h>

#include <string>
#include <string_view>

class wxTextCtrl;

namespace zelk {

class CListpreviewie;
class QLinkButton;
class QToolBar;

// Control ids of the pane.
enum : int {
    IDC_BROWSER_TOP_PAGE = 1045,
    IDC_BROWSER_BLOG = 1142,
    IDC_BROWSER_TOOLBAR = 1143,
    IDC_BROWSER_TOOLS = 1140,
    IDC_BROWSER = 1141,
    IDC_BROWSER_ADDRESS = 1160,
};

class QBrowserView : public wxPanel {
public:
    explicit QBrowserView(wxWindow* pParent, wxWindowID id = wxID_ANY);

    // Shows the address in the browser, never from a cache; the loaded flag
    // is cleared until the page completes.
    void Navigate(std::u16string_view url);
    using wxPanel::Navigate;  // the keyboard navigation of every window

    // Shows the empty start page (when anything else is shown) and forgets
    // the previewed page and the last selection.
    void ShowStartPage();
    // After the project changed: when the previewed page is no longer in
    // the project, shows the start page and returns true. A last selection
    // that left is forgotten, so that it builds again when it comes back.
    bool BlankIfObjectLeft();
    // The page whose preview is shown; {0, 0} for none (the start page, or
    // an address that someone else navigated to).
    const QObjectId& GetShownPageId() const { return m_shownPageId; }

    // 0 from Navigate until the browser reports the page complete, then 1.
    // The content editor waits on it before it moves to an anchor.
    bool IsLoaded() const { return m_bLoaded; }
    // The address last given to Navigate.
    const std::u16string& GetCurrentUrl() const { return m_strCurrentUrl; }

    // The object of the last selection passed to this pane; {0, 0} when
    // none was (or nothing was selected). Kept as an identifier: the object
    // is looked up in the current project whenever it is needed.
    const QObjectId& GetLastObjectId() const { return m_lastObjectId; }

    CListpreviewie* GetBrowser() const { return m_pBrowser; }
    wxTextCtrl* GetAddressEdit() const { return m_pAddress; }

private:
    void OnSize(wxSizeEvent& event);
    void OnInitialUpdate(wxCommandEvent& event);
    void OnObjectSelected(QObjectSelectedEvent& event);
    void OnButtonClicked(QControlEvent& event);
    void OnDocumentComplete(wxCommandEvent& event);

    // Places the controls for the client size.
    void LayoutControls();
    // The link buttons' addresses, from the settings.
    void LoadLinkAddresses();
    // Opens the shown page with the tool of the tools bar's button.
    void OpenWithTool(int nIndex);

    std::u16string m_strCurrentUrl;
    bool m_bLoaded = false;
    QLinkButton* m_pTopPage = nullptr;
    QLinkButton* m_pBlog = nullptr;
    QToolBar* m_pBrowserBar = nullptr;
    QToolBar* m_pToolsBar = nullptr;
    CListpreviewie* m_pBrowser = nullptr;
    wxTextCtrl* m_pAddress = nullptr;
    QObjectId m_lastObjectId = QObjectId::Null();
    QObjectId m_shownPageId = QObjectId::Null();

    wxDECLARE_EVENT_TABLE();
};

// Shows the address in the main window's browser pane; nothing happens when
// there is no main window or it has no browser pane. A local file is shown
// by its file address (model/util/FileUrl.h: PathToFileUrl).
void NavigateBrowserPane(std::u16string_view url);

}  // namespace zelk
