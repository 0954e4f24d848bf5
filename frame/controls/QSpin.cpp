#include "frame/controls/QSpin.h"

#include "frame/controls/QComboBox.h"
#include "frame/controls/QControlMessages.h"
#include "model/QBoundProperty.h"

namespace zelk {

namespace {

// The arrows always move away from the middle of a wide range and are put
// back after each step, so that a step at either end of the list still
// arrives (a spin held at its limit would report nothing).
constexpr int kRestPosition = 0;
constexpr int kRangeHalf = 1000000;

}  // namespace

QSpin::QSpin(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxSpinButton(pParent, id, pos, size, style) {
    SetRange(kRestPosition - kRangeHalf, kRestPosition + kRangeHalf);
    SetValue(kRestPosition);
    Bind(wxEVT_SPIN, &QSpin::OnSpin, this);
}

void QSpin::AttachCombo(QComboBox* pCombo) {
    m_bStepping = false;
    m_pCombo = pCombo;
    m_bStepping = true;
}

void QSpin::OnSpin(wxSpinEvent& event) {
    const int nDelta = event.GetPosition() - kRestPosition;
    SetValue(kRestPosition);
    Step(nDelta);
}

void QSpin::Step(int nDelta) {
    if (!m_bStepping || !m_pCombo) return;
    const int nCount = static_cast<int>(m_pCombo->GetCount());
    const int nNew = nCount > 0 ? StepSelection(m_pCombo->GetSelection(), nDelta, nCount) : wxNOT_FOUND;
    if (nNew != wxNOT_FOUND) m_pCombo->SetSelection(nNew);
    // As a choice of the user, handled when the event loop comes to it.
    wxCommandEvent choice(wxEVT_CHOICE, m_pCombo->GetId());
    choice.SetEventObject(m_pCombo);
    choice.SetInt(nNew);
    wxQueueEvent(m_pCombo->GetEventHandler(), choice.Clone());
    SendToParent(this, QM_SPIN_CHANGED, nNew, GetId());
}

}  // namespace zelk
