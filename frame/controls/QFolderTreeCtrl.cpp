/*
 * Builds a folder tree on demand, tying each tree item to a QFolderNode and scanning a node's
 * children only when its item is first filled. SetRootFolder fills the top item itself and the
 * expanding event fills the others; both go through FillChildren, which does nothing for a node
 * already scanned.
 */
#include "frame/controls/QFolderTreeCtrl.h"

namespace zelk {

QFolderTreeCtrl::QFolderTreeCtrl(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : QPointerTreeCtrl(pParent, id, pos, size) {
    Bind(wxEVT_TREE_ITEM_EXPANDING, &QFolderTreeCtrl::OnExpanding, this);
}

void QFolderTreeCtrl::SetRootFolder(std::u16string_view path) {
    m_strRootPath.assign(path);
    Freeze();
    // Items point at nodes, so they are removed before the root node takes its new path.
    ClearItems();
    m_root.SetPath(path);
    const wxTreeItemId item = AddNode(m_root, GetRootItem());
    FillChildren(item);
    if (ItemHasChildren(item)) wxTreeCtrl::Expand(item);
    Thaw();
}

wxTreeItemId QFolderTreeCtrl::AddNode(QFolderNode& node, const wxTreeItemId& parent) {
    std::vector<QTreeItem> inserted;
    // A parent equal to the control's root item is passed on as a null handle.
    const QTreeItem item = node.InsertIntoTree(*this, QTreeItem(parent == GetRootItem() ? nullptr : parent.GetID()),
                                               inserted);
    const wxTreeItemId id(item.GetHandle());
    // Whether there is anything inside is known only once the folder is
    // opened: until then every folder offers its button.
    SetItemHasChildren(id, !node.IsScanned() || node.GetChildCount() > 0);
    return id;
}

void QFolderTreeCtrl::FillChildren(const wxTreeItemId& item) {
    QFolderNode* pNode = GetItemNode(item);
    if (!pNode || pNode->IsScanned()) return;
    pNode->ScanChildren();
    for (int i = 0; i < pNode->GetChildCount(); ++i) AddNode(*pNode->GetChild(i), item);
    // A folder that proves empty loses the button AddNode gave it.
    SetItemHasChildren(item, pNode->GetChildCount() > 0);
}

void QFolderTreeCtrl::OnExpanding(wxTreeEvent& event) {
    event.Skip();
    FillChildren(event.GetItem());
}

QFolderNode* QFolderTreeCtrl::GetItemNode(const wxTreeItemId& item) const {
    return static_cast<QFolderNode*>(GetItemPointer(item));
}

QFolderNode* QFolderTreeCtrl::GetSelectedNode() const { return GetItemNode(GetSelection()); }

}  // namespace zelk
