/*
 * Shows a sorted combo box with a description field and reports the choice by its position in the
 * caller's unsorted vectors. SetItems collects the data, ShowModal copies it into the controls,
 * and OnOK or OnCancel settles the result before closing. Since sorting moves the entries, each
 * one carries its original index as client data, and the lookups of text and description go
 * through that index rather than the list position.
 */
#include "forms/QSelectStringDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace zelk {

QSelectStringDialog::QSelectStringDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u"選択"), wxDefaultPosition, wxSize(420, 300),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetFont(GetControlFont());
    m_pMessage = new QTitleFrame(this, IDC_MESSAGE, ToWx(u"メッセージ"), wxDefaultPosition, wxSize(-1, 24), 0);
    // wxCB_DROPDOWN without the read-only style lets the user type free text, which is why OnOK
    // compares the text with the selected entry.
    m_pChoices = new wxComboBox(this, IDC_CHOICES, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                wxCB_DROPDOWN | wxCB_SORT);
    m_pDescription = new wxTextCtrl(this, IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition, wxSize(-1, 120),
                                    wxTE_MULTILINE | wxTE_READONLY);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pMessage, 0, wxEXPAND | wxALL, 4);
    pSizer->Add(m_pChoices, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    pSizer->Add(m_pDescription, 1, wxEXPAND | wxALL, 4);
    pSizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 4);
    SetSizer(pSizer);
    Bind(wxEVT_COMBOBOX, &QSelectStringDialog::OnSelChange, this, IDC_CHOICES);
    Bind(wxEVT_BUTTON, &QSelectStringDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &QSelectStringDialog::OnCancel, this, wxID_CANCEL);
}

void QSelectStringDialog::SetItems(const std::u16string& caption, const std::u16string& message,
                                   const std::vector<std::u16string>& choices,
                                   const std::vector<std::u16string>& descriptions) {
    m_nResultIndex = -1;
    m_strResultText.clear();
    m_strCaption = caption;
    m_strMessage = message;
    // The vectors grow with each call, so several calls build one list. Descriptions pair with
    // choices by position in the joined vectors, not within one call.
    m_choices.insert(m_choices.end(), choices.begin(), choices.end());
    m_descriptions.insert(m_descriptions.end(), descriptions.begin(), descriptions.end());
}

int QSelectStringDialog::ShowModal() {
    SetTitle(ToWx(m_strCaption));
    m_pMessage->SetLabel(ToWx(m_strMessage));
    // The box is emptied and refilled on each run, so showing the dialog twice does not double the
    // entries.
    m_pChoices->Clear();
    for (size_t i = 0; i < m_choices.size(); ++i)
        m_pChoices->Append(ToWx(m_choices[i]), reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    // This selects the first entry in sorted order, which need not be the caller's first choice.
    if (!m_choices.empty()) m_pChoices->SetSelection(0);
    ShowDescriptionOfSelection();
    return wxDialog::ShowModal();
}

// Maps the list position back to the caller's index. With the choices "b", "a" the list shows "a"
// at position 0 with client data 1, so the second description is shown.
void QSelectStringDialog::ShowDescriptionOfSelection() {
    const int nItem = m_pChoices->GetSelection();
    // Nothing is selected when the list is empty or the typed text matches no entry, and then
    // there is no client data to read.
    if (nItem == wxNOT_FOUND) return;
    const auto nIndex = reinterpret_cast<intptr_t>(m_pChoices->GetClientData(nItem));
    if (nIndex >= 0 && nIndex < static_cast<intptr_t>(m_descriptions.size()))
        m_pDescription->ChangeValue(ToWx(m_descriptions[nIndex]));
}

void QSelectStringDialog::OnSelChange(wxCommandEvent&) { ShowDescriptionOfSelection(); }

void QSelectStringDialog::OnOK(wxCommandEvent&) {
    // The result starts as "nothing chosen", so every path that finds no valid entry leaves -1 and
    // an empty text.
    m_strResultText.clear();
    m_nResultIndex = -1;
    const int nItem = m_pChoices->GetSelection();
    // A text typed by the user that is no entry of the list chooses nothing.
    if (nItem != wxNOT_FOUND && m_pChoices->GetValue() == m_pChoices->GetString(nItem))
        m_nResultIndex = static_cast<int>(reinterpret_cast<intptr_t>(m_pChoices->GetClientData(nItem)));
    if (m_nResultIndex >= 0 && m_nResultIndex < static_cast<int>(m_choices.size()))
        m_strResultText = m_choices[m_nResultIndex];
    // The dialog closes with wxID_OK even when nothing was chosen, so a caller has to check the
    // index as well as the return value.
    EndModal(wxID_OK);
}

void QSelectStringDialog::OnCancel(wxCommandEvent&) {
    m_nResultIndex = -1;
    m_strResultText.clear();
    EndModal(wxID_CANCEL);
}

}  // namespace zelk
