/*
 * Builds a folder tree one level at a time: SetPath points a node at a folder, ScanChildren then
 * creates its child nodes once, and InsertIntoTree gives the tree a raw pointer to the node.
 */
#include "model/QFolderNode.h"

#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"

#include <filesystem>

namespace zelk {

namespace {

// symlink_status examines the link itself, not its target; on an error the result is false.
bool IsSymbolicLink(std::u16string_view path) {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(ToFsPath(path), ec));
}

std::u16string ChildPath(const std::u16string& folder, const std::u16string& name) {
    std::u16string path = folder;
    // Root "\" plus "a" gives "\a", without a doubled separator.
    if (path.empty() || path.back() != u'\\') path += u'\\';
    return path + name;
}

}  // namespace

void QFolderNode::SetPath(std::u16string_view path) {
    while (path.size() > 1 && (path.back() == u'\\' || path.back() == u'/')) path.remove_suffix(1);
    m_strPath.assign(path);
    const size_t at = m_strPath.find_last_of(u"\\/");
    m_strName = at == std::u16string::npos ? m_strPath : m_strPath.substr(at + 1);
    if (m_strName.empty()) m_strName = m_strPath;
    // Destroys the child nodes, so pointers from GetChild or held as tree item data dangle
    // afterwards.
    m_children.clear();
    m_bScanned = false;
}

void QFolderNode::ScanChildren() {
    if (m_bScanned) return;
    // Set before listing, so an empty or failed listing is not retried until SetPath.
    m_bScanned = true;
    std::vector<std::u16string> names;
    ListSubfolderNames(ChildPath(m_strPath, u"*"), names);
    for (const std::u16string& name : names) {
        const std::u16string path = ChildPath(m_strPath, name);
        // An empty name under root "\" would give "\" again, a node containing itself.
        if (path == m_strPath || IsSymbolicLink(path)) continue;
        auto pChild = std::make_unique<QFolderNode>();
        pChild->SetPath(path);
        m_children.push_back(std::move(pChild));
    }
}

QTreeItem QFolderNode::InsertIntoTree(QTreeSink& tree, QTreeItem parent, std::vector<QTreeItem>& items) {
    const QTreeItem item = tree.InsertItem(parent, m_strName, kFolderImage, kFolderSelectedImage, this);
    items.push_back(item);
    return item;
}

QFolderNode* QFolderNode::GetChild(int nIndex) const {
    return nIndex >= 0 && nIndex < GetChildCount() ? m_children[nIndex].get() : nullptr;
}

}  // namespace zelk
