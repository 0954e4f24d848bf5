#pragma once
// QSpin is the small arrow pair beside a QComboBox that steps its selection
// one item at a time, kept within the list: the combo box then writes the
// new item as if the user had chosen it, and the spin tells its parent with
// QM_SPIN_CHANGED (also when the step was held at the end of the list).

#include <wx/spinbutt.h>

namespace zelk {

class QComboBox;

class QSpin : public wxSpinButton {
public:
    QSpin() = default;
    QSpin(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize, long style = wxSP_HORIZONTAL | wxSP_ARROW_KEYS);

    // The combo box to step (null for none); stepping is on afterwards.
    void AttachCombo(QComboBox* pCombo);
    QComboBox* GetCombo() const { return m_pCombo; }

    // One step up (delta > 0) or down (delta < 0): the buddy's new selection
    // is chosen (its own choice handling runs when the queued notice
    // arrives), then QM_SPIN_CHANGED is sent. Nothing without a buddy.
    void Step(int nDelta);

private:
    void OnSpin(wxSpinEvent& event);

    QComboBox* m_pCombo = nullptr;  // not owned
    bool m_bStepping = false;
};

}  // namespace zelk
