#pragma once
// QGenreTree shows the genre tree with a check box per genre. A click that
// switches boxes copies the new states into the genre nodes and tells the
// parent with QM_GENRE_CHECKED; the owner can put the boxes back from the
// nodes (when the tree is shown again). The nodes belong to the owner.

#include "frame/controls/QPointerTreeCtrl.h"

#include <wx/imaglist.h>

namespace zelk {

class QGenreNode;

class QGenreTree : public QPointerTreeCtrl {
public:
    QGenreTree() = default;
    QGenreTree(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    // Shows the root's genres (the root itself has no item), each box set
    // from its node.
    void SetRoot(QGenreNode* pRoot);
    QGenreNode* GetRoot() const { return m_pRoot; }
    // Sets every box from its node's checked flag.
    void RestoreCheckBoxes();

    bool IsItemChecked(const wxTreeItemId& item) const;
    QGenreNode* GetItemNode(const wxTreeItemId& item) const;

    // What the user's click on an item's box does: the box switches, the
    // nodes take the states of the boxes and, when one changed, the parent
    // is told.
    void ToggleByUser(const wxTreeItemId& item);

    // ---- QTreeSink ----
    void SetItemChecked(QTreeItem item, bool bChecked) override;

private:
    void OnStateImageClick(wxTreeEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    // Copies each box into its node; true when a node changed.
    bool CopyChecksToNodes();

    QGenreNode* m_pRoot = nullptr;  // not owned
    wxImageList m_checkImages;
};

}  // namespace zelk
