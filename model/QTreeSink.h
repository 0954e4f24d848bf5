#pragma once
// QTreeSink stands for a tree control in the toolkit-free core: the objects
// of a project (and the nodes of the genre tree) show themselves through it,
// and the frame layer implements it over its real tree control.

#include <string_view>

namespace zelk {

// An opaque handle of one tree item, as the sink hands it out. The default
// (null) handle stands for the tree's root, above the top-level items.
class QTreeItem {
public:
    QTreeItem() = default;
    explicit QTreeItem(void* pHandle) : m_pHandle(pHandle) {}
    void* GetHandle() const { return m_pHandle; }
    bool IsRoot() const { return m_pHandle == nullptr; }
    bool operator==(const QTreeItem&) const = default;

private:
    void* m_pHandle = nullptr;
};

class QTreeSink {
public:
    virtual ~QTreeSink() = default;

    // Appends an item as the last child of parent (a top-level item when
    // parent is the root handle) and returns its handle. pData is the object
    // the item shows (a QNode, a QGenreNode ...); the sink keeps the pointer
    // as the item's data and never owns or reads it.
    virtual QTreeItem InsertItem(QTreeItem parent, std::u16string_view text, int nImage, int nSelectedImage,
                                 void* pData) = 0;

    // Opens the item so that its children show.
    virtual void Expand(QTreeItem item) = 0;

    // Sets the item's check box, for trees that show check boxes; others
    // ignore it.
    virtual void SetItemChecked(QTreeItem /*item*/, bool /*bChecked*/) {}
};

}  // namespace zelk
