/*
 * Lets the user collect names from several groups in one working list and hands that list back on
 * OK. SetTexts and SetData come before ShowModal, which fills both lists from the dialog's own
 * copies. The name list holds which names are selected and m_marked holds the chosen strings. A
 * check on the left flows from the name list into m_marked and then into the right list, so
 * choices survive a change of group.
 */
#include "forms/QSelectStringListDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QCheckList.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QTitleFrame.h"

#include <wx/choice.h>
#include <wx/sizer.h>

namespace zelk {

QSelectStringListDialog::QSelectStringListDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u"  名選択 ダイアログ"), wxDefaultPosition, wxSize(620, 460),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetFont(GetControlFont());
    m_pLeftCaption = new QTitleFrame(this, IDC_LEFT_CAPTION, wxEmptyString, wxDefaultPosition, wxSize(-1, 24), 0);
    m_pRightCaption = new QTitleFrame(this, IDC_RIGHT_CAPTION, wxEmptyString, wxDefaultPosition, wxSize(-1, 24), 0);
    m_pGroups = new wxChoice(this, IDC_GROUPS);
    m_pNames = new QCheckList(this, IDC_NAMES, wxDefaultPosition, wxSize(280, 320));
    m_pChosen = new QCheckList(this, IDC_CHOSEN, wxDefaultPosition, wxSize(280, 320));

    auto* pLeft = new wxBoxSizer(wxVERTICAL);
    pLeft->Add(m_pLeftCaption, 0, wxEXPAND);
    pLeft->Add(m_pGroups, 0, wxEXPAND | wxTOP, 2);
    pLeft->Add(m_pNames, 1, wxEXPAND | wxTOP, 2);
    auto* pRight = new wxBoxSizer(wxVERTICAL);
    pRight->Add(m_pRightCaption, 0, wxEXPAND);
    pRight->Add(m_pChosen, 1, wxEXPAND | wxTOP, 2);
    auto* pLists = new wxBoxSizer(wxHORIZONTAL);
    pLists->Add(pLeft, 1, wxEXPAND | wxALL, 4);
    pLists->Add(pRight, 1, wxEXPAND | wxALL, 4);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pLists, 1, wxEXPAND);
    pSizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 4);
    SetSizer(pSizer);

    Bind(wxEVT_CHOICE, &QSelectStringListDialog::OnGroupChange, this, IDC_GROUPS);
    // Both check lists report through this one event, and the handler tells them apart by the
    // control id in the event.
    Bind(QM_ITEM_CHECKED, &QSelectStringListDialog::OnItemChecked, this);
    Bind(wxEVT_BUTTON, &QSelectStringListDialog::OnOK, this, wxID_OK);
}

void QSelectStringListDialog::SetTexts(const std::u16string& caption, const std::u16string& leftCaption,
                                       const std::u16string& rightCaption, const std::u16string& columnTitle) {
    m_strCaption = caption;
    m_strLeftCaption = leftCaption;
    m_strRightCaption = rightCaption;
    m_strColumnTitle = columnTitle;
}

void QSelectStringListDialog::SetData(const QNameChoiceList& names, std::vector<std::u16string>* pStrings) {
    m_names = names;
    // Only the pointer is kept, so the caller's vector must live until the dialog has closed. Null
    // is allowed: the dialog then starts with nothing chosen and OK writes nothing back.
    m_pResult = pStrings;
    m_marked = pStrings ? *pStrings : std::vector<std::u16string>();
}

int QSelectStringListDialog::ShowModal() {
    SetTitle(ToWx(m_strCaption));
    m_pLeftCaption->SetLabel(ToWx(m_strLeftCaption));
    m_pRightCaption->SetLabel(ToWx(m_strRightCaption));
    Layout();
    // The right list is given the address of m_marked and its boxes switch the marks in that
    // vector, so m_marked must not be replaced by another object while the dialog is open.
    m_pChosen->FillFromMarkedStrings(&m_marked, ToWx(m_strColumnTitle));
    // The selection is set for the names of all groups before ShowGroup fills the left list, so
    // that the first group already appears with its chosen names checked.
    SelectMarkedNames(m_names.m_names, m_marked);
    m_pGroups->Clear();
    for (size_t i = 0; i < m_names.m_groups.size(); ++i)
        m_pGroups->Append(ToWx(m_names.m_groups[i].m_strName), reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    if (!m_names.m_groups.empty()) m_pGroups->SetSelection(0);
    // Without groups the selection is wxNOT_FOUND, and ShowGroup then fills the left list with no
    // names.
    ShowGroup(m_pGroups->GetSelection());
    return wxDialog::ShowModal();
}

// Takes a combo box entry, not a group index; the index comes from the entry's client data. An
// entry out of range, such as -1 or any number before ShowModal has filled the box, gives an empty
// list.
void QSelectStringListDialog::ShowGroup(int nEntry) {
    if (nEntry < 0 || nEntry >= static_cast<int>(m_pGroups->GetCount())) {
        m_pNames->FillFromNameList(ToWx(m_strColumnTitle), &m_names.m_names, {});
        return;
    }
    // Brings the combo box in line when the call did not come from it. SetSelection sends no
    // wxEVT_CHOICE, so this does not call back into OnGroupChange.
    if (m_pGroups->GetSelection() != nEntry) m_pGroups->SetSelection(nEntry);
    const auto nGroup = reinterpret_cast<intptr_t>(m_pGroups->GetClientData(nEntry));
    m_pNames->FillFromNameList(ToWx(m_strColumnTitle), &m_names.m_names, m_names.m_groups[nGroup].m_ids);
}

void QSelectStringListDialog::OnGroupChange(wxCommandEvent&) { ShowGroup(m_pGroups->GetSelection()); }

void QSelectStringListDialog::OnItemChecked(QControlEvent& event) {
    // A box of the chosen list has already switched its mark; only the
    // names list changes what is chosen.
    if (event.GetWParam() != IDC_NAMES) return;
    // The old strings are passed in along with the names so that a name still selected keeps its
    // mark. The right list is filled again afterwards, because entries may have been added or
    // removed.
    m_marked = MarkSelectedNames(m_names.m_names, m_marked);
    m_pChosen->FillFromMarkedStrings(&m_marked, ToWx(m_strColumnTitle));
}

void QSelectStringListDialog::OnOK(wxCommandEvent&) {
    // This is the one place that writes to the caller's strings, so closing the dialog by Cancel
    // leaves them as they were.
    if (m_pResult) *m_pResult = m_marked;
    EndModal(wxID_OK);
}

}  // namespace zelk
