#pragma once
// What the tag makers that preview their result share: a dialog with a web
// browser that shows generated pages, the OK and Cancel buttons, and the
// style of the site that holds the edited object (its style sheet and the
// classes its template offers).
//
// A page is shown in two steps: the browser first goes to its empty page,
// and once that is complete the waiting page is loaded into it
// (LoadBrowserHtml). Choices made quickly one after the other each set the
// waiting page anew, so the browser ends with the last one.

#include "forms/QDialogButtons.h"

#include <wx/dialog.h>

class wxChoice;

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class CListpreviewie;
class QNode;

// Loads the HTML text into the browser as a page whose relative addresses
// resolve against baseUrl (empty: against the empty page). false when the
// browser has no web view.
bool LoadBrowserHtml(CListpreviewie& browser, std::u16string_view html, std::u16string_view baseUrl);

// The style of the site that holds an object.
struct QSiteStyle {
    bool m_bHasSite = false;
    // The site's style sheet as the template cache holds it (the cached
    // style sheet whose file name equals the site's style sheet name), and
    // its file address, against which the sheet's own relative addresses
    // (images) resolve; both empty when there is none.
    std::u16string m_strStyleSheet;
    std::u16string m_strBaseUrl;
    // The "スタイルクラス" list of the template's first definition file.
    std::vector<std::u16string> m_classes;
};
QSiteStyle ReadSiteStyle(const QNode* pObject);

class QPreviewDialog : public wxDialog {
public:
    QPreviewDialog(wxWindow* pParent, int nId, const std::u16string& caption, const wxSize& client);

    CListpreviewie* GetBrowser() const { return m_pBrowser; }
    // The last page handed to the browser, and the one waiting for it.
    const std::u16string& GetLoadedPage() const { return m_strLoadedPage; }
    const std::u16string& GetPendingPage() const { return m_strPendingPreview; }

protected:
    // Makes the browser (once) with its control id.
    void CreateBrowser(int nId);
    // The site style of the object; the browser's pages resolve against
    // its style sheet.
    void TakeSiteStyle(const QNode* pObject);
    const QSiteStyle& GetSiteStyle() const { return m_style; }
    // Fills the drop-down list with the entry for no class and the site's
    // classes of the prefix (without it), and selects the first entry.
    void OfferClasses(wxChoice* pChoice, std::u16string_view noneText, std::u16string_view prefix);
    // The class of the entry selected in that list; empty for the first
    // entry or none.
    std::u16string GetChosenClass() const;
    void ShowPreview(std::u16string page);

    QDialogButtons m_buttons;

private:
    void OnDocumentComplete(wxCommandEvent& event);

    CListpreviewie* m_pBrowser = nullptr;
    QSiteStyle m_style;
    std::vector<std::u16string> m_offeredClasses;
    wxChoice* m_pClassChoice = nullptr;
    std::u16string m_strPendingPreview;
    std::u16string m_strLoadedPage;
};

}  // namespace zelk
