/*
 * Edits one site in place through a tabbed dialog. The basic page binds its edit fields to the
 * site's properties, and the two template pages work on the same site pointer. Because the fields
 * are bound, there is no step that collects values on OK. Both the page and the dialog place their
 * controls by hand in pixels, so size events and tab changes have to call the layout code. The
 * site must outlive the dialog.
 */
#include "forms/QSiteEditDialog.h"

#include "forms/QPropertyFormBase.h"
#include "forms/QSiteTemplatePages.h"
#include "frame/FrontWindow.h"
#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QStringEdit.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QNodeKinds.h"
#include "model/QSite.h"

#include <wx/notebook.h>

namespace zelk {

namespace {

constexpr int kRowHeight = 22;
constexpr int kTitleWidth = 120;
constexpr int kBrowserButtonWidth = 60;
// Equals nine rows of 22: the header, seven single-line rows and the title of the summary, whose
// text box starts below them.
constexpr int kSummaryTop = 198;

// In the order of the rows, which is also the order of their binding.
constexpr QTitledEditSpec kRows[] = {
    {QSiteEditSubform1::IDC_ID_TITLE, u"ID", QSiteEditSubform1::IDC_ID, 0},
    {QSiteEditSubform1::IDC_NAME_TITLE, u"名称", QSiteEditSubform1::IDC_NAME, QP_NAME},
    {QSiteEditSubform1::IDC_SITE_TITLE_TITLE, u"サイト タイトル", QSiteEditSubform1::IDC_SITE_TITLE, QP_TITLE},
    {QSiteEditSubform1::IDC_AUTHOR_TITLE, u"製作者", QSiteEditSubform1::IDC_AUTHOR, QP_SITE_AUTHOR},
    {QSiteEditSubform1::IDC_URL_TITLE, u"ホームページ URL", QSiteEditSubform1::IDC_URL, QP_SITE_URL},
    {QSiteEditSubform1::IDC_TAGS_TITLE, u"サイト共通 TAG", QSiteEditSubform1::IDC_TAGS, QP_TAGS},
    {QSiteEditSubform1::IDC_IMAGE_FOLDER_TITLE, u"ユーザー画像フォルダ", QSiteEditSubform1::IDC_IMAGE_FOLDER,
     QP_SITE_IMAGE_FOLDER},
    {QSiteEditSubform1::IDC_SUMMARY_TITLE, u"サイト概要", QSiteEditSubform1::IDC_SUMMARY, QP_SITE_DESCRIPTION},
};
// These two are positions in kRows and select special handling in the constructor and the layout,
// so they must follow any change of the row order. The table must also keep as many rows as
// m_rows, which is 8.
constexpr std::size_t kUrlRow = 4;
constexpr std::size_t kSummaryRow = 7;

}  // namespace

// ---- QSiteEditSubform1 -----------------------------------------------------------

QSiteEditSubform1::QSiteEditSubform1(wxWindow* pParent, QSite* pSite) : wxPanel(pParent, wxID_ANY), m_pSite(pSite) {
    SetFont(GetControlFont());
    m_pHeader = new QTitleFrame(this, IDC_HEADER, ToWx(u"サイト 基本設定"));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        long style = 0;
        // The identifier is only displayed; the user cannot change it here.
        if (i == 0) style = wxTE_READONLY;
        if (i == kSummaryRow) style = wxTE_MULTILINE | wxHSCROLL;
        m_rows[i].pTitle = new QTitleFrame(this, kRows[i].nTitleId, ToWx(kRows[i].title));
        m_rows[i].pEdit = new QStringEdit(this, kRows[i].nEditId, wxDefaultPosition, wxDefaultSize, style);
    }
    m_pBrowserButton = new QButton(this, IDC_SHOW_IN_BROWSER, ToWx(u"IE で表示"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowInBrowser(); }, IDC_SHOW_IN_BROWSER);
    // Bound after all rows and the button exist, because LayoutControls uses each of them.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayoutControls();
    });

    // The page binds once, and only to the site the project tree selects.
    if (PassesBindingGate(m_pSite, QK_SITE)) {
        // The identifier has no property code (0 in the table), so its text is set once and the
        // binding loop starts at row 1.
        m_rows[0].pEdit->ChangeValue(ToWx(m_pSite->GetId().ToString()));
        // Only row 1, the name, is given the tree item, so that typing a name can rename it; the
        // other rows pass an invalid item.
        for (std::size_t i = 1; i < m_rows.size(); ++i)
            m_rows[i].pEdit->Bind(m_pSite->GetId(), kRows[i].nCode, i == 1 ? SelectedTreeItem() : wxTreeItemId());
    }
    LayoutControls();
}

// Finds a field by its control id, not its row number; an id that belongs to no edit field, such
// as that of a title, gives null.
QStringEdit* QSiteEditSubform1::GetEdit(int nId) const {
    for (const Row& row : m_rows)
        if (row.pEdit->GetId() == nId) return row.pEdit;
    return nullptr;
}

void QSiteEditSubform1::OnShowInBrowser() {
    // The address is taken from the field as it stands now, and an empty field does nothing.
    const std::u16string url = FromWx(m_rows[kUrlRow].pEdit->GetValue());
    if (!url.empty()) OpenWebAddress(url);
}

