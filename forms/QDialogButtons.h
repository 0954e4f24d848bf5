#pragma once
// The OK and Cancel buttons of the small dialogs that place their controls
// themselves: made once, kept in the bottom right corner of the client
// area.

#include <wx/gdicmn.h>

class wxWindow;

namespace zelk {

// The height of the strip the two buttons stand in.
inline constexpr int kDialogButtonStrip = 30;

struct QDialogButtons {
    // Makes the two buttons in the dialog ("OK", "キャンセル").
    void Create(wxWindow* pDialog);
    // Places them side by side at the right of the strip at the client's
    // bottom.
    void Place(const wxSize& client);

    wxWindow* pOK = nullptr;
    wxWindow* pCancel = nullptr;
};

}  // namespace zelk
