/*
 * Creates the list control and gives it the font that GetControlFont supplies.
 */
#include "frame/controls/QRSList.h"

#include "frame/controls/QButton.h"

namespace zelk {

QRSList::QRSList(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(pParent, id, pos, size, style) {
    SetFont(GetControlFont());
}

}  // namespace zelk
