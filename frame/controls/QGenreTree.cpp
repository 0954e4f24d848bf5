/*
 * Shows a tree of QGenreNode objects with a check box on each item, drawn as a state image. The
 * control holds the visible state and m_bChecked of each node the lasting one: RestoreCheckBoxes
 * copies from the nodes, CopyChecksToNodes copies back and tells whether any node changed. The
 * parent gets QM_GENRE_CHECKED after a user's click only when one did.
 */
#include "frame/controls/QGenreTree.h"

#include "frame/controls/QControlMessages.h"
#include "model/QGenreNode.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>

namespace zelk {

namespace {

constexpr int kUnchecked = 0;
constexpr int kChecked = 1;

// The two box pictures, as the toolkit draws its check boxes.
void MakeCheckImages(wxWindow& window, wxImageList& list) {
    const wxSize size = wxRendererNative::Get().GetCheckBoxSize(&window);
    list.Create(size.x, size.y, true, 2);
    // The unchecked box is added first, so the image positions agree with kUnchecked and kChecked.
    for (int nFlags : {0, static_cast<int>(wxCONTROL_CHECKED)}) {
        wxBitmap bitmap(size.x, size.y, 32);
        {
            // The device context ends with this block, which frees the bitmap before it is added.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            wxRendererNative::Get().DrawCheckBox(&window, dc, wxRect(size), nFlags);
        }
        list.Add(bitmap);
    }
}

}  // namespace

QGenreTree::QGenreTree(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : QPointerTreeCtrl(pParent, id, pos, size) {
    MakeCheckImages(*this, m_checkImages);
    SetStateImageList(&m_checkImages);
    Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &QGenreTree::OnStateImageClick, this);
    Bind(wxEVT_LEFT_UP, &QGenreTree::OnLeftUp, this);
}

// A null root just empties the tree. The nodes are not copied, so they must outlive their items.
void QGenreTree::SetRoot(QGenreNode* pRoot) {
    m_pRoot = pRoot;
    Freeze();
    ClearItems();
    if (pRoot) {
        std::vector<QTreeItem> inserted;
        pRoot->AddToTree(QTreeItem(), *this, inserted);
    }
    Thaw();
}

QGenreNode* QGenreTree::GetItemNode(const wxTreeItemId& item) const {
    return static_cast<QGenreNode*>(GetItemPointer(item));
}

void QGenreTree::SetItemChecked(QTreeItem item, bool bChecked) {
    if (!item.IsRoot()) SetItemState(wxTreeItemId(item.GetHandle()), bChecked ? kChecked : kUnchecked);
}

bool QGenreTree::IsItemChecked(const wxTreeItemId& item) const { return GetItemState(item) == kChecked; }

void QGenreTree::RestoreCheckBoxes() {
    if (!m_pRoot) return;
    for (const wxTreeItemId& item : m_items)
        if (const QGenreNode* pNode = GetItemNode(item)) SetItemState(item, pNode->m_bChecked ? kChecked : kUnchecked);
}

bool QGenreTree::CopyChecksToNodes() {
    bool bChanged = false;
    for (const wxTreeItemId& item : m_items) {
        QGenreNode* pNode = GetItemNode(item);
        if (!pNode) continue;
        const int nState = IsItemChecked(item) ? 1 : 0;
        // Compared as truth values: a node holding 2 counts as checked and keeps its 2.
        if ((pNode->m_bChecked != 0) == (nState != 0)) continue;
        pNode->m_bChecked = nState;
        bChanged = true;
    }
    return bChanged;
}

void QGenreTree::ToggleByUser(const wxTreeItemId& item) {
    if (!item.IsOk() || !GetItemNode(item)) return;
    SetItemState(item, IsItemChecked(item) ? kUnchecked : kChecked);
    if (CopyChecksToNodes()) SendToParent(this, QM_GENRE_CHECKED, 0, 0);
}

void QGenreTree::OnStateImageClick(wxTreeEvent& event) { ToggleByUser(event.GetItem()); }

void QGenreTree::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    // After a toggle the nodes already agree with the boxes, so this sends no second message.
    if (CopyChecksToNodes()) SendToParent(this, QM_GENRE_CHECKED, 0, 0);
}

}  // namespace zelk
