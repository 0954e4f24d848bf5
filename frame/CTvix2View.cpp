#include "frame/CTvix2View.h"

#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/QBrowserView.h"
#include "frame/QContentView.h"
#include "frame/QPropertyView.h"

namespace zelk {

wxBEGIN_EVENT_TABLE(CTvix2View, wxPanel)
    EVT_QM_OBJECT_SELECTED(CTvix2View::OnObjectSelected)
    EVT_COMMAND(wxID_ANY, QEVT_INITIAL_UPDATE, CTvix2View::OnInitialUpdate)
wxEND_EVENT_TABLE()

CTvix2View::CTvix2View(wxWindow* pParent, wxWindowID id)
    : wxPanel(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {}

// A replaced project may bring back the identifiers of the one before (the
// same file opened again): its first selection must reach the panes.
void CTvix2View::OnInitialUpdate(wxCommandEvent& event) {
    ForgetLastSelection();
    event.Skip();
}

// The panes are found through the frame at the moment of relaying, so a pane
// that was never made (or a view outside a main frame) simply gets nothing.
void CTvix2View::OnObjectSelected(QObjectSelectedEvent& event) {
    if (event.GetObjectId() == m_lastObjectId) return;
    if (auto* pFrame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this))) {
        QObjectSelectedEvent relay(event.GetObjectId());
        relay.SetId(GetId());
        PostControlMessage(pFrame->GetPropertyView(), relay);
        PostControlMessage(pFrame->GetContentView(), relay);
        PostControlMessage(pFrame->GetBrowserView(), relay);
    }
    m_lastObjectId = event.GetObjectId();
}

}  // namespace zelk
