/*
 * Follows the selection with one form per object kind, all made in the constructor. A selection
 * event carries only an identifier; the object is looked up, and ShowObject hides every form,
 * fills the matching one, arranges the caption and button, and then reveals the form. The form on
 * view is remembered so that a resize can fit it again. The detail button goes by the project
 * tree's selection, not by the identifier kept here.
 */
#include "frame/QPropertyView.h"

#include "frame/QPaneForms.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QNodeCast.h"
#include "model/QWorkspace.h"

namespace zelk {

namespace {

// Entry i belongs to m_forms[i], so order and count must match that array. QK_CLASS is absent:
// such an object gets a caption but no form.
constexpr std::int32_t kFormKinds[7] = {QK_PROJECT, QK_SITE, QK_MENU, QK_PAGE, QK_CONTENT, QK_DATA, QK_DATASET};
constexpr int kCaptionHeight = 18;
constexpr int kDetailWidth = 100;
constexpr int kFormTop = 22;
constexpr int kFormMargin = 4;

// The caption of the pane for an object of the kind; empty for a kind the
// pane shows nothing for.
const char16_t* CaptionOf(std::int32_t nKind) {
    switch (nKind) {
    case QK_PROJECT: return u"プロジェクト - プロパティ";
    case QK_SITE: return u"サイト - プロパティ(簡易)";
    case QK_CLASS: return u"クラス分類 - プロパティ";
    case QK_MENU: return u"メニュー - プロパティ";
    case QK_PAGE: return u"ページ - プロパティ";
    case QK_CONTENT: return u"コンテンツ - プロパティ";
    case QK_DATA: return u"データ - プロパティ";
    case QK_DATASET: return u"データセット - プロパティ";
    default: return u"";
    }
}

}  // namespace

wxBEGIN_EVENT_TABLE(QPropertyView, wxPanel)
    EVT_QM_OBJECT_SELECTED(QPropertyView::OnObjectSelected)
    EVT_BUTTON(QPropertyView::IDC_DETAIL_SETTINGS, QPropertyView::OnDetailButton)
    EVT_SIZE(QPropertyView::OnSize)
wxEND_EVENT_TABLE()

QPropertyView::QPropertyView(wxWindow* pParent, wxWindowID id)
    : wxPanel(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
    m_pCaption = new QTitleFrame(this, IDC_CAPTION, ToWx(u"プロパティ"), wxPoint(0, 0), wxSize(100, kCaptionHeight));
    m_pCaption->SetFrameStyle(1);
    m_pDetailButton = new QButton(this, IDC_DETAIL_SETTINGS, ToWx(u"詳細設定"), wxPoint(0, 0),
                                  wxSize(kDetailWidth, kCaptionHeight));
    // Has to precede the loop, which looks up each maker just once; a maker installed later gives
    // this pane no form.
    InstallEditingForms();
    for (size_t i = 0; i < m_forms.size(); ++i) {
        const QPropertyFormMaker* pMaker = GetPropertyFormMaker(kFormKinds[i]);
        if (!pMaker) continue;
        m_forms[i] = (*pMaker)(this);
        // A maker may return null or a form without a window; the code that hides, shows and
        // places forms allows for both.
        if (m_forms[i] && m_forms[i]->GetFormWindow()) m_forms[i]->GetFormWindow()->Hide();
    }
    m_pDetailButton->Disable();
    m_pDetailButton->Hide();
}

QPropertyForm* QPropertyView::GetForm(std::int32_t nKind) const {
    for (size_t i = 0; i < m_forms.size(); ++i)
        if (kFormKinds[i] == nKind) return m_forms[i];
    return nullptr;
}

void QPropertyView::OnObjectSelected(QObjectSelectedEvent& event) {
    // The same object again changes nothing: its form stays as it is.
    if (event.GetObjectId() == m_lastObjectId) return;
    // Stored even if the lookup then finds nothing; the pane is blanked, and the same identifier
    // again is ignored.
    m_lastObjectId = event.GetObjectId();
    ShowObject(event.HasObject() ? g_workspace.m_project.FindById(event.GetObjectId(), true) : nullptr);
}

void QPropertyView::ShowObject(QNode* pObject) {
    m_pCurrentForm = nullptr;
    m_pDetailButton->Disable();
    m_pDetailButton->Hide();
    // Hiding all forms first means that a kind without a form leaves no earlier form on view.
    for (QPropertyForm* pForm : m_forms)
        if (pForm && pForm->GetFormWindow()) pForm->GetFormWindow()->Hide();

    const std::int32_t nKind = pObject ? pObject->m_nKind : 0;
    QPropertyForm* pForm = GetForm(nKind);
    // Filled while still hidden, so the previous object's values are not seen.
    if (pForm) pForm->SetObject(pObject);
    const bool bDetail = nKind == QK_SITE;

    const wxSize client = GetClientSize();
    // The button takes its width from the caption: in a pane 370 wide, a site gets a caption of
    // 270 with the button at 270, any other kind a caption of 370.
    m_pCaption->SetSize(0, 0, client.x - (bDetail ? kDetailWidth : 0), kCaptionHeight);
    m_pCaption->SetLabel(ToWx(CaptionOf(nKind)));
    if (bDetail) {
        m_pDetailButton->SetSize(client.x - kDetailWidth, 0, kDetailWidth, kCaptionHeight);
        m_pDetailButton->Show();
        m_pDetailButton->Enable();
    }
    if (pForm && pForm->GetFormWindow()) {
        // Set before PlaceCurrentForm, which works on this member and returns at once when it is
        // null.
        m_pCurrentForm = pForm;
        PlaceCurrentForm();
        pForm->GetFormWindow()->Show();
    }
}

void QPropertyView::PlaceCurrentForm() {
    if (!m_pCurrentForm || !m_pCurrentForm->GetFormWindow()) return;
    const wxSize client = GetClientSize();
    // A client area of 400 by 300 puts the form at 4, 22 with a size of 392 by 274.
    m_pCurrentForm->GetFormWindow()->SetSize(kFormMargin, kFormTop, client.x - 2 * kFormMargin,
                                             client.y - kFormTop - kFormMargin);
}

void QPropertyView::OnSize(wxSizeEvent& event) {
    // Skipping the event lets the toolkit do its own size handling as well.
    event.Skip();
    PlaceCurrentForm();
}

void QPropertyView::OnDetailButton(wxCommandEvent&) { OpenDetailSettings(); }

void QPropertyView::OpenDetailSettings() {
    QProjectTree* pTree = g_workspace.m_pProjectTree;
    QSite* pSite = pTree ? AsSite(pTree->GetSelectedObject()) : nullptr;
    if (!pSite) return;
    // Copied out now, because pSite may no longer be valid once the dialog has run.
    const QObjectId siteId = pSite->GetId();
    if (const QSiteSettingsRunner* pRunner = GetSiteSettingsRunner()) (*pRunner)(*pSite);
    // The dialog may have changed the project; the site is looked up again.
    pSite = AsSite(g_workspace.m_project.FindById(siteId, true));
    if (!pSite) return;
    // Reached even when no runner is installed. The template is prepared before the form is
    // refilled, so the form reads the site in its final state.
    pSite->PrepareTemplate();
    if (QPropertyForm* pForm = GetForm(QK_SITE)) pForm->SetObject(pSite);
}

}  // namespace zelk
