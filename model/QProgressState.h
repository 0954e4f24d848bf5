#pragma once
// The progress window of long operations (opening a project, loading a
// product table) and the state it shows.
//
// QProgressState is shared by the producer, which writes a caption, a text,
// a position and a range, and the progress window, which shows them. The
// window lives on the user-interface thread: a producer that keeps that
// thread busy calls Pump now and then, which lets the window apply the state
// and repaint. The record still works across threads: every change of the
// values holds m_cs, and m_nState, which both sides poll without the lock,
// is atomic.
//
// Protocol of m_nState:
//   QPS_OPENED (0)    a window was just opened; it has not shown its caption;
//   QPS_CHANGED (1)   a producer set new values, which wait to be shown;
//   QPS_SHOWN (100)   the window shows the current values.
// A producer takes the lock, sets any of text, position and range, sets
// QPS_CHANGED and releases the lock (SetText, SetPosition, SetRange and
// Update do exactly that). The window, on each look (TakeChanges), at
// QPS_OPENED takes the caption and the range, at QPS_CHANGED the range, the
// position and the text, and sets QPS_SHOWN; at QPS_SHOWN it does nothing.
//
// The workspace opens and closes the window (QWorkspace::BeginProgress and
// EndProgress); a producer that finds a window already open
// (IsWindowOpen) shows its text in that one and restores the range it found
// when it is done.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zelk {

inline constexpr std::int32_t QPS_OPENED = 0;
inline constexpr std::int32_t QPS_CHANGED = 1;
inline constexpr std::int32_t QPS_SHOWN = 100;

class QProgressState;

// The values a window is to show after one look at the state.
struct QProgressView {
    bool bCaption = false;  // the caption and the range are new (a window just opened)
    bool bValues = false;   // the range, the position and the text are new
    std::u16string strTitle;
    std::u16string strText;
    std::int32_t nPosition = 0;
    std::int32_t nRange = 0;
};

// The progress window as the frame implements it.
class QProgressWindow {
public:
    virtual ~QProgressWindow() = default;
    // Shows the window (caption, one line of text, a bar from 0 to the
    // range) over the state; from then on the window applies the state
    // with QProgressState::TakeChanges whenever it looks (on a timer, on
    // Pump). false when the window cannot be made.
    virtual bool Open(QProgressState& state) = 0;
    // Lets the window apply the state and paint. A window that updates on
    // a thread of its own may do nothing here.
    virtual void Pump() = 0;
    // Closes the window, waiting at most 5000 ms for it to go.
    virtual void Close() = 0;
};

// Makes progress windows; the frame installs one in the workspace.
class QProgressWindowFactory {
public:
    virtual ~QProgressWindowFactory() = default;
    // A new, not yet opened window; null when none can be made.
    virtual std::unique_ptr<QProgressWindow> CreateProgressWindow() = 0;
};

class QProgressState {
public:
    QProgressState();
    virtual ~QProgressState();
    QProgressState(const QProgressState&) = delete;
    QProgressState& operator=(const QProgressState&) = delete;

    // ---- Producer side (each holds the lock and sets QPS_CHANGED) ----
    void SetText(std::u16string_view text);
    void SetPosition(std::int32_t nPosition);
    void SetRange(std::int32_t nRange);
    // Any of the three at once.
    void Update(std::optional<std::u16string_view> text, std::optional<std::int32_t> nPosition,
                std::optional<std::int32_t> nRange = std::nullopt);
    std::int32_t GetRange() const;
    // true while a progress window is open (read under the lock).
    bool IsWindowOpen() const;
    // Lets the open window apply the state, at most once every 30 ms (more
    // often only wastes time); does nothing when no window is open. Call it
    // on the user-interface thread, without holding m_cs.
    void Pump();

    // ---- Window side ----
    // One look at the state: fills the view with what is new and sets
    // QPS_SHOWN; false (view untouched) when nothing is new.
    bool TakeChanges(QProgressView& view);

    // Holds the lock for a group of changes.
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(m_cs); }

    mutable std::mutex m_cs;
    std::u16string m_strTitle;
    std::u16string m_strText;
    std::int32_t m_nPosition = 0;
    std::int32_t m_nRange = 0;
    std::atomic<std::int32_t> m_nState{QPS_OPENED};
    // The open progress window, owned; null when none is open. Set and
    // cleared by the workspace on the user-interface thread, under the lock.
    std::unique_ptr<QProgressWindow> m_pThread;

private:
    std::chrono::steady_clock::time_point m_tLastPump{};
};

}  // namespace zelk
