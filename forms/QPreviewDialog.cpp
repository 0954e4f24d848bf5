/*
 * Gives dialogs a browser that previews generated HTML in a site's style, and a list of that
 * site's style classes. TakeSiteStyle fills m_style, from which OfferClasses takes the class list
 * and the preview its base URL, so it comes first. ShowPreview only stores the page and navigates
 * to the start page; OnDocumentComplete loads the stored page once that navigation is done.
 */
#include "forms/QPreviewDialog.h"

#include "frame/CListpreviewie.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "model/QNodeKinds.h"
#include "model/QSite.h"
#include "model/util/FileUrl.h"

#include "model/util/QTagMakerText.h"

#include <wx/choice.h>
#include <wx/webview.h>

#include <cstdint>

namespace zelk {

bool LoadBrowserHtml(CListpreviewie& browser, std::u16string_view html, std::u16string_view baseUrl) {
    wxWebView* pView = browser.GetWebView();
    if (!pView) return false;
    pView->SetPage(ToWx(html), ToWx(baseUrl));
    return true;
}

// Climbs from the object itself through its parents to the nearest site. A null object, or one
// without a site above it, gives an empty style with m_bHasSite left unset.
QSiteStyle ReadSiteStyle(const QNode* pObject) {
    QSiteStyle style;
    const QSite* pSite = nullptr;
    for (const QNode* p = pObject; p && !pSite; p = p->m_pParent)
        if (p->m_nKind == QK_SITE) pSite = dynamic_cast<const QSite*>(p);
    if (!pSite) return style;
    style.m_bHasSite = true;
    const std::u16string name = pSite->GetStyleSheetName();
    for (const auto& pSheet : pSite->m_templateCache.GetStyleSheets()) {
        const std::u16string& path = pSheet->m_strPath;
        const std::size_t slash = path.find_last_of(u'\\');
        // Only the file name counts: "C:\t\main.css" matches "main.css", and a path without a
        // backslash is compared whole. The match is exact, including case, and the first one wins.
        if ((slash == std::u16string::npos ? path : path.substr(slash + 1)) != name) continue;
        style.m_strStyleSheet = pSheet->m_strText;
        style.m_strBaseUrl = PathToFileUrl(path);
        break;
    }
    // The classes come from the template's first definition, whether or not a style sheet was
    // found above.
    if (const QTemplateDefine* pDefine = pSite->m_templateCache.GetDefineAt(0)) style.m_classes = pDefine->m_styleClasses;
    return style;
}

QPreviewDialog::QPreviewDialog(wxWindow* pParent, int nId, const std::u16string& caption, const wxSize& client)
    : wxDialog(pParent, nId, ToWx(caption), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    SetFont(GetControlFont());
    SetClientSize(client);
    m_buttons.Create(this);
    m_buttons.Place(client);
}

void QPreviewDialog::CreateBrowser(int nId) {
    // A second call keeps the browser that exists, together with its id.
    if (m_pBrowser) return;
    m_pBrowser = new CListpreviewie(this, nId);
    m_pBrowser->Bind(QEVT_DOCUMENT_COMPLETE, &QPreviewDialog::OnDocumentComplete, this);
}

void QPreviewDialog::TakeSiteStyle(const QNode* pObject) { m_style = ReadSiteStyle(pObject); }

void QPreviewDialog::OfferClasses(wxChoice* pChoice, std::u16string_view noneText, std::u16string_view prefix) {
    m_pClassChoice = pChoice;
    // The item data set below are indexes into this list, so the list and the items are always
    // replaced together.
    m_offeredClasses = FilterStyleClasses(m_style.m_classes, prefix);
    pChoice->Clear();
    // Item data: the index in the offered classes, -1 for none.
    pChoice->Append(ToWx(noneText), reinterpret_cast<void*>(std::intptr_t{-1}));
    for (std::size_t i = 0; i < m_offeredClasses.size(); ++i)
        pChoice->Append(ToWx(m_offeredClasses[i]), reinterpret_cast<void*>(static_cast<std::intptr_t>(i)));
    pChoice->SetSelection(0);
}

std::u16string QPreviewDialog::GetChosenClass() const {
    if (!m_pClassChoice) return {};
    const int nItem = m_pClassChoice->GetSelection();
    if (nItem == wxNOT_FOUND) return {};
    const auto nIndex = reinterpret_cast<std::intptr_t>(m_pClassChoice->GetClientData(nItem));
    // The "none" entry carries -1, so it ends here with an empty name, as does an index past the
    // end of the list.
    if (nIndex < 0 || nIndex >= static_cast<std::intptr_t>(m_offeredClasses.size())) return {};
    return m_offeredClasses[nIndex];
}

void QPreviewDialog::ShowPreview(std::u16string page) {
    // A newer page replaces one still waiting, so after quick changes only the latest is loaded.
    m_strPendingPreview = std::move(page);
    if (m_pBrowser) m_pBrowser->Navigate(kStartPageUrl);
}

void QPreviewDialog::OnDocumentComplete(wxCommandEvent& event) {
    event.Skip();
    // With nothing waiting, a completed document is left alone. This also stops a loop if loading
    // the preview raises the event again.
    if (m_strPendingPreview.empty() || !m_pBrowser) return;
    m_strLoadedPage = std::move(m_strPendingPreview);
    // A moved-from string has no guaranteed content, and the test above relies on this one being
    // empty.
    m_strPendingPreview.clear();
    LoadBrowserHtml(*m_pBrowser, m_strLoadedPage, m_style.m_strBaseUrl);
}

}  // namespace zelk
