#pragma once
// QObjectBox is the project's trash: the tree view's delete commands move
// deleted objects (with their subtrees) into it, the user can drag them back
// out, and emptying it deletes them. It is embedded in the project and saved
// with it; held menus, pages, contents, data objects and data sets are
// written grouped by kind, held sites are not written at all (they are gone
// after the next save and reopen).

#include "model/QChildList.h"
#include "model/QNode.h"

#include <memory>

namespace zelk {

class QObjectBox : public QNode {
public:
    QObjectBox();
    ~QObjectBox() override;

    // Detaches a held object of any kind.
    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override;
    // 28 (item), 27 (selected), 29 for both when disabled.
    int GetImageIndex(bool bNormal) const override;
    // QNode's defaults, kind QK_OBJECTBOX, the held objects deleted.
    void Init() override;

    // Five list records: menus, pages, contents, data objects, data sets.
    // Saving stamps every held object of these kinds.
    bool StoreMembers(QArchive& ar) override;
    // Deletes the held objects and reads the five lists; the box then holds
    // the menus first, then the pages, contents, data objects and data sets.
    bool LoadMembers(QArchive& ar) override;

    // The box's item, then the held menus, pages, contents, data objects and
    // data sets (held sites are not shown).
    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override;
    // The box itself, else the first match in a held menu, page, content,
    // data object or data set.
    QNode* FindById(const QObjectId& id) override;

    // True for the kinds the box takes: sites, menus, pages, contents, data
    // objects and data sets (of their own classes). The project, the box
    // itself, classes and plain nodes are refused.
    static bool AcceptsObject(const QNode& object);

    // Appends an accepted object with the box as its parent and returns the
    // new count; a null or refused object is left with the caller and the
    // result is -1.
    int AddObject(std::unique_ptr<QNode>& pObject);

    QChildList<QNode> m_objects;
};

}  // namespace zelk
