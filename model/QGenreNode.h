#pragma once
// One node of the product genre tree. The service's products carry genre
// paths of several levels joined by ">"; the workspace keeps the known
// genres as a tree whose root is named "TOP". Genre choosers show it with
// check boxes, and each node keeps the state of its box.
//
// A node's record in the genre list file ("genre.dat"): its name (archive
// string form), the check state (int32), the child count (int32), then the
// children's records in order. The file holds the root's record alone, with
// no header. Loading is bounded: counts are checked against the bytes left
// and nesting is capped, so a damaged file fails the archive, never the
// program.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/QTreeSink.h"

namespace zelk {

class QArchive;

// Tree icons of a genre item (indexes into the workspace's tree images).
inline constexpr int kGenreImage = 28;
inline constexpr int kGenreSelectedImage = 27;

class QGenreNode {
public:
    QGenreNode(QGenreNode* pParent, std::u16string_view name);
    virtual ~QGenreNode();
    QGenreNode(const QGenreNode&) = delete;
    QGenreNode& operator=(const QGenreNode&) = delete;

    // Inserts this node's subtree into the tree. A root (no parent) adds no
    // item of its own: its children become top-level items whatever parent
    // item is given. Every item added is appended to items, in tree order;
    // an item's data is its node, and its check box is set from m_bChecked
    // after its children are added. Always true.
    virtual bool AddToTree(QTreeItem parentItem, QTreeSink& tree, std::vector<QTreeItem>& items);

    // Writes this node's record; false (nothing written) for a loading
    // archive.
    virtual bool Save(QArchive& ar);

    // Replaces this node's name, check state and subtree with a record read
    // from the archive. false for a storing archive (nothing changes) and
    // when the record is damaged: the archive is then failed with its text,
    // and the nodes read before the damage stay in the tree.
    virtual bool Load(QArchive& ar);

    // Deletes every child, empties the list and sets this node's own parent
    // to null.
    void DeleteChildren();
    // Makes this node a deep copy of source: its name, check state and
    // subtree, in order, sharing no node with source. This node keeps its
    // own parent link. Levels below the height a genre file can hold (the
    // bound AddPath and Load keep to) are not copied; the copy is made
    // without recursion, so a deep tree cannot exhaust the stack. source
    // may lie inside this node's own subtree.
    void CopyTree(const QGenreNode& source);
    // Appends the child (taking ownership; its parent becomes this node) and
    // returns the child count.
    int AddChild(std::unique_ptr<QGenreNode> pChild);
    // Index of the first child whose name equals the text exactly, -1 when
    // none.
    int FindChild(std::u16string_view name) const;
    // Adds a ">"-separated path below this node, level by level, creating
    // the levels that are missing. An empty level ends the path there (so
    // "A>>B" adds A only). Always 1.
    int AddPath(std::u16string_view path);
    // The node reached by following levels from this node, whose own name
    // is levels[nDepth]; null when the path does not exist. nDepth is left
    // where the search ended.
    QGenreNode* FindPath(const std::vector<std::u16string>& levels, int& nDepth);

    QGenreNode* GetParent() const { return m_pParent; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    QGenreNode* GetChild(int index) const;
    const std::u16string& GetName() const { return m_strName; }

    QGenreNode* m_pParent = nullptr;                      // not owned; null for a root
    std::vector<std::unique_ptr<QGenreNode>> m_children;  // owned, in order
    std::u16string m_strName;
    int m_bChecked = 0;

private:
    bool LoadRecord(QArchive& ar);
};

}  // namespace zelk
