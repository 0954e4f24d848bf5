/*
 * Asks for a line of text in a modal dialog. The prompt and the first text wait in members until
 * ShowModal copies them into the controls, so they must be set before it. Only OK copies the field
 * back.
 */
#include "forms/QStringInputDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"

#include <wx/textctrl.h>

namespace zelk {

namespace {

constexpr int kPromptHeight = 24;
constexpr int kEditTop = 26;
constexpr int kEditHeight = 24;
constexpr int kEdge = 2;

}  // namespace

QStringInputDialog::QStringInputDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u"文字列入力 ダイアログ"), wxDefaultPosition, wxSize(420, 120),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetFont(GetControlFont());
    m_pPrompt = new QTitleFrame(this, IDC_PROMPT, wxEmptyString, wxDefaultPosition, wxSize(-1, kPromptHeight), 0);
    m_pEdit = new wxTextCtrl(this, IDC_TEXT, wxEmptyString);
    m_buttons.Create(this);
    SetClientSize(420, kEditTop + kEditHeight + kDialogButtonStrip + 8);
    Bind(wxEVT_BUTTON, &QStringInputDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &QStringInputDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_SIZE, &QStringInputDialog::OnSize, this);
    PlaceControls();
}

void QStringInputDialog::PlaceControls() {
    if (!m_pPrompt) return;
    const wxSize client = GetClientSize();
    m_pPrompt->SetSize(0, 0, client.x, kPromptHeight);
    // With a client width of 420 the field starts at 2 and is 416 wide, leaving the same edge on
    // both sides.
    m_pEdit->SetSize(kEdge, kEditTop, client.x - 2 * kEdge, kEditHeight);
    m_buttons.Place(client);
}

void QStringInputDialog::OnSize(wxSizeEvent& event) {
    event.Skip();
    PlaceControls();
}

int QStringInputDialog::ShowModal() {
    m_pPrompt->SetLabel(ToWx(m_strPrompt));
    m_pEdit->ChangeValue(ToWx(m_strText));
    PlaceControls();
    m_pEdit->SetFocus();
    return wxDialog::ShowModal();
}

void QStringInputDialog::OnOK(wxCommandEvent&) {
    m_strText = FromWx(m_pEdit->GetValue());
    EndModal(wxID_OK);
}

void QStringInputDialog::OnCancel(wxCommandEvent&) {
    // Emptied even if SetText had given a text. OK on an empty field gives the same text, so only
    // ShowModal's return value tells the two apart.
    m_strText.clear();
    EndModal(wxID_CANCEL);
}

}  // namespace zelk
