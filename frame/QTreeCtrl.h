#pragma once
// QTreeCtrl is the tree through which the user edits the structure of a
// project: it shows one object and everything below it (the project, the
// object box, or any root a dialog chooses), keeps expanded, selected and
// checked items across rebuilds, tells its parent which object is selected,
// offers a context menu per kind that creates, duplicates and deletes
// objects (model/QTreeCommands.h), moves the selected object among its
// siblings, and moves or copies objects by drag and drop, also from one
// tree to another. Deleted objects are never destroyed here: they go into
// the project's object box, from which they can be dragged back.
//
// The objects insert their items themselves (QNode::AddToTree through the
// QTreeSink side of this class); each item carries the object it shows.
// Items are only valid until the next rebuild, so the tree keeps object
// identifiers, never item handles, across one.
//
// A drag starts in one tree with the drag flag and ends at the release of
// the left button: over an item of any tree with the drag flag (the tree
// under the pointer) the object is dropped there by the model's drop rules,
// copied when Ctrl is held; anywhere else the drag ends with nothing
// changed.

#include "model/QObjectId.h"
#include "model/QWorkspace.h"

#include <wx/cursor.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <map>
#include <vector>

namespace zelk {

class QNode;

// Sent by a tree (a command event, so it reaches the parent) after every
// rebuild: objects may have left what the tree shows, and the windows that
// show one of them drop it.
wxDECLARE_EVENT(QEVT_TREE_REBUILT, wxCommandEvent);

class QTreeCtrl : public wxTreeCtrl, public QProjectTree {
public:
    QTreeCtrl() { ClearDragState(); }
    QTreeCtrl(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
    bool Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~QTreeCtrl() override;

    // ---- Set by the owner after creating the control ----
    // Edit flag (on after construction): selection changes are reported to
    // the parent and the context menu is offered.
    void SetEditFlag(bool bEdit) { m_bEdit = bEdit; }
    bool GetEditFlag() const { return m_bEdit; }
    // Drag flag (off after construction): objects may be dragged from and
    // dropped onto this tree.
    void SetDragFlag(bool bDrag) { m_bDrag = bDrag; }
    bool GetDragFlag() const { return m_bDrag; }
    // A second tree rebuilt from its root after every rebuild of this one.
    void SetLinkedTree(QTreeCtrl* pTree, QNode* pRoot) {
        m_pLinkedTree = pTree;
        m_pLinkedRoot = pRoot;
    }
    QTreeCtrl* GetLinkedTree() const { return m_pLinkedTree; }

    // ---- Operations ----
    // Shows the root (null: the workspace's project) and its descendants
    // afresh, keeping the expanded, selected and checked items of objects
    // that still exist; then rebuilds the linked tree and sends
    // QEVT_TREE_REBUILT. A root of a kind a
    // tree does not show leaves the tree empty, with a message.
    void Rebuild(QNode* pRoot = nullptr);
    // The object of the last rebuild.
    QNode* GetRoot() const { return m_pRoot; }
    // Empties the tree and forgets which objects were expanded, selected or
    // checked: the next rebuild starts afresh. For a project that replaces
    // the one shown, whose objects may carry the same identifiers.
    void Clear();

    // Moves the selected object one place up or down among its siblings
    // (the first goes to the end, the last to the front) and rebuilds from
    // the project root, which selects it again. Objects that do not move
    // (project, site, class) leave the model alone; the tree is rebuilt all
    // the same.
    void MoveSelectedUp();
    void MoveSelectedDown();

    // Posts QM_OBJECT_SELECTED to the parent with the selected object's
    // identifier, or the empty identifier when nothing is selected.
    void NotifyParent();

    // ---- Items and objects ----
    // The object an item shows, looked up by its identifier below the root
    // at this moment; null for none, an invalid item or an object that is
    // gone.
    QNode* GetItemObject(const wxTreeItemId& item) const;
    // The item that shows the object (by identifier); invalid when none.
    wxTreeItemId FindItemOf(const QObjectId& id) const;
    // The items of the last rebuild, in the order the objects inserted them.
    const std::vector<wxTreeItemId>& GetItems() const { return m_items; }
    bool IsItemChecked(const wxTreeItemId& item) const;

    // ---- QProjectTree ----
    using wxTreeCtrl::Expand;
    using wxTreeCtrl::InsertItem;
    QTreeItem InsertItem(QTreeItem parent, std::u16string_view text, int nImage, int nSelectedImage,
                         void* pData) override;
    void Expand(QTreeItem item) override;
    void SetItemChecked(QTreeItem item, bool bChecked) override;
    QNode* GetSelectedObject() const override;

    // ---- The context menu ----
    // The first steps of a right click at a point of the tree: over an
    // object's item (its icon or label) the item becomes the context item
    // and the menu is filled with the popup of the object's kind; false,
    // with no context item, when the edit flag is off, nothing is hit or
    // the object has no popup (which tells the user so).
    bool PrepareContextMenu(const wxPoint& point, wxMenu& menu);
    // Runs a command of the context menu on the context item's object (a
    // command that cannot be undone, deleting a site, asks first and does
    // nothing unless the answer is yes), tells the user when it failed, rebuilds from the project root and, after a
    // delete, reports the new selection to the parent. The created or
    // duplicated object's item is made visible.
    void RunContextCommand(int nCommand);
    // The object of the context item; null when there is none.
    QNode* GetContextObject() const;
    // The popup's item id of a command of menu 133, and back: the toolkit
    // takes no menu ids as high as the commands'.
    static int MenuIdOf(int nCommand);
    static int CommandOfMenuId(int nMenuId);

    // ---- Drag and drop ----
    // The steps of a drag, in screen coordinates; the mouse handlers call
    // them, and they can be driven directly.
    // Starts dragging the item's object when this tree has the drag flag
    // and no drag is running; true when the drag started.
    bool BeginDragOf(const wxTreeItemId& item);
    // Marks the item under the pointer as drop target in the tree under it.
    void DragOver(const wxPoint& screenPoint);
    // Ends the running drag at the point: dropped (moved, or copied with
    // bCopy) onto the item there when a tree with the drag flag lies under
    // the point and the drop rules allow it. True when the model changed.
    bool EndDragAt(const wxPoint& screenPoint, bool bCopy);
    // Ends the running drag without dropping.
    static void CancelDrag();
    // Whether a drag runs, and from which tree.
    static bool IsDragging();
    static QTreeCtrl* GetDragSource();

    // The tree with the drag flag at the screen point, or null.
    static QTreeCtrl* FindDropTreeAt(const wxPoint& screenPoint);

private:
    // The data of an item: the object it shows and its check box.
    class ItemData;
    // What a rebuild keeps of an item.
    struct SavedState {
        bool bSelected = false;
        bool bExpanded = false;
        bool bChecked = false;
    };

    void OnSelChanged(wxTreeEvent& event);
    void OnItemMenu(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnContextCommand(wxCommandEvent& event);

    // The item at the point (client coordinates) of this tree: anywhere on
    // its row, or with bOnItemOnly only on its icon or label.
    wxTreeItemId HitItemAt(const wxPoint& point, bool bOnItemOnly);
    // Takes the object of the source tree's dragged item onto the item at
    // the point of this tree, then rebuilds both trees.
    bool DropFrom(QTreeCtrl& source, const wxTreeItemId& dragged, const wxPoint& point, bool bCopy);
    void MoveSelected(bool bUp);
    void EndDragAndContextHere();

    // Program-wide: one drag at a time, over all trees.
    static void ClearDragState();

    bool m_bEdit = true;
    bool m_bDrag = false;
    QTreeCtrl* m_pLinkedTree = nullptr;
    QNode* m_pLinkedRoot = nullptr;
    std::vector<wxTreeItemId> m_items;
    wxTreeItemId m_contextItem;
    // By object; the first item of an object counts.
    std::map<QObjectId, SavedState> m_savedStates;
    QNode* m_pRoot = nullptr;
    // Set while a rebuild runs: a chain of linked trees leading back here
    // ends at this tree.
    bool m_bRebuilding = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace zelk
