#include "frame/QTreeCtrl.h"

#include "frame/CTvix2Doc.h"
#include "frame/QTreeImages.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QControlMessages.h"
#include "model/QEditOperations.h"
#include "model/QNode.h"
#include "model/QTreeCommands.h"
#include "model/util/QNotifier.h"

#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/utils.h>

#include <memory>

namespace zelk {

wxDEFINE_EVENT(QEVT_TREE_REBUILT, wxCommandEvent);

namespace {

constexpr char16_t kUnknownRootMessage[] = u"判定できないクラスがTreeCtrlの先頭として配置されました。";

// The command ids of the context menu span this range (model/QTreeCommands.h).
constexpr int kFirstTreeCommand = ID_TREE_NEW_SITE;
constexpr int kLastTreeCommand = ID_TREE_DATASET_NEW_DATASET;
// The toolkit's menu ids end below 0x7FFF, so the popup's items carry the
// commands shifted into a range of their own.
constexpr int kFirstMenuId = wxID_HIGHEST + 300;
constexpr int kLastMenuId = kFirstMenuId + (kLastTreeCommand - kFirstTreeCommand);

// One drag at a time, over every tree of the program.
struct DragState {
    QTreeCtrl* pSource = nullptr;
    wxTreeItemId draggedItem;
    bool bDragging = false;
    // The tree and item marked as drop target now.
    QTreeCtrl* pHighlightTree = nullptr;
    wxTreeItemId highlightItem;
    // The dragged item's icon as the pointer, while the drag runs.
    std::unique_ptr<wxCursor> pCursor;
};

DragState& Drag() {
    static DragState s_drag;
    return s_drag;
}

// The item's icon as a pointer with its hot spot at the top left corner;
// the toolkit's hand when the tree shows no icons.
std::unique_ptr<wxCursor> DragCursorFor(const wxTreeCtrl& tree, const wxTreeItemId& item) {
    const int nImage = tree.GetItemImage(item);
    wxImageList* pImages = tree.GetImageList();
    if (pImages && nImage >= 0 && nImage < pImages->GetImageCount()) {
        wxImage image = pImages->GetBitmap(nImage).ConvertToImage();
        if (image.IsOk()) {
            image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
            image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
            auto pCursor = std::make_unique<wxCursor>(image);
            if (pCursor->IsOk()) return pCursor;
        }
    }
    return std::make_unique<wxCursor>(wxCURSOR_HAND);
}

}  // namespace

// ---- Item data ----------------------------------------------------------------

// The object is kept with its identifier, taken when the item was made: the
// object is looked up by the identifier whenever the tree acts on it, so an
// item whose object went away since the last rebuild leads nowhere.
class QTreeCtrl::ItemData : public wxTreeItemData {
public:
    explicit ItemData(void* pData)
        : m_id(pData ? static_cast<QNode*>(pData)->GetId() : QObjectId::Null()), m_bHasObject(pData != nullptr) {}

    QObjectId m_id;
    bool m_bHasObject;
    bool m_bChecked = false;
};

// ---- QTreeCtrl ------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(QTreeCtrl, wxTreeCtrl)
    EVT_TREE_SEL_CHANGED(wxID_ANY, QTreeCtrl::OnSelChanged)
    EVT_TREE_ITEM_MENU(wxID_ANY, QTreeCtrl::OnItemMenu)
    EVT_TREE_BEGIN_DRAG(wxID_ANY, QTreeCtrl::OnBeginDrag)
    EVT_MOTION(QTreeCtrl::OnMouseMove)
    EVT_LEFT_UP(QTreeCtrl::OnLeftUp)
    EVT_KEY_DOWN(QTreeCtrl::OnKeyDown)
    EVT_MOUSE_CAPTURE_LOST(QTreeCtrl::OnCaptureLost)
    EVT_MENU_RANGE(kFirstMenuId, kLastMenuId, QTreeCtrl::OnContextCommand)
wxEND_EVENT_TABLE()

QTreeCtrl::QTreeCtrl(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    ClearDragState();
    Create(pParent, id, pos, size);
}

bool QTreeCtrl::Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    // The objects' items hang below a hidden root, so any number of them can
    // stand at the top.
    if (!wxTreeCtrl::Create(pParent, id, pos, size,
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_THEME))
        return false;
    SetFont(GetControlFont());
    return true;
}

QTreeCtrl::~QTreeCtrl() {
    DragState& drag = Drag();
    if (drag.pSource == this || drag.pHighlightTree == this) ClearDragState();
    if (g_workspace.m_pProjectTree == this) g_workspace.m_pProjectTree = nullptr;
}

// ---- Rebuild ----------------------------------------------------------------------

