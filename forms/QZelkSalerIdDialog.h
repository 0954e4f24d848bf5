#pragma once
// QZelkSalerIdDialog registers the Zelmart seller ID: shown from and stored
// into the "ZELK" data source, in memory and in its definition file. An ID
// with a line break or another control character is refused and the dialog
// stays open.

#include "forms/QDialogButtons.h"

#include <wx/dialog.h>

class wxTextCtrl;

namespace zelk {

class QTitleFrame;

class QZelkSalerIdDialog : public wxDialog {
public:
    enum { IDD = 183, IDC_SELLER_ID = 1160, IDC_LABEL = 1010 };

    explicit QZelkSalerIdDialog(wxWindow* pParent = nullptr);

    wxTextCtrl* GetSellerIdEdit() const { return m_pEdit; }

private:
    void OnOK(wxCommandEvent& event);
    void LayoutControls();

    QTitleFrame* m_pLabel = nullptr;
    wxTextCtrl* m_pEdit = nullptr;
    QDialogButtons m_buttons;
};

}  // namespace zelk
