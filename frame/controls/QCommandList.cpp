/*
 * Passes row changes to m_logic and then calls ButtonsChanged, so the shared base class learns of
 * each change to the items.
 */
#include "frame/controls/QCommandList.h"

namespace zelk {

wxIMPLEMENT_DYNAMIC_CLASS(QCommandList, wxControl);

QCommandList::QCommandList(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Create(pParent, id, pos, size, style);
}

bool QCommandList::Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    return CreateRow(pParent, id, pos, size, style, "QCommandList");
}

int QCommandList::AddRow(int nRow, int nWidth, int nHeight) {
    const int count = m_logic.AddRow(nRow, nWidth, nHeight);
    ButtonsChanged();
    return count;
}

void QCommandList::RemoveAllRows() {
    // Releases a mouse capture still held from a press before the items it concerned are gone.
    if (HasCapture()) ReleaseMouse();
    m_logic.Clear();
    ButtonsChanged();
}

}  // namespace zelk
