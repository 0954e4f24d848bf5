/*
 * The sink's root is mapped to a hidden root item, and other sink items to tree items by their raw
 * handle. Each inserted item carries its node pointer in a small data object that the tree deletes
 * along with the item, leaving the node alone. ClearItems ends the life of the items, so handles
 * obtained before it must not be used afterwards.
 */
#include "frame/controls/QPointerTreeCtrl.h"

#include "frame/QTreeImages.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"

namespace zelk {

namespace {

class PointerData : public wxTreeItemData {
public:
    explicit PointerData(void* pNode) : m_pNode(pNode) {}
    void* m_pNode;
};

}  // namespace

QPointerTreeCtrl::QPointerTreeCtrl(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxTreeCtrl(pParent, id, pos, size,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_THEME) {
    SetFont(GetControlFont());
}

void QPointerTreeCtrl::ClearItems() {
    m_items.clear();
    DeleteAllItems();
    QTreeImages* pImages = QTreeImages::FromWorkspace();
    // SetImageList leaves the ownership of the list with QTreeImages; a null list shows the items
    // without images.
    SetImageList(pImages ? pImages->GetImageList() : nullptr);
    AddRoot(wxEmptyString);
}

void* QPointerTreeCtrl::GetItemPointer(const wxTreeItemId& item) const {
    if (!item.IsOk()) return nullptr;
    // The cast relies on InsertItem being the place where item data is attached. The hidden root
    // has none and gives null.
    const auto* pData = static_cast<const PointerData*>(GetItemData(item));
    return pData ? pData->m_pNode : nullptr;
}

QTreeItem QPointerTreeCtrl::InsertItem(QTreeItem parent, std::u16string_view text, int nImage, int nSelectedImage,
                                       void* pData) {
    // Lets nodes be inserted into a tree on which ClearItems has not been called yet.
    if (!GetRootItem().IsOk()) AddRoot(wxEmptyString);
    const wxTreeItemId parentItem = parent.IsRoot() ? GetRootItem() : wxTreeItemId(parent.GetHandle());
    const wxTreeItemId item = AppendItem(parentItem, ToWx(text), nImage, nSelectedImage, new PointerData(pData));
    m_items.push_back(item);
    return QTreeItem(item.GetID());
}

void QPointerTreeCtrl::Expand(QTreeItem item) {
    if (!item.IsRoot()) wxTreeCtrl::Expand(wxTreeItemId(item.GetHandle()));
}

}  // namespace zelk
