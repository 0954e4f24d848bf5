/*
 * Passes progress values from producers to the window that shows them, all under one mutex. The
 * setters funnel into Update, which marks the state changed; TakeChanges copies out what is new
 * and marks it shown. Pump prompts the open window, which then looks at the state itself.
 */
#include "model/QProgressState.h"

namespace zelk {

namespace {
constexpr auto kPumpInterval = std::chrono::milliseconds(30);
}

QProgressState::QProgressState() = default;
QProgressState::~QProgressState() = default;

void QProgressState::SetText(std::u16string_view text) { Update(text, std::nullopt, std::nullopt); }

void QProgressState::SetPosition(std::int32_t nPosition) { Update(std::nullopt, nPosition, std::nullopt); }

void QProgressState::SetRange(std::int32_t nRange) { Update(std::nullopt, std::nullopt, nRange); }

void QProgressState::Update(std::optional<std::u16string_view> text, std::optional<std::int32_t> nPosition,
                            std::optional<std::int32_t> nRange) {
    std::lock_guard<std::mutex> lock(m_cs);
    // An absent value leaves its field alone; an empty text is still a value and clears the old
    // one.
    if (text) m_strText.assign(*text);
    if (nPosition) m_nPosition = *nPosition;
    if (nRange) m_nRange = *nRange;
    m_nState.store(QPS_CHANGED);
}

std::int32_t QProgressState::GetRange() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return m_nRange;
}

bool QProgressState::IsWindowOpen() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return m_pThread != nullptr;
}

void QProgressState::Pump() {
    QProgressWindow* pWindow;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        pWindow = m_pThread.get();
    }
    if (!pWindow) return;
    const auto now = std::chrono::steady_clock::now();
    // After a pump at 100 ms, a call at 120 returns and one at 135 passes, since a refused call
    // does not move m_tLastPump. The unset time lets the first call through.
    if (m_tLastPump != std::chrono::steady_clock::time_point{} && now - m_tLastPump < kPumpInterval) return;
    m_tLastPump = now;
    // The window takes the lock itself while it applies the state.
    pWindow->Pump();
}

bool QProgressState::TakeChanges(QProgressView& view) {
    // The unlocked look is only a shortcut: the state is read again under
    // the lock before anything is taken.
    if (m_nState.load() == QPS_SHOWN) return false;
    std::lock_guard<std::mutex> lock(m_cs);
    const std::int32_t nState = m_nState.load();
    if (nState == QPS_OPENED) {
        view.bCaption = true;
        view.bValues = false;
        view.strTitle = m_strTitle;
        view.nRange = m_nRange;
    } else if (nState == QPS_CHANGED) {
        view.bCaption = false;
        view.bValues = true;
        view.nRange = m_nRange;
        view.nPosition = m_nPosition;
        view.strText = m_strText;
    } else {
        return false;
    }
    // Marked while still locked, so no Update can fall between the copy and the mark and go
    // unshown.
    m_nState.store(QPS_SHOWN);
    return true;
}

}  // namespace zelk
