#pragma once
// QPointerTreeCtrl is the tree control of the genre tree and the folder
// tree: the nodes of a toolkit-free tree insert their items through its
// QTreeSink side, and each item carries its node as a plain pointer. The
// tree never owns the nodes; its owner keeps them alive while it shows
// them.

#include "model/QTreeSink.h"

#include <wx/treectrl.h>

#include <vector>

namespace zelk {

class QPointerTreeCtrl : public wxTreeCtrl, public QTreeSink {
public:
    QPointerTreeCtrl() = default;
    QPointerTreeCtrl(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Empties the tree and the item list, leaving the hidden root.
    void ClearItems();
    // The items inserted since the last ClearItems, in order.
    const std::vector<wxTreeItemId>& GetItems() const { return m_items; }
    // The node an item carries; null for none.
    void* GetItemPointer(const wxTreeItemId& item) const;

    // ---- QTreeSink ----
    using wxTreeCtrl::Expand;
    using wxTreeCtrl::InsertItem;
    QTreeItem InsertItem(QTreeItem parent, std::u16string_view text, int nImage, int nSelectedImage,
                         void* pData) override;
    void Expand(QTreeItem item) override;

protected:
    std::vector<wxTreeItemId> m_items;
};

}  // namespace zelk