void QTreeCtrl::Rebuild(QNode* pRoot) {
    // Linked trees that lead back here would never end.
    if (m_bRebuilding) return;
    m_bRebuilding = true;
    EndDragAndContextHere();

    Freeze();
    m_pRoot = pRoot ? pRoot : &g_workspace.m_project;

    m_savedStates.clear();
    for (const wxTreeItemId& item : m_items) {
        const auto* pData = static_cast<const ItemData*>(GetItemData(item));
        if (!pData || !pData->m_bHasObject) continue;
        m_savedStates.emplace(pData->m_id, SavedState{IsSelected(item), IsExpanded(item), pData->m_bChecked});
    }

    m_items.clear();
    DeleteAllItems();
    QTreeImages* pImages = QTreeImages::FromWorkspace();
    SetImageList(pImages ? pImages->GetImageList() : nullptr);
    AddRoot(wxEmptyString);

    if (IsKnownKind(m_pRoot->m_nKind)) {
        std::vector<QTreeItem> inserted;
        m_pRoot->AddToTree(QTreeItem(), *this, inserted);
    } else {
        NotifyUser(kUnknownRootMessage, QMB_OK | QMB_ICONWARNING, kAppDisplayName);
    }

    for (const wxTreeItemId& item : m_items) {
        const auto* pData = static_cast<const ItemData*>(GetItemData(item));
        if (!pData || !pData->m_bHasObject) continue;
        const auto found = m_savedStates.find(pData->m_id);
        if (found == m_savedStates.end()) continue;
        const SavedState& state = found->second;
        if (state.bExpanded) wxTreeCtrl::Expand(item);
        if (state.bSelected) SelectItem(item);
        if (state.bChecked) SetItemChecked(QTreeItem(item.GetID()), true);
    }
    Thaw();

    if (m_pLinkedTree) m_pLinkedTree->Rebuild(m_pLinkedRoot);
    m_bRebuilding = false;

    wxCommandEvent rebuilt(QEVT_TREE_REBUILT, GetId());
    rebuilt.SetEventObject(this);
    ProcessWindowEvent(rebuilt);
}

// The items are about to go: a drag from them, or a mark on them, ends
// first, and the context item is forgotten.
void QTreeCtrl::EndDragAndContextHere() {
    DragState& drag = Drag();
    if (drag.pSource == this || drag.pHighlightTree == this) ClearDragState();
    m_contextItem = wxTreeItemId();
}

void QTreeCtrl::Clear() {
    EndDragAndContextHere();
    m_items.clear();
    m_savedStates.clear();
    DeleteAllItems();
}

// ---- QTreeSink / QProjectTree ----------------------------------------------------

QTreeItem QTreeCtrl::InsertItem(QTreeItem parent, std::u16string_view text, int nImage, int nSelectedImage,
                                void* pData) {
    const wxTreeItemId parentItem = parent.IsRoot() ? GetRootItem() : wxTreeItemId(parent.GetHandle());
    if (!parentItem.IsOk()) return QTreeItem();
    const wxTreeItemId item = AppendItem(parentItem, ToWx(text), nImage, nSelectedImage, new ItemData(pData));
    m_items.push_back(item);
    return QTreeItem(item.GetID());
}

void QTreeCtrl::Expand(QTreeItem item) {
    if (!item.IsRoot()) wxTreeCtrl::Expand(wxTreeItemId(item.GetHandle()));
}

void QTreeCtrl::SetItemChecked(QTreeItem item, bool bChecked) {
    if (item.IsRoot()) return;
    if (auto* pData = static_cast<ItemData*>(GetItemData(wxTreeItemId(item.GetHandle())))) pData->m_bChecked = bChecked;
}

bool QTreeCtrl::IsItemChecked(const wxTreeItemId& item) const {
    if (!item.IsOk()) return false;
    const auto* pData = static_cast<const ItemData*>(GetItemData(item));
    return pData && pData->m_bChecked;
}

QNode* QTreeCtrl::GetSelectedObject() const { return GetItemObject(GetSelection()); }

QNode* QTreeCtrl::GetItemObject(const wxTreeItemId& item) const {
    if (!item.IsOk() || !m_pRoot) return nullptr;
    const auto* pData = static_cast<const ItemData*>(GetItemData(item));
    if (!pData || !pData->m_bHasObject) return nullptr;
    return m_pRoot->FindById(pData->m_id);
}

wxTreeItemId QTreeCtrl::FindItemOf(const QObjectId& id) const {
    for (const wxTreeItemId& item : m_items) {
        const auto* pData = static_cast<const ItemData*>(GetItemData(item));
        if (pData && pData->m_bHasObject && pData->m_id == id) return item;
    }
    return wxTreeItemId();
}

// ---- Selection -------------------------------------------------------------------

