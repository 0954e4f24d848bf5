#pragma once
// QCheckList is a one-column list with a check box per row, showing either
// marked strings ("●name" checked, "○name" not) or a list of entries of a
// name table. The user's check changes go straight into the caller's data
// (the mark character, or the entry's selected flag) and are told to the
// parent with QM_ITEM_CHECKED; a row that becomes selected is told with
// QM_ITEM_SELECTED. Filling by the program tells nothing.
//
// The list keeps pointers into the caller's data from the last fill: the
// caller keeps that data alive while the list shows it.

#include "model/QNameChoice.h"

#include <wx/listctrl.h>

#include <string>
#include <vector>

namespace zelk {

class QCheckList : public wxListCtrl {
public:
    QCheckList() = default;
    QCheckList(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    // Shows the marked strings (an empty name is skipped); each row's data
    // is the index of its string.
    void FillFromMarkedStrings(std::vector<std::u16string>* pStrings, const wxString& title);
    // Shows the entries of the table named by the ids, checked by their
    // selected flags; each row's data is the position of its id. An id
    // outside the table shows nothing.
    void FillFromNameList(const wxString& title, std::vector<QNameEntry>* pTable, const std::vector<int>& ids);

    // What a switch of the row's box by the user does; the toolkit's check
    // events end here.
    void OnUserCheck(long nRow, bool bChecked);

private:
    void OnItemChecked(wxListEvent& event);
    void OnItemUnchecked(wxListEvent& event);
    void OnItemSelected(wxListEvent& event);
    void BeginFill(const wxString& title);
    void AddRow(const std::u16string& text, bool bChecked, long nIndex);
    int BoundCount() const;

    // On until the first fill ends: nothing is told before the list shows
    // anything.
    bool m_bFilling = true;
    std::vector<std::u16string>* m_pStrings = nullptr;  // not owned
    std::vector<QNameEntry>* m_pTable = nullptr;        // not owned
    std::vector<int> m_ids;
};

}  // namespace zelk
