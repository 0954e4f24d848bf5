/*
 * Lets the user pick a node from a tree and hands back its identifier. ShowModal clears the
 * previous result and rebuilds the tree from the root, so the root is set before it. OnOK stores
 * an identifier only if the node's kind is in the mask; otherwise it shows a message and ends with
 * Cancel. GetSelectedId takes an identifier with a zero time or serial as no choice.
 */
#include "forms/QObjectSelectDialog.h"

#include "frame/QTreeCtrl.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QNode.h"
#include "model/util/QNotifier.h"

namespace zelk {

namespace {

constexpr int kCaptionHeight = 24;


}  // namespace

QObjectSelectDialog::QObjectSelectDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u"オブジェクト選択 ダイアログ"), wxDefaultPosition, wxSize(360, 460),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetFont(GetControlFont());
    m_pCaption = new QTitleFrame(this, IDC_CAPTION, ToWx(u"オブジェクトツリー"), wxDefaultPosition,
                                 wxSize(-1, kCaptionHeight), 0);
    m_pTree = new QTreeCtrl(this, IDC_TREE);
    // A picker: no context menu, no drag, and its selection is nobody's news.
    m_pTree->SetEditFlag(false);
    m_pTree->SetDragFlag(false);
    m_buttons.Create(this);
    Bind(wxEVT_BUTTON, &QObjectSelectDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_SIZE, &QObjectSelectDialog::OnSize, this);
    PlaceControls();
}

void QObjectSelectDialog::PlaceControls() {
    if (!m_pCaption) return;
    const wxSize client = GetClientSize();
    m_pCaption->SetSize(0, 0, client.x, kCaptionHeight);
    // The border can be dragged until the client area is lower than the caption and the button
    // strip together; the height then stays at 0 instead of going negative.
    m_pTree->SetSize(0, kCaptionHeight, client.x, std::max(0, client.y - kCaptionHeight - kDialogButtonStrip));
    m_buttons.Place(client);
}

void QObjectSelectDialog::OnSize(wxSizeEvent& event) {
    // Skip lets wxWidgets go on with its own handling of the size event.
    event.Skip();
    PlaceControls();
}

int QObjectSelectDialog::ShowModal() {
    // The dialog can be shown again, and without this a Cancel would leave the earlier choice to
    // be read by GetSelectedId.
    m_resultId = QObjectId::Null();
    m_pTree->Rebuild(m_pRoot);
    PlaceControls();
    return wxDialog::ShowModal();
}

std::u16string QObjectSelectDialog::InvalidChoiceMessage(std::uint32_t nMask) {
    std::u16string text = u"選択されたオブジェクトが不正です。\r\n選択可能なオブジェクトは\r\n";
    static constexpr std::int32_t kOrder[] = {QK_PROJECT, QK_SITE, QK_CLASS, QK_MENU, QK_PAGE,
                                              QK_CONTENT, QK_OBJECTBOX, QK_DATA, QK_DATASET};
    // The names follow the order of kOrder, not that of the bits: a mask of QK_PAGE | QK_SITE
    // lists the site first. A kind missing from kOrder is accepted by OnOK if it is in the mask,
    // but is not named here.
    for (std::int32_t nKind : kOrder)
        if (nMask & static_cast<std::uint32_t>(nKind)) {
            text += KindDisplayName(nKind);
            text += u"\r\n";
        }
    text += u"\t\tのみです。";
    return text;
}

void QObjectSelectDialog::OnOK(wxCommandEvent&) {
    m_resultId = QObjectId::Null();
    const QNode* pObject = m_pTree->GetItemObject(m_pTree->GetSelection());
    if (!pObject) {
        NotifyUser(u"選択オブジェクトが取得できませんでした。", QMB_OK);
        EndModal(wxID_CANCEL);
        return;
    }
    // Kinds are tested as bits, so one mask can admit several of them. The initial mask of 0
    // refuses every object.
    if (m_nKindMask & static_cast<std::uint32_t>(pObject->m_nKind)) {
        m_resultId = pObject->GetId();
        EndModal(wxID_OK);
        return;
    }
    NotifyUser(InvalidChoiceMessage(m_nKindMask), QMB_OK);
    EndModal(wxID_CANCEL);
}

bool QObjectSelectDialog::GetSelectedId(QObjectId& id) const {
    if (m_resultId.m_nTime == 0 || m_resultId.m_nSerial == 0) return false;
    id = m_resultId;
    return true;
}

}  // namespace zelk
