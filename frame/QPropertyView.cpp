#include "frame/QPropertyView.h"

namespace zelk {

wxBEGIN_EVENT_TABLE(QPropertyView, wxPanel)
    EVT_QM_OBJECT_SELECTED(QPropertyView::OnObjectSelected)
wxEND_EVENT_TABLE()

QPropertyView::QPropertyView(wxWindow* pParent, wxWindowID id)
    : wxPanel(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {}

void QPropertyView::OnObjectSelected(QObjectSelectedEvent& event) {
    m_lastObjectId = event.GetObjectId();
}

}  // namespace zelk
