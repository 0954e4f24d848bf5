#pragma once
// One folder of a folder tree, read lazily: a node knows its own name and
// path, and lists its sub-folders only when asked (when its item is opened),
// one level at a time. Symbolic links to folders are not followed, so a
// link that leads back up the tree, or a very large tree, costs nothing
// until the user opens it level by level.

#include "model/QTreeSink.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Tree icons of a folder item (indexes into the workspace's tree images).
inline constexpr int kFolderImage = 28;
inline constexpr int kFolderSelectedImage = 27;

class QFolderNode {
public:
    QFolderNode() = default;
    virtual ~QFolderNode() = default;
    QFolderNode(const QFolderNode&) = delete;
    QFolderNode& operator=(const QFolderNode&) = delete;

    // Takes the folder (program "\" form): its path with trailing
    // separators removed, and its name, the last part of the path (the path
    // itself for a root). The sub-folders are forgotten until the next
    // ScanChildren.
    void SetPath(std::u16string_view path);

    // Lists the sub-folders of this folder, sorted by name, as children that
    // are not listed yet themselves. Links and the folder itself are left
    // out; a folder that cannot be read has none. Only the first call
    // reads the disk.
    void ScanChildren();
    bool IsScanned() const { return m_bScanned; }

    // Inserts this folder's item under parent (its data this node), appends
    // it to items and returns it; the children are inserted by whoever
    // opens the item.
    virtual QTreeItem InsertIntoTree(QTreeSink& tree, QTreeItem parent, std::vector<QTreeItem>& items);

    const std::u16string& GetName() const { return m_strName; }
    const std::u16string& GetPath() const { return m_strPath; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    QFolderNode* GetChild(int nIndex) const;

private:
    std::u16string m_strName;
    std::u16string m_strPath;
    std::vector<std::unique_ptr<QFolderNode>> m_children;
    bool m_bScanned = false;
};

}  // namespace zelk
