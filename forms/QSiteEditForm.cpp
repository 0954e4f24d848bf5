/*
 * Edits a site's properties in seven titled rows and starts its two output commands. One constant
 * table gives each row its title, control ids and property code, and the constructor, SetObject
 * and LayOut all rely on the same row positions. SetObject binds the edits to a node that passes
 * the site gate; for another selection it binds them again to the node they already had. The
 * output buttons do not look at that binding.
 */
#include "forms/QSiteEditForm.h"

#include "engine/QSiteOutput.h"
#include "engine/QSitemap.h"
#include "frame/QTreeCtrl.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QStringEdit.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QNodeKinds.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"

namespace zelk {

namespace {

constexpr long kLineStyle = wxTE_CENTRE | wxTE_PROCESS_ENTER;

// In the order of the rows and of their binding.
constexpr QTitledEditSpec kRows[] = {
    {QSiteEditForm::IDC_ID_TITLE, u"ID", QSiteEditForm::IDC_ID, 0},
    {QSiteEditForm::IDC_NAME_TITLE, u"名称", QSiteEditForm::IDC_NAME, QP_NAME},
    {QSiteEditForm::IDC_SITE_TITLE_TITLE, u"サイト タイトル", QSiteEditForm::IDC_SITE_TITLE, QP_TITLE},
    {QSiteEditForm::IDC_AUTHOR_TITLE, u"製作者", QSiteEditForm::IDC_AUTHOR, QP_SITE_AUTHOR},
    {QSiteEditForm::IDC_URL_TITLE, u"ホームページ URL", QSiteEditForm::IDC_URL, QP_SITE_URL},
    {QSiteEditForm::IDC_KEYWORDS_TITLE, u"共通キーワード", QSiteEditForm::IDC_KEYWORDS, QP_TAGS},
    {QSiteEditForm::IDC_SUMMARY_TITLE, u"サイト概要", QSiteEditForm::IDC_SUMMARY, QP_SITE_DESCRIPTION},
};
// Index of the last entry of kRows. The constructor and LayOut treat this row differently, so it
// must follow the entry when rows are inserted or moved.
constexpr std::size_t kSummaryRow = 6;

}  // namespace

QSiteEditForm::QSiteEditForm(wxWindow* pPane) : QPropertyFormBase(pPane, IDD, EnterKey::kSwallowed) {
    m_pOutputTitle = new QTitleFrame(this, IDC_OUTPUT_TITLE, ToWx(u"Web 出力"));
    m_pHtmlButton = new QButton(this, IDC_HTML_OUTPUT, ToWx(u"HTML出力"));
    m_pSitemapButton = new QButton(this, IDC_SITEMAP_OUTPUT, ToWx(u"サイトマップ出力"));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const QTitledEditSpec& spec = kRows[i];
        long style = kLineStyle;
        // Row 0 shows the identifier, which is never bound to a property: its code in the table is
        // 0 and SetObject writes its text directly.
        if (i == 0) style |= wxTE_READONLY;
        // Assigned, not added, so the summary loses the centring and the Enter handling of the
        // one-line rows.
        if (i == kSummaryRow) style = wxTE_MULTILINE | wxHSCROLL;
        m_rows[i].pTitle = new QTitleFrame(this, spec.nTitleId, ToWx(spec.title));
        m_rows[i].pEdit = new QStringEdit(this, spec.nEditId, wxDefaultPosition, wxDefaultSize, style);
    }
    SetMultiLineEdit(m_rows[kSummaryRow].pEdit);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOutputHtml(); }, IDC_HTML_OUTPUT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOutputSitemap(); }, IDC_SITEMAP_OUTPUT);
    ControlsMade();
}

QStringEdit* QSiteEditForm::GetEdit(int nId) const {
    for (const Row& row : m_rows)
        if (row.pEdit->GetId() == nId) return row.pEdit;
    return nullptr;
}

void QSiteEditForm::SetObject(QNode* pObject) {
    // The fallback further down reads the object id and property code after this call, so it
    // relies on Unbind leaving both in the edit.
    for (Row& row : m_rows) row.pEdit->Unbind();
    if (PassesBindingGate(pObject, QK_SITE)) {
        m_rows[0].pEdit->ChangeValue(ToWx(pObject->GetId().ToString()));
        // Starts at 1 because row 0 has no property. Only the name row gets a tree item; the other
        // rows pass an empty one.
        for (std::size_t i = 1; i < m_rows.size(); ++i)
            m_rows[i].pEdit->Bind(pObject->GetId(), kRows[i].nCode, i == 1 ? SelectedTreeItem() : wxTreeItemId());
        return;
    }
    // A selection that is not this site leaves the edits writing to the
    // site they showed.
    auto* pTree = dynamic_cast<QTreeCtrl*>(g_workspace.m_pProjectTree);
    for (std::size_t i = 1; i < m_rows.size(); ++i) {
        QStringEdit* pEdit = m_rows[i].pEdit;
        // Serial 0 means the edit has no earlier node to return to, so it stays unbound.
        if (pEdit->GetObjectId().m_nSerial == 0) continue;
        // The tree's selection is now something else, so the name row's item is looked up by
        // object id. Without a tree of the expected type the item stays empty.
        const wxTreeItemId item = i == 1 && pTree ? pTree->FindItemOf(pEdit->GetObjectId()) : wxTreeItemId();
        pEdit->Bind(pEdit->GetObjectId(), pEdit->GetPropertyCode(), item);
    }
}

void QSiteEditForm::OnOutputHtml() { OutputSelectedSiteHtml(static_cast<wxWindow*>(this)); }

void QSiteEditForm::OnOutputSitemap() { OutputSelectedSiteSitemap(); }

void QSiteEditForm::LayOut(int nWidth, int nHeight) {
    const int h = QFORM_ROW_HEIGHT;
    const int t = QFORM_TITLE_WIDTH;
    Place(m_pOutputTitle, 0, 0, t, h);
    // For a width of 400 each button is 100 wide, at x 110 and 218, which leaves a gap of 8.
    const int nButtonWidth = nWidth / 4;
    Place(m_pHtmlButton, 110, 2, nButtonWidth, 18);
    Place(m_pSitemapButton, 118 + nButtonWidth, 2, nButtonWidth, 18);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // The output bar takes the first strip, so row 0 starts at h. The summary title is at 7h
        // and its edit runs from 8h to the bottom.
        const int y = static_cast<int>(i + 1) * h;
        if (i == kSummaryRow) {
            Place(m_rows[i].pTitle, 0, y, nWidth, h);
            Place(m_rows[i].pEdit, 0, y + h, nWidth, nHeight - y - h);
        } else {
            Place(m_rows[i].pTitle, 0, y, t, h);
            Place(m_rows[i].pEdit, t, y, nWidth - t, h);
        }
    }
}

QPropertyForm* MakeSiteEditForm(wxWindow* pPane) { return new QSiteEditForm(pPane); }

}  // namespace zelk
