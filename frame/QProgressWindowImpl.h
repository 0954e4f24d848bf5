#pragma once
// The progress window of long operations: a caption, one line of text and a
// bar. It is an ordinary window of the user-interface thread. The busy
// thread writes the workspace's QProgressState; the window takes the state
// into its controls whenever it looks: on its timer while the event loop
// runs, and on every Pump, which the producers call while they keep the
// thread busy. A pump lets the windows repaint and drops input to the other
// windows, which are disabled while the progress window is open, so nothing
// else runs in the middle of the operation.

#include "model/QProgressState.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>

class wxGauge;
class wxTextCtrl;
class wxWindowDisabler;

namespace zelk {

// Control ids of the window.
inline constexpr int IDC_PROGRESS_TEXT = 1005;
inline constexpr int IDC_PROGRESS_BAR = 1304;

class QModelessMessageDialog : public wxDialog {
public:
    // The window over the owner (null: on its own), showing the state.
    QModelessMessageDialog(wxWindow* pOwner, QProgressState& state);
    ~QModelessMessageDialog() override;

    // Takes what is new in the state into the caption and the controls;
    // false when nothing was new.
    bool ApplyState();

    // Starts and stops looking at the state on the timer.
    void StartTimer();
    void StopTimer();

    wxTextCtrl* GetTextControl() const { return m_pText; }
    wxGauge* GetProgressBar() const { return m_pBar; }

private:
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);

    QProgressState& m_state;
    wxTextCtrl* m_pText = nullptr;
    wxGauge* m_pBar = nullptr;
    wxTimer m_timer;
};

// The progress window as the workspace opens and closes it.
class QModelessProgressWindow : public QProgressWindow {
public:
    QModelessProgressWindow();
    ~QModelessProgressWindow() override;

    bool Open(QProgressState& state) override;
    void Pump() override;
    void Close() override;

    // The open window; null before Open and after Close.
    QModelessMessageDialog* GetDialog() const { return m_pDialog; }

private:
    QModelessMessageDialog* m_pDialog = nullptr;
    std::unique_ptr<wxWindowDisabler> m_pDisabler;
};

// The maker of progress windows that the application installs in the
// workspace.
class QModelessProgressFactory : public QProgressWindowFactory {
public:
    std::unique_ptr<QProgressWindow> CreateProgressWindow() override;
};

}  // namespace zelk
