#pragma once
// QComboBox is the drop-down list bound to one property of one object that
// is chosen from a list (a menu's kind, a page's template, a data set's
// filter kind ...; model/QBoundProperty.h says which offers what). A choice
// of the user is written at once and then told to the parent with
// QM_COMBO_CHANGED. Unbound, it is a plain list the owner fills itself.

#include "model/QBoundProperty.h"
#include "model/QObjectId.h"

#include <wx/choice.h>

#include <cstdint>

namespace zelk {

class QComboBox : public wxChoice {
public:
    QComboBox() = default;
    QComboBox(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

    // Binds the object's property and shows its items.
    void Bind(const QObjectId& id, std::uint32_t nCode);
    void Unbind() { m_bWriteBack = false; }
    // Fills the list afresh from the bound object; never writes. A missing
    // object leaves the list empty.
    void RefreshFromObject();

    // What the user's choice of the item at nSelection does: written to the
    // object when bound, then QM_COMBO_CHANGED to the parent (also when
    // nothing was written). Selecting in the window and a spin's step end
    // here.
    void OnUserSelection(int nSelection);

    bool IsWritingBack() const { return m_bWriteBack; }
    const QBoundChoices& GetChoices() const { return m_choices; }

private:
    void OnSelChange(wxCommandEvent& event);

    QBoundChoices m_choices;
    bool m_bWriteBack = false;
    QObjectId m_id = QObjectId::Null();
    std::uint32_t m_nCode = 0;
};

}  // namespace zelk
