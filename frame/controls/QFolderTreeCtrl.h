#pragma once
// QFolderTreeCtrl shows the sub-folder tree of one folder on disk. The tree
// is read as the user opens it, one level per opened folder, and symbolic
// links are not followed (model/QFolderNode.h): a link loop or a folder
// with a huge tree below it shows at once and cannot hang the program.
// The owner reads the selected item's node for its full path.

#include "frame/controls/QPointerTreeCtrl.h"
#include "model/QFolderNode.h"

#include <string>

namespace zelk {

class QFolderTreeCtrl : public QPointerTreeCtrl {
public:
    QFolderTreeCtrl() = default;
    QFolderTreeCtrl(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);

    // Shows the folder as the one top item, opened one level; replaces
    // whatever was shown.
    void SetRootFolder(std::u16string_view path);
    const std::u16string& GetRootPath() const { return m_strRootPath; }
    QFolderNode& GetRootNode() { return m_root; }

    QFolderNode* GetItemNode(const wxTreeItemId& item) const;
    // The selected folder; null when nothing is selected.
    QFolderNode* GetSelectedNode() const;

    // Lists the item's sub-folders into the tree, once (what opening the
    // item does).
    void FillChildren(const wxTreeItemId& item);

private:
    void OnExpanding(wxTreeEvent& event);
    wxTreeItemId AddNode(QFolderNode& node, const wxTreeItemId& parent);

    QFolderNode m_root;
    std::u16string m_strRootPath;
};

}  // namespace zelk
