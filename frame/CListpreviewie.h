#pragma once
// CListpreviewie is the program's web browser window: the browser pane and
// the dialogs that show generated pages hold one. It wraps the toolkit's web
// view with the few operations they use (history, stop, reload, the shown
// address, navigation that never shows a cached copy of a rewritten file)
// and two notifications to its parent: a page finished loading, and the
// outcome of a change of elements' inner HTML.
//
// Changing a page's elements runs a script in the page, which the web view
// does asynchronously: the call returns at once and the outcome follows as
// a notification, so typing in an editor never waits for the page.

#include <wx/event.h>
#include <wx/panel.h>

#include <set>
#include <string>
#include <string_view>

class wxWebView;
class wxWebViewEvent;

namespace zelk {

// The empty page a web view starts with, and shows when it has nothing to
// show.
inline constexpr std::u16string_view kStartPageUrl = u"about:blank";

// A page finished loading in a CListpreviewie (a command event from it, so
// it reaches the parent; id the control's id). GetString(): the address.
// The empty page a new control starts with is not reported.
wxDECLARE_EVENT(QEVT_DOCUMENT_COMPLETE, wxCommandEvent);
// The outcome of SetInnerHtml (a command event from the control).
// GetExtraLong(): the request number SetInnerHtml returned; GetInt(): 1 when
// at least one element was changed, 0 when none was (no such element, no
// page, or the script failed).
wxDECLARE_EVENT(QEVT_INNER_HTML_SET, wxCommandEvent);

class CListpreviewie : public wxPanel {
public:
    CListpreviewie() = default;
    CListpreviewie(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0);
    // Makes the window and the web view inside it, showing an empty page.
    // false when the window cannot be made; a web view that cannot be made
    // leaves an empty window whose operations do nothing.
    bool Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Back and forward in the history, stop loading, reload the shown page
    // (bypassing the cache). RefreshPage is the browser's "refresh": the
    // window's own Refresh repaints, as for every window.
    void GoBack();
    void GoForward();
    void Stop();
    void RefreshPage();

    // The address shown; empty without a web view.
    std::u16string GetLocationURL() const;

    // Shows the address. The file of a preview, and the images it shows,
    // are rewritten under the same addresses again and again, so nothing of
    // the page may come from a cache: the web views of the program keep no
    // memory cache (they show local files), and an address equal to the one
    // shown is reloaded bypassing the cache. An address that only moves to
    // an anchor of the loaded page scrolls there and completes at once. While
    // the web view still loads its empty start page, the address waits for
    // that load to end (a load started over it could be lost with it).
    void Navigate(std::u16string_view url);
    using wxPanel::Navigate;  // the keyboard navigation of every window

    // Sets the inner HTML of every element with that tag name whose id
    // equals id exactly (case-sensitive) in the shown page. -1 when tag or
    // id is empty, 0 when there is no web view; otherwise the change is
    // handed to the page and the result is its request number (from 1),
    // whose outcome arrives as QEVT_INNER_HTML_SET.
    long SetInnerHtml(std::u16string_view tag, std::u16string_view id, std::u16string_view html);

    // The web view itself (null when it could not be made), for scripts and
    // for tests.
    wxWebView* GetWebView() const { return m_pWebView; }

private:
    void OnLoaded(wxWebViewEvent& event);
    void OnLoadError(wxWebViewEvent& event);
    void OnScriptResult(wxWebViewEvent& event);
    void ReportComplete(const std::u16string& url);
    // The start page's load has ended: starts the address given meanwhile.
    void StartWaitingNavigation();
    void LoadNow(std::u16string_view url);

    wxWebView* m_pWebView = nullptr;
    // The last address given to Navigate; empty before the first one, while
    // the web view loads its own empty start page.
    std::u16string m_strNavigated;
    // True until the start page's load ended; m_strWaiting is the address
    // given meanwhile (empty: none).
    bool m_bStarting = true;
    std::u16string m_strWaiting;
    long m_nLastRequest = 0;
    std::set<long> m_pendingRequests;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CListpreviewie);
};

}  // namespace zelk
