/*
 * Turns a list of texts into a modal row of buttons and reports which one was pressed. The
 * constructor creates all the buttons once, and ShowModal labels and shows as many as there are
 * texts. The handlers set the result before they end the modal loop, so it can be read as soon as
 * ShowModal returns.
 */
#include "forms/QSelectDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"

#include <wx/sizer.h>

#include <algorithm>

namespace zelk {

QSelectDialog::QSelectDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u"機能選択ダイアログ"), wxDefaultPosition, wxDefaultSize) {
    SetFont(GetControlFont());
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < kMaxChoices; ++i) {
        m_buttons[i] = new QButton(this, IDC_FIRST_CHOICE + i, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
        pSizer->Add(m_buttons[i], 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    }
    pSizer->Add(new QButton(this, wxID_CANCEL, ToWx(u"キャンセル")), 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizer(pSizer);
    // One handler serves the whole id range, 1230 to 1233, so the choice ids must stay
    // consecutive.
    Bind(wxEVT_BUTTON, &QSelectDialog::OnChoice, this, IDC_FIRST_CHOICE, IDC_FIRST_CHOICE + kMaxChoices - 1);
    Bind(wxEVT_BUTTON, &QSelectDialog::OnCancel, this, wxID_CANCEL);
}

wxButton* QSelectDialog::GetChoiceButton(int nIndex) const {
    return nIndex >= 0 && nIndex < kMaxChoices ? m_buttons[nIndex] : nullptr;
}

int QSelectDialog::ShowModal() {
    m_nResult = -1;
    // All buttons are hidden first, because an earlier run may have shown more of them than this
    // one needs.
    for (wxButton* pButton : m_buttons) {
        pButton->Disable();
        pButton->Hide();
    }
    // With six texts only the first four get a button; with none, only the cancel button is
    // visible.
    const int nShown = std::min<int>(static_cast<int>(m_choices.size()), kMaxChoices);
    for (int i = 0; i < nShown; ++i) {
        m_buttons[i]->SetLabel(ToWx(m_choices[i]));
        m_buttons[i]->Enable();
        m_buttons[i]->Show();
    }
    Fit();
    return wxDialog::ShowModal();
}

void QSelectDialog::OnChoice(wxCommandEvent& event) {
    // The id gives the index: 1232 - 1230 = 2, the third text.
    m_nResult = event.GetId() - IDC_FIRST_CHOICE;
    EndModal(wxID_OK);
}

void QSelectDialog::OnCancel(wxCommandEvent&) {
    m_nResult = -1;
    EndModal(wxID_CANCEL);
}

}  // namespace zelk
