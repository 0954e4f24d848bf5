#pragma once
// A page view of the product filter editor: it shows pages handed to it as
// text and never leaves them. Every navigation that is not the loading of
// such a page is refused, so a link in a page (a product's, or any address
// in the product data) cannot take the view elsewhere. Clicks in the page
// reach the owner as short messages from a script in the page:
//   "input\n<name>\n<1 checked, 0 not>\n<value>"  a check box or other input
//   "link\n<href>"                                a link (it is not followed)
//   "click"                                       anywhere else

#include "frame/CListpreviewie.h"

#include <functional>
#include <string>

namespace zelk {

class QFilterPageBrowser : public CListpreviewie {
public:
    QFilterPageBrowser(wxWindow* pParent, wxWindowID id);

    // Shows the page; relative addresses in it resolve against baseUrl
    // (about:blank when empty).
    void ShowHtml(const std::u16string& html, const std::u16string& baseUrl);
    void SetClickHandler(std::function<void(const std::u16string&)> handler) { m_onClick = std::move(handler); }

    // The last page given, and the number of page loads that have ended.
    const std::u16string& GetShownHtml() const { return m_strShown; }
    int GetLoadCount() const { return m_nLoads; }
    // The number of navigations refused so far.
    int GetRefusedCount() const { return m_nRefused; }

private:
    void OnNavigating(wxWebViewEvent& event);
    void OnPageLoaded(wxWebViewEvent& event);
    void OnScriptMessage(wxWebViewEvent& event);

    std::function<void(const std::u16string&)> m_onClick;
    std::u16string m_strShown;
    // The address of a page of ours being loaded; empty when none is.
    std::u16string m_strPendingBase;
    int m_nLoads = 0;
    int m_nRefused = 0;
};

}  // namespace zelk
