/*
 * Text moves in two directions: RefreshFromObject reads the property into the window, and OnChange
 * writes the window's text into the property and then renames the tree item. m_bWriteBack gates
 * the second direction, so before Bind and after Unbind typing changes just the stored string.
 */
#include "frame/controls/QStringEdit.h"

#include "frame/QTreeCtrl.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "model/QBoundProperty.h"
#include "model/QWorkspace.h"

#include <algorithm>

namespace zelk {

QStringEdit::QStringEdit(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(pParent, id, wxEmptyString, pos, size, style) {
    SetFont(GetControlFont());
    // Qualified because this class's own Bind hides the event handler's function of the same name.
    wxTextCtrl::Bind(wxEVT_TEXT, &QStringEdit::OnChange, this);
}

void QStringEdit::Bind(const QObjectId& id, std::uint32_t nCode, const wxTreeItemId& treeItem) {
    m_id = id;
    m_nCode = nCode;
    m_treeItem = treeItem;
    m_bWriteBack = true;
    RefreshFromObject();
}

void QStringEdit::RefreshFromObject() {
    // A serial of 0 marks a control that has not been bound to an object.
    if (m_id.m_nSerial == 0) return;
    const bool bWriteBack = m_bWriteBack;
    m_bWriteBack = false;
    if (FindBoundObject(m_id)) {
        ReadBoundText(m_id, m_nCode, m_strText);
        // ChangeValue sends no text event, unlike SetValue, so showing the property does not run
        // OnChange.
        ChangeValue(ToWx(m_strText));
    } else {
        m_strText.clear();
    }
    m_bWriteBack = bWriteBack;
}

void QStringEdit::OnChange(wxCommandEvent& event) {
    event.Skip();
    m_strText = FromWx(GetValue());
    if (!m_bWriteBack) return;
    if (!FindBoundObject(m_id)) return;
    WriteBoundText(m_id, m_nCode, m_strText);
    RenameTreeItem();
}

void QStringEdit::RenameTreeItem() {
    if (!m_treeItem.IsOk()) return;
    // The cast gives null both when there is no project tree and when it is of another class.
    auto* pTree = dynamic_cast<QTreeCtrl*>(g_workspace.m_pProjectTree);
    if (!pTree) return;
    // A rebuild makes new items, which may even reuse the handle of the
    // cached one for another object: the item counts only while it is among
    // the tree's items and shows this object.
    auto showsObject = [&](const wxTreeItemId& item) {
        const auto& items = pTree->GetItems();
        if (std::find(items.begin(), items.end(), item) == items.end()) return false;
        const QNode* pObject = pTree->GetItemObject(item);
        return pObject && pObject->GetId() == m_id;
    };
    if (!showsObject(m_treeItem)) m_treeItem = pTree->FindItemOf(m_id);
    // Tested again because the search may have found no item.
    if (m_treeItem.IsOk() && showsObject(m_treeItem)) pTree->SetItemText(m_treeItem, ToWx(m_strText));
}

}  // namespace zelk
