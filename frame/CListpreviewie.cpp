#include "frame/CListpreviewie.h"

#include "frame/WxText.h"

#include <wx/sizer.h>
#include <wx/webview.h>

#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdlib>

namespace zelk {

wxDEFINE_EVENT(QEVT_DOCUMENT_COMPLETE, wxCommandEvent);
wxDEFINE_EVENT(QEVT_INNER_HTML_SET, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CListpreviewie, wxPanel);

namespace {

// A JSON string literal of the text, in ASCII only: every character beyond
// it (and every control character, the script line ends U+2028 and U+2029
// included) as a \u escape, so no text can end the literal or the script.
std::u16string JsonString(std::u16string_view text) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c >= 0x20 && c < 0x7F) {
            out += c;
        } else {
            out += u"\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
        }
    }
    out += u'"';
    return out;
}

// Sets the elements and answers 1 when it set one, else 0.
constexpr std::u16string_view kSetInnerHtmlScript =
    u"(function (tag, id, html) {"
    u" var set = 0;"
    u" var list = document.getElementsByTagName(tag);"
    u" for (var i = 0; i < list.length; ++i) {"
    u"  if (list[i].id === id) { list[i].innerHTML = html; set = 1; }"
    u" }"
    u" return set;"
    u"})";

// The address without its anchor.
std::u16string_view DocumentPart(std::u16string_view url) { return url.substr(0, url.find(u'#')); }

// Every web view of the program shows local files that are rewritten under
// the same names: the engine's memory cache would show an old image after a
// new page was loaded, so the shared web context keeps none.
void KeepNoMemoryCache(wxWebView& view) {
    auto* pNative = static_cast<WebKitWebView*>(view.GetNativeBackend());
    if (!pNative) return;
    if (WebKitWebContext* pContext = webkit_web_view_get_context(pNative))
        webkit_web_context_set_cache_model(pContext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

// The previews are static pages. The engine's accelerated compositing draws
// them through a surface of its own, which is not drawn again when a menu,
// a popup or a dialog that covered it goes away: the covered part would stay
// grey or white. Drawn by the view itself, the page is painted again like
// any window. The engine reads this once, before its first view is made;
// whoever set it in the environment keeps their own choice.
void DrawWithoutCompositing() { ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0); }

bool IsStillLoading(wxWebView& view) {
    auto* pNative = static_cast<WebKitWebView*>(view.GetNativeBackend());
    return pNative && webkit_web_view_is_loading(pNative);
}

void* RequestData(long nRequest) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(nRequest)); }
long RequestNumber(void* pData) { return static_cast<long>(reinterpret_cast<std::intptr_t>(pData)); }

}  // namespace

CListpreviewie::CListpreviewie(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               long style) {
    Create(pParent, id, pos, size, style);
}

bool CListpreviewie::Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                            long style) {
    if (!wxPanel::Create(pParent, id, pos, size, style | wxNO_BORDER, "CListpreviewie")) return false;
    DrawWithoutCompositing();
    m_pWebView = wxWebView::New(this, wxID_ANY, ToWx(kStartPageUrl));
    if (!m_pWebView) return true;
    KeepNoMemoryCache(*m_pWebView);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pWebView, 1, wxEXPAND);
    SetSizer(pSizer);
    m_pWebView->Bind(wxEVT_WEBVIEW_LOADED, &CListpreviewie::OnLoaded, this);
    m_pWebView->Bind(wxEVT_WEBVIEW_ERROR, &CListpreviewie::OnLoadError, this);
    m_pWebView->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, &CListpreviewie::OnScriptResult, this);
    return true;
}

void CListpreviewie::GoBack() {
    if (m_pWebView && m_pWebView->CanGoBack()) m_pWebView->GoBack();
}

void CListpreviewie::GoForward() {
    if (m_pWebView && m_pWebView->CanGoForward()) m_pWebView->GoForward();
}

