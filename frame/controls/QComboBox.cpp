/*
 * Fills a drop-down from a bound property and writes the user's choice back. m_choices holds the
 * list from the last refresh and is handed to WriteBoundChoice together with the selected
 * position, so list items and m_choices must stay in the same order.
 */
#include "frame/controls/QComboBox.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QControlMessages.h"

namespace zelk {

QComboBox::QComboBox(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxChoice(pParent, id, pos, size) {
    SetFont(GetControlFont());
    wxChoice::Bind(wxEVT_CHOICE, &QComboBox::OnSelChange, this);
}

void QComboBox::Bind(const QObjectId& id, std::uint32_t nCode) {
    m_id = id;
    m_nCode = nCode;
    m_bWriteBack = true;
    RefreshFromObject();
}

void QComboBox::RefreshFromObject() {
    // Writing back is off during the refill and then restored, so refreshing an unbound control
    // does not bind it.
    const bool bWriteBack = m_bWriteBack;
    m_bWriteBack = false;
    Clear();
    m_choices = ReadBoundChoices(m_id, m_nCode);
    const bool bHasValues = m_choices.itemValues.size() == m_choices.values.size();
    for (size_t i = 0; i < m_choices.values.size(); ++i) {
        const int nItem = Append(ToWx(m_choices.values[i]));
        // The pointer carries the number itself and is never memory to free. Without exactly one
        // item value per text, no client data is set.
        if (bHasValues)
            SetClientData(nItem, reinterpret_cast<void*>(static_cast<intptr_t>(m_choices.itemValues[i])));
    }
    const int nCount = static_cast<int>(m_choices.values.size());
    if (m_choices.nSelection >= 0 && m_choices.nSelection < nCount) SetSelection(m_choices.nSelection);
    m_bWriteBack = bWriteBack;
}

void QComboBox::OnSelChange(wxCommandEvent& event) {
    event.Skip();
    OnUserSelection(GetSelection());
}

void QComboBox::OnUserSelection(int nSelection) {
    if (!m_bWriteBack) return;
    // With no selection nothing is written, but the parent is still told.
    if (nSelection != wxNOT_FOUND) WriteBoundChoice(m_id, m_nCode, m_choices, nSelection);
    SendToParent(this, QM_COMBO_CHANGED, nSelection, GetId());
}

}  // namespace zelk
