#pragma once
// The notifications by which the program's own controls tell their owners
// about user actions, shared by the controls that send them and the forms,
// dialogs and views that answer them.
//
// Each notification is an event type of its own. A notification carries two
// numbers whose meaning depends on the type (for most, an index and the
// sender's control id); QM_OBJECT_SELECTED carries the identifier of the
// selected project object instead. Objects travel as identifiers, never as
// pointers: a posted notification is handled later, when the object may
// already be gone with the project it belonged to, and a receiver looks the
// identifier up in the current project.
//
// "Send" runs the receiver at once (the sender's handler continues after
// it), "Post" queues the notification for the event loop. A notification
// goes to exactly one window and never travels further up the parents.

#include "model/QObjectId.h"

#include <wx/event.h>

class wxWindow;

namespace zelk {

// The notification of a control: two numbers, as each type defines them.
// The event's id is the sending control's id.
class QControlEvent : public wxEvent {
public:
    explicit QControlEvent(wxEventType type = wxEVT_NULL, long nWParam = 0, long nLParam = 0);

    long GetWParam() const { return m_nWParam; }
    long GetLParam() const { return m_nLParam; }
    void SetWParam(long nValue) { m_nWParam = nValue; }
    void SetLParam(long nValue) { m_nLParam = nValue; }

    wxEvent* Clone() const override { return new QControlEvent(*this); }

private:
    long m_nWParam;
    long m_nLParam;
};

// The selection of a project object: its identifier, or the empty
// identifier {0, 0} when nothing is selected.
class QObjectSelectedEvent : public wxEvent {
public:
    explicit QObjectSelectedEvent(const QObjectId& id = QObjectId::Null());

    const QObjectId& GetObjectId() const { return m_id; }
    void SetObjectId(const QObjectId& id) { m_id = id; }
    bool HasObject() const { return !m_id.IsNull(); }

    wxEvent* Clone() const override { return new QObjectSelectedEvent(*this); }

private:
    QObjectId m_id;
};

// A combo box's selection was written to its object (also when a spin button
// stepped it). Send. wParam: the new selection index; lParam: the combo
// box's control id.
wxDECLARE_EVENT(QM_COMBO_CHANGED, QControlEvent);
// A spin button stepped its combo box. Send. wParam: the combo box's new
// selection index; lParam: the spin button's control id.
wxDECLARE_EVENT(QM_SPIN_CHANGED, QControlEvent);
// A check list item became selected and focused (wParam: the list's control
// id, lParam: the item index), or a folder view's status text changed (both
// 0). Send.
wxDECLARE_EVENT(QM_ITEM_SELECTED, QControlEvent);
// The user switched a check list item's box. Send. wParam: the list's
// control id; lParam: 0.
wxDECLARE_EVENT(QM_ITEM_CHECKED, QControlEvent);
// The selection of the project tree changed. Post. The project view relays
// it to the property, content and browser panes.
wxDECLARE_EVENT(QM_OBJECT_SELECTED, QObjectSelectedEvent);
// A mouse click changed the check state of at least one genre. Send. Both 0.
wxDECLARE_EVENT(QM_GENRE_CHECKED, QControlEvent);
// A click on the table grid. Send. wParam: 1 when the click hit a cell body,
// else 0; lParam: 0 when no cell was hit.
wxDECLARE_EVENT(QM_CELL_CLICKED, QControlEvent);
// The left button was released over a button after a press on a button of
// the same bar or list. Post. wParam: the index (from 0) of the button under
// the cursor; lParam: the bar's or list's control id.
wxDECLARE_EVENT(QM_BUTTON_CLICKED, QControlEvent);
// The hovered button of a bar or list. Post. wParam: the button index (from
// 0); lParam: the bar's or list's control id.
wxDECLARE_EVENT(QM_BUTTON_HOVER, QControlEvent);
// The table grid rebuilt its HTML text at the end of a repaint. Post. Both 0.
wxDECLARE_EVENT(QM_TABLE_CHANGED, QControlEvent);
// A folder view completed a navigation. Send. Both 0.
wxDECLARE_EVENT(QM_FOLDER_CHANGED, QControlEvent);

// ---- Delivering a notification ---------------------------------------------

// Runs the receiver now; true when a handler took the notification. Nothing
// happens for a null target.
bool SendControlMessage(wxWindow* pTarget, wxEvent& event);
// Queues a copy of the notification for the target; it is dropped with the
// target when the target is destroyed first. Nothing happens for a null
// target.
void PostControlMessage(wxWindow* pTarget, const wxEvent& event);

// A control notifies the window that holds it at the moment of sending. The
// event's id becomes the sender's id; a sent notification also names the
// sender as its event object (a posted one does not: the sender may be gone
// when it arrives). Nothing happens when the sender has no parent.
bool SendToParent(wxWindow* pSender, wxEventType type, long nWParam, long nLParam);
void PostToParent(wxWindow* pSender, wxEventType type, long nWParam, long nLParam);

// ---- Receiving -------------------------------------------------------------

typedef void (wxEvtHandler::*QControlEventFunction)(QControlEvent&);
typedef void (wxEvtHandler::*QObjectSelectedEventFunction)(QObjectSelectedEvent&);

#define QControlEventHandler(func) wxEVENT_HANDLER_CAST(zelk::QControlEventFunction, func)
#define QObjectSelectedEventHandler(func) wxEVENT_HANDLER_CAST(zelk::QObjectSelectedEventFunction, func)

// Event table entries: EVT_QM(QM_BUTTON_CLICKED, MyDialog::OnButtonClicked).
#define EVT_QM(evt, func) wx__DECLARE_EVT0(evt, QControlEventHandler(func))
#define EVT_QM_OBJECT_SELECTED(func) wx__DECLARE_EVT0(zelk::QM_OBJECT_SELECTED, QObjectSelectedEventHandler(func))

}  // namespace zelk
