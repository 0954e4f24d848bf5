/*
 * Shows rows from one of two caller-owned sources and writes check changes back to it. Both fill
 * methods run BeginFill, set the source pointers, add rows, then thaw and clear m_bFilling. Each
 * row's item data leads back to its source entry, and the event handlers check it against
 * BoundCount before using it.
 */
#include "frame/controls/QCheckList.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QControlMessages.h"

namespace zelk {

QCheckList::QCheckList(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(pParent, id, pos, size, wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME) {
    SetFont(GetControlFont());
    EnableCheckBoxes(true);
    Bind(wxEVT_LIST_ITEM_CHECKED, &QCheckList::OnItemChecked, this);
    Bind(wxEVT_LIST_ITEM_UNCHECKED, &QCheckList::OnItemUnchecked, this);
    Bind(wxEVT_LIST_ITEM_SELECTED, &QCheckList::OnItemSelected, this);
}

void QCheckList::BeginFill(const wxString& title) {
    // Raised before anything is changed, because deleting and checking rows can raise the same
    // events as the user's actions. The fill method that called this lowers it last.
    m_bFilling = true;
    // Must be paired with the Thaw at the end of each fill method, or the list stays frozen.
    Freeze();
    DeleteAllItems();
    while (GetColumnCount() > 0) DeleteColumn(0);
    InsertColumn(0, title, wxLIST_FORMAT_LEFT, GetClientSize().x * 9 / 10);
}

void QCheckList::AddRow(const std::u16string& text, bool bChecked, long nIndex) {
    // Skipped names make row numbers and source indices differ, which is why nIndex is stored as
    // item data.
    if (text.empty()) return;
    const long nRow = InsertItem(GetItemCount(), ToWx(text));
    SetItemData(nRow, nIndex);
    CheckItem(nRow, bChecked);
}

void QCheckList::FillFromMarkedStrings(std::vector<std::u16string>* pStrings, const wxString& title) {
    BeginFill(title);
    m_pStrings = pStrings;
    // Only one source is set at a time; BoundCount and OnUserCheck test m_pTable first, so a stale
    // table would win over the strings.
    m_pTable = nullptr;
    m_ids.clear();
    if (pStrings)
        for (size_t i = 0; i < pStrings->size(); ++i)
            AddRow(MarkedName((*pStrings)[i]), IsMarkedChecked((*pStrings)[i]), static_cast<long>(i));
    Thaw();
    m_bFilling = false;
}

void QCheckList::FillFromNameList(const wxString& title, std::vector<QNameEntry>* pTable, const std::vector<int>& ids) {
    BeginFill(title);
    m_pStrings = nullptr;
    m_pTable = pTable;
    m_ids = ids;
    for (size_t i = 0; pTable && i < ids.size(); ++i) {
        // A skipped id still uses up its position. With ids {4, 99, 2} and a table of 10, rows 0
        // and 1 carry the data 0 and 2.
        if (ids[i] < 0 || ids[i] >= static_cast<int>(pTable->size())) continue;
        const QNameEntry& entry = (*pTable)[ids[i]];
        AddRow(entry.m_strName, entry.m_bSelected, static_cast<long>(i));
    }
    Thaw();
    m_bFilling = false;
}

int QCheckList::BoundCount() const {
    if (m_pTable) return static_cast<int>(m_ids.size());
    return m_pStrings ? static_cast<int>(m_pStrings->size()) : 0;
}

void QCheckList::OnUserCheck(long nRow, bool bChecked) {
    if (m_bFilling || nRow < 0 || nRow >= GetItemCount()) return;
    const long nIndex = static_cast<long>(GetItemData(nRow));
    // The caller's vector may have shrunk since the fill. With no source the count is 0, so
    // m_pStrings is not null when it is used below.
    if (nIndex < 0 || nIndex >= BoundCount()) return;
    if (m_pTable) {
        const int nId = m_ids[nIndex];
        if (nId >= 0 && nId < static_cast<int>(m_pTable->size())) (*m_pTable)[nId].m_bSelected = bChecked;
    } else {
        SetMark((*m_pStrings)[nIndex], bChecked);
    }
    // Sent after the write, so a parent that reads the data while handling the message sees the
    // new state.
    SendToParent(this, QM_ITEM_CHECKED, GetId(), 0);
}

void QCheckList::OnItemChecked(wxListEvent& event) { OnUserCheck(event.GetIndex(), true); }

void QCheckList::OnItemUnchecked(wxListEvent& event) { OnUserCheck(event.GetIndex(), false); }

void QCheckList::OnItemSelected(wxListEvent& event) {
    event.Skip();
    if (m_bFilling || event.GetIndex() < 0) return;
    const long nIndex = static_cast<long>(GetItemData(event.GetIndex()));
    if (nIndex < 0 || nIndex >= BoundCount()) return;
    // The parent gets the row number here, not the source index.
    SendToParent(this, QM_ITEM_SELECTED, GetId(), event.GetIndex());
}

}  // namespace zelk
