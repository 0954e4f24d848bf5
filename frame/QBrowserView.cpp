#include "frame/QBrowserView.h"

namespace zelk {

wxBEGIN_EVENT_TABLE(QBrowserView, wxPanel)
    EVT_QM_OBJECT_SELECTED(QBrowserView::OnObjectSelected)
wxEND_EVENT_TABLE()

QBrowserView::QBrowserView(wxWindow* pParent, wxWindowID id)
    : wxPanel(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {}

void QBrowserView::OnObjectSelected(QObjectSelectedEvent& event) {
    m_lastObjectId = event.GetObjectId();
}

}  // namespace zelk
