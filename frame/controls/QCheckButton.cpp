/*
 * Keeps a check box, its caption and m_bState in step with one flag of a model object. Bind stores
 * which flag it is, RefreshFromObject carries the model's value to the box, and OnClicked carries
 * a click back to the model and then to the tree icon.
 */
#include "frame/controls/QCheckButton.h"

#include "frame/QTreeCtrl.h"
#include "frame/controls/QButton.h"
#include "model/QBoundProperty.h"
#include "model/QNode.h"

namespace zelk {

QCheckButton::QCheckButton(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxCheckBox(pParent, id, wxString::FromUTF8("無効"), pos, size) {
    SetFont(GetControlFont());
    // The class's own Bind hides the event handler's Bind, hence the qualified call.
    wxCheckBox::Bind(wxEVT_CHECKBOX, &QCheckButton::OnClicked, this);
}

void QCheckButton::Bind(const QObjectId& id, std::uint32_t nCode, QTreeCtrl* pTree) {
    m_strOnText = wxString::FromUTF8("有効");
    m_strOffText = wxString::FromUTF8("無効");
    m_bState = false;
    m_id = id;
    m_nCode = nCode;
    m_pTree = pTree;
    m_bWriteBack = true;
}

void QCheckButton::SetTexts(const wxString& onText, const wxString& offText) {
    m_strOnText = onText;
    m_strOffText = offText;
}

void QCheckButton::ShowState() {
    SetValue(m_bState);  // raises no click event
    SetLabel(m_bState ? m_strOnText : m_strOffText);
}

void QCheckButton::RefreshFromObject() {
    if (m_id.m_nSerial == 0) return;
    const int nState = ReadBoundCheck(m_id, m_nCode);
    // A negative result means there is no value to show; 0 is off and anything above is on.
    if (nState < 0) return;
    m_bState = nState != 0;
    ShowState();
}

void QCheckButton::OnClicked(wxCommandEvent& event) {
    event.Skip();
    m_bState = GetValue();
    SetLabel(m_bState ? m_strOnText : m_strOffText);
    // The icon is touched only after a successful write, because GetImageIndex is asked of the
    // object itself.
    if (!m_bWriteBack || !WriteBoundCheck(m_id, m_nCode, m_bState)) return;
    if (!m_pTree) return;
    const wxTreeItemId item = m_pTree->GetSelection();
    const QNode* pObject = m_pTree->GetItemObject(item);
    // The tree's selection may have moved to another object, whose icon must not be changed.
    if (!pObject || pObject->GetId() != m_id) return;
    m_pTree->SetItemImage(item, pObject->GetImageIndex(true), wxTreeItemIcon_Normal);
    m_pTree->SetItemImage(item, pObject->GetImageIndex(false), wxTreeItemIcon_Selected);
}

}  // namespace zelk