void QSiteEditSubform1::LayoutControls() {
    if (!m_pHeader) return;
    const wxSize client = GetClientSize();
    const int w = client.x;
    // Negative sizes become 0. In a narrow window w - kTitleWidth drops below zero, and wxWidgets
    // would read -1 as "use the default" rather than as a size.
    const auto place = [](wxWindow* pControl, int x, int y, int nWidth, int nHeight) {
        pControl->SetSize(x, y, nWidth < 0 ? 0 : nWidth, nHeight < 0 ? 0 : nHeight);
    };
    place(m_pHeader, 0, 0, w, kRowHeight);
    for (std::size_t i = 0; i < kSummaryRow; ++i) {
        // Row 0 lies below the header, so the address row, i = 4, is at y = 5 * 22 = 110.
        const int y = static_cast<int>(i + 1) * kRowHeight;
        place(m_rows[i].pTitle, 0, y, kTitleWidth, kRowHeight);
        if (i == kUrlRow) {
            // 180 is the title width plus the button width. With w = 600 the field covers 120 to
            // 540 and the button 540 to 600.
            place(m_rows[i].pEdit, kTitleWidth, y, w - 180, kRowHeight);
            place(m_pBrowserButton, w - kBrowserButtonWidth, y, kBrowserButtonWidth, kRowHeight);
        } else {
            place(m_rows[i].pEdit, kTitleWidth, y, w - kTitleWidth, kRowHeight);
        }
    }
    place(m_rows[kSummaryRow].pTitle, 0, kSummaryTop - kRowHeight, w, kRowHeight);
    // The summary takes the remaining height: a page 500 high leaves 500 - 198 = 302.
    place(m_rows[kSummaryRow].pEdit, 0, kSummaryTop, w, client.y - kSummaryTop);
}

// ---- QSiteEditDialog ---------------------------------------------------------------

QSiteEditDialog::QSiteEditDialog(wxWindow* pParent, QSite* pSite)
    : wxDialog(pParent, IDD, ToWx(u"サイト 詳細設定"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pSite(pSite) {
    SetFont(GetControlFont());
    m_pTabs = new wxNotebook(this, IDC_TABS);
    m_pBasic = new QSiteEditSubform1(m_pTabs, m_pSite);
    m_pRegistered = new QSiteEditSubform3(m_pTabs, m_pSite);
    // The library page is given the registered page, so that one has to be created first.
    m_pLibrary = new QSiteEditSubform4(m_pTabs, m_pSite, m_pRegistered);
    m_pTabs->AddPage(m_pBasic, ToWx(u"基本設定"));
    m_pTabs->AddPage(m_pRegistered, ToWx(u"テンプレート管理"));
    m_pTabs->AddPage(m_pLibrary, ToWx(u"テンプレート追加"));
    m_pOK = new QButton(this, wxID_OK, "OK");
    // Every change is in the site already: there is nothing to cancel.
    m_pCancel = new QButton(this, wxID_CANCEL, ToWx(u"キャンセル"));
    m_pCancel->Hide();
    m_pCancel->Disable();
    SetEscapeId(wxID_CANCEL);
    m_pTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &QSiteEditDialog::OnSelChangeTab, this);
    // Bound before SetClientSize below, so that the size event it causes places the tabs and
    // buttons.
    Bind(wxEVT_SIZE, &QSiteEditDialog::OnSize, this);
    SetClientSize(FromDIP(wxSize(780, 560)));
    m_pTabs->SetSelection(0);
    // Selecting page 0 sends no change event when it is already the current page, so the first
    // layout is called directly.
    LayoutCurrentPage();
    m_pOK->SetFocus();
}

void QSiteEditDialog::OnSize(wxSizeEvent& event) {
    event.Skip();
    // A size event without a notebook has nothing to place.
    if (!m_pTabs) return;
    const wxSize client = GetClientSize();
    constexpr int kButtonStrip = 36;
    // In a client area of 780 by 560 the tabs get 768 by 518 and end at y = 524, and the OK button
    // sits at (680, 529) in the strip below.
    m_pTabs->SetSize(6, 6, client.x - 12, client.y - kButtonStrip - 6);
    m_pOK->SetSize(client.x - 100, client.y - kButtonStrip + 5, 90, 26);
    m_pCancel->SetSize(client.x - 196, client.y - kButtonStrip + 5, 90, 26);
}

void QSiteEditDialog::OnSelChangeTab(wxBookCtrlEvent& event) {
    // Skip lets the notebook do its own handling of the page change too.
    event.Skip();
    LayoutCurrentPage();
}

void QSiteEditDialog::LayoutCurrentPage() {
    // The case numbers are the order of the AddPage calls in the constructor, so a new or moved
    // tab needs a change here. No selection (-1) falls to the default and lays out nothing.
    switch (m_pTabs->GetSelection()) {
    case 0: m_pBasic->LayoutControls(); break;
    case 1: m_pRegistered->LayoutControls(); break;
    case 2: m_pLibrary->LayoutControls(); break;
    default: break;
    }
}

void RunSiteEditDialog(QSite& site) {
    // The dialog lives on the stack and is gone on return; the edits remain in the site, so the
    // return value of ShowModal is not needed.
    QSiteEditDialog dialog(FrontmostWindow(), &site);
    dialog.ShowModal();
}

}  // namespace zelk