void QTreeCtrl::NotifyParent() {
    const QNode* pObject = GetSelectedObject();
    QObjectSelectedEvent event(pObject ? pObject->GetId() : QObjectId::Null());
    event.SetId(GetId());
    PostControlMessage(GetParent(), event);
}

void QTreeCtrl::OnSelChanged(wxTreeEvent& event) {
    event.Skip();
    if (!m_bEdit) return;
    // The toolkit selects the hidden root by itself when nothing else is
    // selected; that is no choice of the user's.
    if (!GetItemObject(event.GetItem())) return;
    // Choosing an object changes nothing of the project.
    NotifyParent();
}

// ---- Moving among the siblings ---------------------------------------------------------

void QTreeCtrl::MoveSelectedUp() { MoveSelected(true); }

void QTreeCtrl::MoveSelectedDown() { MoveSelected(false); }

void QTreeCtrl::MoveSelected(bool bUp) {
    if (QNode* pObject = GetSelectedObject()) {
        if (bUp)
            MoveObjectUp(*pObject);
        else
            MoveObjectDown(*pObject);
    }
    Rebuild(nullptr);
}

// ---- The context menu ------------------------------------------------------------

wxTreeItemId QTreeCtrl::HitItemAt(const wxPoint& point, bool bOnItemOnly) {
    int nFlags = 0;
    const wxTreeItemId item = HitTest(point, nFlags);
    if (!item.IsOk()) return wxTreeItemId();
    if (bOnItemOnly && !(nFlags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                   wxTREE_HITTEST_ONITEMSTATEICON)))
        return wxTreeItemId();
    return item;
}

bool QTreeCtrl::PrepareContextMenu(const wxPoint& point, wxMenu& menu) {
    m_contextItem = wxTreeItemId();
    if (!m_bEdit) return false;
    const wxTreeItemId item = HitItemAt(point, true);
    const QNode* pObject = GetItemObject(item);
    if (!pObject) return false;
    const QTreeContextMenu contextMenu = TreeContextMenuFor(*pObject);
    if (contextMenu.m_popup == QTP_NONE) {
        NotifyUser(kTreeUnknownObjectMessage, QMB_OK | QMB_ICONWARNING, kAppDisplayName);
        return false;
    }
    m_contextItem = item;
    for (const QTreeMenuEntry& entry : contextMenu.m_entries) {
        menu.Append(MenuIdOf(entry.m_nCommand), ToWx(entry.m_strText));
        menu.Enable(MenuIdOf(entry.m_nCommand), entry.m_bEnabled);
    }
    return true;
}

void QTreeCtrl::OnItemMenu(wxTreeEvent& event) {
    const wxPoint point = event.GetPoint();
    wxMenu menu;
    if (PrepareContextMenu(point, menu)) PopupMenu(&menu, point);
}

QNode* QTreeCtrl::GetContextObject() const { return GetItemObject(m_contextItem); }

int QTreeCtrl::MenuIdOf(int nCommand) { return kFirstMenuId + (nCommand - kFirstTreeCommand); }

int QTreeCtrl::CommandOfMenuId(int nMenuId) { return kFirstTreeCommand + (nMenuId - kFirstMenuId); }

void QTreeCtrl::OnContextCommand(wxCommandEvent& event) { RunContextCommand(CommandOfMenuId(event.GetId())); }

void QTreeCtrl::RunContextCommand(int nCommand) {
    QNode* pContext = GetContextObject();
    if (!pContext) return;
    // What cannot be undone is asked first; "いいえ" leaves everything.
    const std::u16string question = TreeCommandQuestion(*pContext, nCommand);
    if (!question.empty() && NotifyUser(question, QMB_YESNO | QMB_ICONQUESTION, kAppDisplayName) != QID_YES)
        return;
    const QTreeCommandResult result = RunTreeCommand(g_workspace.m_project, pContext, nCommand);
    if (!result.m_strFailure.empty()) NotifyUser(result.m_strFailure, QMB_OK | QMB_ICONWARNING, kAppDisplayName);
    Rebuild(nullptr);
    if (result.m_bNotifyParent) {
        NotifyParent();
    } else if (result.m_bRan && !result.m_objectId.IsNull()) {
        // A new object under a closed item would stay out of sight.
        const wxTreeItemId item = FindItemOf(result.m_objectId);
        if (item.IsOk()) EnsureVisible(item);
    }
}

// ---- Drag and drop -----------------------------------------------------------------

void QTreeCtrl::ClearDragState() {
    DragState& drag = Drag();
    if (drag.pSource) {
        if (drag.pSource->HasCapture()) drag.pSource->ReleaseMouse();
        drag.pSource->SetCursor(wxNullCursor);
    }
    if (drag.pHighlightTree && drag.highlightItem.IsOk()) {
        drag.pHighlightTree->SetItemDropHighlight(drag.highlightItem, false);
    }
    drag.pSource = nullptr;
    drag.draggedItem = wxTreeItemId();
    drag.bDragging = false;
    drag.pHighlightTree = nullptr;
    drag.highlightItem = wxTreeItemId();
    drag.pCursor.reset();
}

