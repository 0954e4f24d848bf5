#pragma once
// QRSList is the report list of record lists: its owners fill and read it
// with the list control's own operations; it adds no behaviour of its own,
// so that every record list of the program has one class to grow into.

#include <wx/listctrl.h>

namespace zelk {

class QRSList : public wxListCtrl {
public:
    QRSList() = default;
    QRSList(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = wxLC_REPORT | wxBORDER_THEME);
};

}  // namespace zelk
