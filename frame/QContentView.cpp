#include "frame/QContentView.h"

namespace zelk {

wxBEGIN_EVENT_TABLE(QContentView, wxPanel)
    EVT_QM_OBJECT_SELECTED(QContentView::OnObjectSelected)
wxEND_EVENT_TABLE()

QContentView::QContentView(wxWindow* pParent, wxWindowID id)
    : wxPanel(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {}

void QContentView::OnObjectSelected(QObjectSelectedEvent& event) {
    m_lastObjectId = event.GetObjectId();
}

}  // namespace zelk