void QTreeCtrl::CancelDrag() { ClearDragState(); }

bool QTreeCtrl::IsDragging() { return Drag().bDragging; }

QTreeCtrl* QTreeCtrl::GetDragSource() { return Drag().bDragging ? Drag().pSource : nullptr; }

bool QTreeCtrl::BeginDragOf(const wxTreeItemId& item) {
    if (!m_bDrag || IsDragging() || !GetItemObject(item)) return false;
    DragState& drag = Drag();
    drag.pSource = this;
    drag.draggedItem = item;
    drag.bDragging = true;
    drag.pCursor = DragCursorFor(*this, item);
    SetCursor(*drag.pCursor);
    // The release may happen over another tree: this one hears it all the
    // same and finds the tree under the pointer.
    if (!HasCapture()) CaptureMouse();
    return true;
}

QTreeCtrl* QTreeCtrl::FindDropTreeAt(const wxPoint& screenPoint) {
    for (wxWindow* pWindow = wxFindWindowAtPoint(screenPoint); pWindow; pWindow = pWindow->GetParent()) {
        if (auto* pTree = dynamic_cast<QTreeCtrl*>(pWindow)) return pTree->m_bDrag ? pTree : nullptr;
        if (pWindow->IsTopLevel()) break;
    }
    return nullptr;
}

void QTreeCtrl::DragOver(const wxPoint& screenPoint) {
    if (!IsDragging()) return;
    DragState& drag = Drag();
    QTreeCtrl* pTree = FindDropTreeAt(screenPoint);
    const wxTreeItemId item = pTree ? pTree->HitItemAt(pTree->ScreenToClient(screenPoint), false) : wxTreeItemId();
    if (pTree == drag.pHighlightTree && item == drag.highlightItem) return;
    if (drag.pHighlightTree && drag.highlightItem.IsOk()) {
        drag.pHighlightTree->SetItemDropHighlight(drag.highlightItem, false);
    }
    drag.pHighlightTree = item.IsOk() ? pTree : nullptr;
    drag.highlightItem = item;
    if (item.IsOk()) pTree->SetItemDropHighlight(item, true);
}

bool QTreeCtrl::EndDragAt(const wxPoint& screenPoint, bool bCopy) {
    if (!IsDragging()) return false;
    QTreeCtrl* const pSource = Drag().pSource;
    const wxTreeItemId dragged = Drag().draggedItem;
    QTreeCtrl* const pTarget = FindDropTreeAt(screenPoint);
    ClearDragState();
    if (!pTarget) return false;
    return pTarget->DropFrom(*pSource, dragged, pTarget->ScreenToClient(screenPoint), bCopy);
}

bool QTreeCtrl::DropFrom(QTreeCtrl& source, const wxTreeItemId& dragged, const wxPoint& point, bool bCopy) {
    const wxTreeItemId target = HitItemAt(point, false);
    if (!target.IsOk()) return false;
    if (&source == this) {
        // Not onto itself, nor into its own branch.
        for (wxTreeItemId item = target; item.IsOk(); item = GetItemParent(item))
            if (item == dragged) return false;
    }
    QNode* const pDragged = source.GetItemObject(dragged);
    QNode* const pTargetObject = GetItemObject(target);
    if (!pDragged || !pTargetObject) return false;
    const bool bDropped = DropObject(*pDragged, *pTargetObject, bCopy) > 0;
    Rebuild(m_pRoot);
    if (&source != this) source.Rebuild(source.m_pRoot);
    return bDropped;
}

void QTreeCtrl::OnBeginDrag(wxTreeEvent& event) {
    // The toolkit's own drag stays vetoed: the drag here may end over
    // another tree, which the toolkit's would not see.
    BeginDragOf(event.GetItem());
}

void QTreeCtrl::OnMouseMove(wxMouseEvent& event) {
    if (m_bDrag && IsDragging() && Drag().pSource == this) DragOver(ClientToScreen(event.GetPosition()));
    event.Skip();
}

void QTreeCtrl::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    if (IsDragging() && Drag().pSource == this) EndDragAt(ClientToScreen(event.GetPosition()), event.ControlDown());
}

void QTreeCtrl::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && IsDragging() && Drag().pSource == this) {
        CancelDrag();
        return;
    }
    event.Skip();
}

void QTreeCtrl::OnCaptureLost(wxMouseCaptureLostEvent&) {
    if (Drag().pSource == this) CancelDrag();
}

}  // namespace zelk