void CListpreviewie::Stop() {
    if (m_pWebView) m_pWebView->Stop();
}

void CListpreviewie::RefreshPage() {
    if (m_pWebView) m_pWebView->Reload(wxWEBVIEW_RELOAD_NO_CACHE);
}

std::u16string CListpreviewie::GetLocationURL() const {
    return m_pWebView ? FromWx(m_pWebView->GetCurrentURL()) : std::u16string();
}

void CListpreviewie::Navigate(std::u16string_view url) {
    if (!m_pWebView) return;
    m_strNavigated = url;
    if (m_bStarting && IsStillLoading(*m_pWebView)) {
        m_strWaiting = url;
        return;
    }
    m_bStarting = false;
    LoadNow(url);
}

void CListpreviewie::LoadNow(std::u16string_view url) {
    const std::u16string shown = GetLocationURL();
    if (!url.empty() && shown == url) {
        m_pWebView->Reload(wxWEBVIEW_RELOAD_NO_CACHE);
    } else if (url.find(u'#') != std::u16string_view::npos && DocumentPart(url) == DocumentPart(shown)) {
        // Only the anchor changes: the web view scrolls in the loaded page
        // and reports no load, so the completion is reported here, once the
        // scroll happened.
        m_pWebView->LoadURL(ToWx(url));
        CallAfter([this] { ReportComplete(GetLocationURL()); });
    } else {
        m_pWebView->LoadURL(ToWx(url));
    }
}

void CListpreviewie::StartWaitingNavigation() {
    if (!m_bStarting) return;
    m_bStarting = false;
    if (m_strWaiting.empty()) return;
    const std::u16string url = std::move(m_strWaiting);
    m_strWaiting.clear();
    // After the start page, the address may be shown already only by chance.
    m_pWebView->LoadURL(ToWx(url));
}

long CListpreviewie::SetInnerHtml(std::u16string_view tag, std::u16string_view id, std::u16string_view html) {
    if (tag.empty() || id.empty()) return -1;
    if (!m_pWebView) return 0;
    std::u16string script(kSetInnerHtmlScript);
    script += u'(';
    script += JsonString(tag);
    script += u',';
    script += JsonString(id);
    script += u',';
    script += JsonString(html);
    script += u')';
    const long nRequest = ++m_nLastRequest;
    m_pendingRequests.insert(nRequest);
    m_pWebView->RunScriptAsync(ToWx(script), RequestData(nRequest));
    return nRequest;
}

void CListpreviewie::OnLoaded(wxWebViewEvent& event) {
    if (m_bStarting) {
        StartWaitingNavigation();
        return;
    }
    const std::u16string url = FromWx(event.GetURL());
    // The empty start page, and an empty page still finishing while the
    // first real address loads, are no page of ours.
    if (m_strNavigated.empty()) return;
    if (url == kStartPageUrl && m_strNavigated != kStartPageUrl) return;
    ReportComplete(url);
}

// A start page that failed to load ends the start as well.
void CListpreviewie::OnLoadError(wxWebViewEvent& event) {
    if (m_bStarting) StartWaitingNavigation();
    event.Skip();
}

void CListpreviewie::ReportComplete(const std::u16string& url) {
    wxCommandEvent complete(QEVT_DOCUMENT_COMPLETE, GetId());
    complete.SetEventObject(this);
    complete.SetString(ToWx(url));
    ProcessWindowEvent(complete);
}

void CListpreviewie::OnScriptResult(wxWebViewEvent& event) {
    const long nRequest = RequestNumber(event.GetClientData());
    if (m_pendingRequests.erase(nRequest) == 0) {
        event.Skip();  // someone else's script
        return;
    }
    wxCommandEvent done(QEVT_INNER_HTML_SET, GetId());
    done.SetEventObject(this);
    done.SetExtraLong(nRequest);
    done.SetInt(!event.IsError() && event.GetString() == "1" ? 1 : 0);
    ProcessWindowEvent(done);
}

}  // namespace zelk
