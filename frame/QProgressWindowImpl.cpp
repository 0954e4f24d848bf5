/*
 * Shows a long operation's progress in a small dialog fed from a QProgressState. Open makes the
 * dialog, disables the other windows and starts the timer; Close undoes this in a deliberate
 * order. The timer, Open and Pump all go through ApplyState, which takes over only what has
 * changed. The dialog holds the state by reference, so the state must outlive its use there.
 */
#include "frame/QProgressWindowImpl.h"

#include "frame/FrontWindow.h"
#include "frame/WxText.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>

namespace zelk {

namespace {

// How often the window looks at the state while the event loop runs.
constexpr int kTimerMilliseconds = 30;

// Lets the windows repaint (and input reach the progress window, the only
// window enabled) without running timers, posted events or idle work.
void LetWindowsPaint() { YieldToToolkit(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT); }

}  // namespace

// ---- QModelessMessageDialog -------------------------------------------------

QModelessMessageDialog::QModelessMessageDialog(wxWindow* pOwner, QProgressState& state)
    : wxDialog(pOwner, wxID_ANY, " MESSAGE", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | (pOwner ? 0 : wxSTAY_ON_TOP)),
      m_state(state),
      m_timer(this) {
    m_pText = new wxTextCtrl(this, IDC_PROGRESS_TEXT, wxString(), wxDefaultPosition, wxSize(340, -1),
                             wxTE_READONLY | wxBORDER_NONE);
    m_pText->SetBackgroundColour(GetBackgroundColour());
    m_pBar = new wxGauge(this, IDC_PROGRESS_BAR, 100, wxDefaultPosition, wxSize(340, 18),
                         wxGA_HORIZONTAL | wxGA_SMOOTH);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pText, 0, wxEXPAND | wxALL, 10);
    pSizer->Add(m_pBar, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(pSizer);
    Centre();

    Bind(wxEVT_CLOSE_WINDOW, &QModelessMessageDialog::OnClose, this);
    Bind(wxEVT_TIMER, &QModelessMessageDialog::OnTimer, this);
}

QModelessMessageDialog::~QModelessMessageDialog() { m_timer.Stop(); }

bool QModelessMessageDialog::ApplyState() {
    QProgressView view;
    if (!m_state.TakeChanges(view)) return false;
    // A bar needs a positive range and a position inside it.
    const int nRange = std::max(view.nRange, 1);
    // The caption part resets the bar and comes before the values, so when both arrive together
    // the new position wins over the reset.
    if (view.bCaption) {
        SetTitle(ToWx(view.strTitle));
        m_pBar->SetRange(nRange);
        m_pBar->SetValue(0);
    }
    if (view.bValues) {
        m_pBar->SetRange(nRange);
        // A position past the end is held at the range: 70 of 50 shows as 50, and a range of 0 has
        // already become 1.
        m_pBar->SetValue(std::clamp(view.nPosition, 0, nRange));
        // Unchanged text is left alone to spare a repaint, and ChangeValue sends no text event.
        if (m_pText->GetValue() != ToWx(view.strText)) m_pText->ChangeValue(ToWx(view.strText));
    }
    return true;
}

void QModelessMessageDialog::StartTimer() {
    // Starting a running timer would restart its interval, so repeated calls are ignored.
    if (!m_timer.IsRunning()) m_timer.Start(kTimerMilliseconds);
}

void QModelessMessageDialog::StopTimer() { m_timer.Stop(); }

// The window goes when the operation ends, not when the user asks.
void QModelessMessageDialog::OnClose(wxCloseEvent& event) {
    // A close that cannot be vetoed is forced, so the window really has to go then.
    if (event.CanVeto()) {
        event.Veto();
        return;
    }
    StopTimer();
    Destroy();
}

void QModelessMessageDialog::OnTimer(wxTimerEvent&) { ApplyState(); }

// ---- QModelessProgressWindow ------------------------------------------------

QModelessProgressWindow::QModelessProgressWindow() = default;

QModelessProgressWindow::~QModelessProgressWindow() { Close(); }

bool QModelessProgressWindow::Open(QProgressState& state) {
    // Refuses a second window, a program without a toolkit application, and calls from other
    // threads, which must not touch windows.
    if (m_pDialog || !wxTheApp || !wxThread::IsMain()) return false;
    m_pDialog = new QModelessMessageDialog(FrontmostWindow(), state);
    m_pDialog->Show();
    // The dialog has to exist by now, as it is the one window the disabler leaves enabled.
    m_pDisabler = std::make_unique<wxWindowDisabler>(m_pDialog);
    // Applied at once, so the first paint shows the current text and not an empty window until the
    // first tick.
    m_pDialog->ApplyState();
    m_pDialog->StartTimer();
    LetWindowsPaint();
    return true;
}

void QModelessProgressWindow::Pump() {
    if (!m_pDialog || !wxThread::IsMain()) return;
    m_pDialog->ApplyState();
    LetWindowsPaint();
}

void QModelessProgressWindow::Close() {
    // The other windows are enabled before the dialog goes; otherwise the system could find none
    // of them to activate and bring another program to the front.
    m_pDisabler.reset();
    if (!m_pDialog) return;
    QModelessMessageDialog* pDialog = m_pDialog;
    // Cleared before the teardown, so a later Pump or a second Close, such as the destructor's,
    // finds nothing to do.
    m_pDialog = nullptr;
    pDialog->StopTimer();
    pDialog->Hide();
    // The toolkit deletes a top-level window later, not here, which is why the timer is stopped
    // and the window hidden first.
    pDialog->Destroy();
}

// ---- QModelessProgressFactory -----------------------------------------------

std::unique_ptr<QProgressWindow> QModelessProgressFactory::CreateProgressWindow() {
    return std::make_unique<QModelessProgressWindow>();
}

}  // namespace zelk
