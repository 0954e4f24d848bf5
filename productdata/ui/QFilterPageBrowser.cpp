/*
 * Shows pages given as text in the base class's web view and turns clicks in them into strings for
 * one handler. ShowHtml notes the address it is about to load, OnNavigating lets that address
 * through, and OnPageLoaded forgets it again, so m_strPendingBase works as a permission that lasts
 * for one load. Clicks travel from the injected script through the message handler to
 * OnScriptMessage.
 */
#include "productdata/ui/QFilterPageBrowser.h"

#include "frame/WxText.h"

#include <wx/webview.h>

namespace zelk {

namespace {

// The script below spells this name out after window.webkit.messageHandlers, so both must change
// together or no click arrives.
constexpr char kMessageHandler[] = "zelkFilterPage";

// Reports every click of the page to the program; links are not followed.
// A check box has its new state when the click is dispatched.
constexpr char kClickScript[] =
    "document.addEventListener('click', function (e) {"
    " var t = e.target, msg = 'click';"
    " if (t && t.tagName && t.tagName.toLowerCase().indexOf('input') === 0) {"
    "  msg = 'input\\n' + (t.name || '') + '\\n' + (t.checked ? '1' : '0') + '\\n' + (t.value || '');"
    " } else {"
    "  var a = t && t.closest ? t.closest('a') : null;"
    "  if (a) { e.preventDefault(); msg = 'link\\n' + (a.getAttribute('href') || ''); }"
    " }"
    " window.webkit.messageHandlers.zelkFilterPage.postMessage(msg);"
    "}, true);";

}  // namespace

QFilterPageBrowser::QFilterPageBrowser(wxWindow* pParent, wxWindowID id) : CListpreviewie(pParent, id) {
    wxWebView* pView = GetWebView();
    if (!pView) return;
    pView->AddScriptMessageHandler(kMessageHandler);
    pView->AddUserScript(kClickScript, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    pView->Bind(wxEVT_WEBVIEW_NAVIGATING, &QFilterPageBrowser::OnNavigating, this);
    pView->Bind(wxEVT_WEBVIEW_LOADED, &QFilterPageBrowser::OnPageLoaded, this);
    pView->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &QFilterPageBrowser::OnScriptMessage, this);
}

void QFilterPageBrowser::ShowHtml(const std::u16string& html, const std::u16string& baseUrl) {
    m_strShown = html;
    wxWebView* pView = GetWebView();
    if (!pView) return;
    // Set before SetPage, since the navigation that call starts is checked against it.
    m_strPendingBase = baseUrl.empty() ? std::u16string(kStartPageUrl) : baseUrl;
    pView->SetPage(ToWx(html), ToWx(m_strPendingBase));
}

void QFilterPageBrowser::OnNavigating(wxWebViewEvent& event) {
    const std::u16string url = FromWx(event.GetURL());
    // Our own pages, and the empty page the view starts with, load; nothing
    // else does.
    if (url == kStartPageUrl || (!m_strPendingBase.empty() && url == m_strPendingBase)) {
        event.Skip();
        return;
    }
    ++m_nRefused;
    event.Veto();
}

void QFilterPageBrowser::OnPageLoaded(wxWebViewEvent& event) {
    event.Skip();
    if (m_strPendingBase.empty()) return;
    // From here on a link to the page's own address is refused like other links, unless that
    // address is kStartPageUrl.
    m_strPendingBase.clear();
    ++m_nLoads;
}

void QFilterPageBrowser::OnScriptMessage(wxWebViewEvent& event) {
    if (m_onClick) m_onClick(FromWx(event.GetString()));
}

}  // namespace zelk
