/*
 * Defines the event types and delivers a notification to one window, either at once or through the
 * event queue. The two parent functions stamp a QControlEvent with the sender's id and pass it on
 * with the sender's current parent, so the null-target check in the general functions also covers
 * a sender without a parent.
 */
#include "frame/controls/QControlMessages.h"

#include <wx/window.h>

namespace zelk {

wxDEFINE_EVENT(QM_COMBO_CHANGED, QControlEvent);
wxDEFINE_EVENT(QM_SPIN_CHANGED, QControlEvent);
wxDEFINE_EVENT(QM_ITEM_SELECTED, QControlEvent);
wxDEFINE_EVENT(QM_ITEM_CHECKED, QControlEvent);
wxDEFINE_EVENT(QM_OBJECT_SELECTED, QObjectSelectedEvent);
wxDEFINE_EVENT(QM_GENRE_CHECKED, QControlEvent);
wxDEFINE_EVENT(QM_CELL_CLICKED, QControlEvent);
wxDEFINE_EVENT(QM_BUTTON_CLICKED, QControlEvent);
wxDEFINE_EVENT(QM_BUTTON_HOVER, QControlEvent);
wxDEFINE_EVENT(QM_TABLE_CHANGED, QControlEvent);
wxDEFINE_EVENT(QM_FOLDER_CHANGED, QControlEvent);

// A plain wxEvent does not climb to the parents when unhandled, which is what
// keeps a notification with the one window it was meant for.
QControlEvent::QControlEvent(wxEventType type, long nWParam, long nLParam)
    : wxEvent(wxID_ANY, type), m_nWParam(nWParam), m_nLParam(nLParam) {}

QObjectSelectedEvent::QObjectSelectedEvent(const QObjectId& id)
    : wxEvent(wxID_ANY, QM_OBJECT_SELECTED), m_id(id) {}

// Delivery starts at the window's event handler, so handlers pushed onto the window see the event
// first. SafelyProcessEvent also handles exceptions thrown by the receiver instead of letting them
// reach the sender.
bool SendControlMessage(wxWindow* pTarget, wxEvent& event) {
    if (pTarget == nullptr) return false;
    return pTarget->GetEventHandler()->SafelyProcessEvent(event);
}

void PostControlMessage(wxWindow* pTarget, const wxEvent& event) {
    if (pTarget == nullptr) return;
    // wxQueueEvent takes ownership of the clone, so the caller's event may be a local that ends
    // with the call, as in PostToParent.
    wxQueueEvent(pTarget->GetEventHandler(), event.Clone());
}

bool SendToParent(wxWindow* pSender, wxEventType type, long nWParam, long nLParam) {
    if (pSender == nullptr) return false;
    QControlEvent event(type, nWParam, nLParam);
    event.SetId(pSender->GetId());
    event.SetEventObject(pSender);
    return SendControlMessage(pSender->GetParent(), event);
}

void PostToParent(wxWindow* pSender, wxEventType type, long nWParam, long nLParam) {
    if (pSender == nullptr) return;
    QControlEvent event(type, nWParam, nLParam);
    event.SetId(pSender->GetId());
    PostControlMessage(pSender->GetParent(), event);
}

}  // namespace zelk
