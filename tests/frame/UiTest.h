#pragma once
// Helpers of the window tests. The test program's main starts the toolkit
// once (tests/frame/UiTestMain.cpp); these run its event loop for a bounded
// time, so a test never waits for ever on a window that does not react.

#include "model/util/QNotifier.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class wxImage;
class wxRect;
class wxWindow;

namespace zelk::testing {

// A notifier that records every message box the program asks for and gives
// the queued answers in turn; with the queue empty it answers QID_CANCEL to
// a question and QID_OK to a plain message. It is installed for as long as
// it lives and puts the previous notifier back.
class RecordingNotifier : public QNotifier {
public:
    struct Message {
        std::u16string text;
        std::u16string caption;
        unsigned style = 0;
    };

    RecordingNotifier() : m_pPrevious(GetNotifier()) { SetNotifier(this); }
    ~RecordingNotifier() override { SetNotifier(m_pPrevious); }
    RecordingNotifier(const RecordingNotifier&) = delete;
    RecordingNotifier& operator=(const RecordingNotifier&) = delete;

    int ShowMessage(std::u16string_view text, std::u16string_view caption, unsigned style) override {
        m_messages.push_back({std::u16string(text), std::u16string(caption), style});
        if (!m_answers.empty()) {
            const int nAnswer = m_answers.front();
            m_answers.pop_front();
            return nAnswer;
        }
        return (style & 0x0F) == QMB_OK ? QID_OK : QID_CANCEL;
    }

    void Answer(int nAnswer) { m_answers.push_back(nAnswer); }
    const std::vector<Message>& Messages() const { return m_messages; }
    // The messages whose text contains the piece.
    int CountContaining(std::u16string_view piece) const {
        int nCount = 0;
        for (const Message& message : m_messages)
            if (message.text.find(piece) != std::u16string::npos) ++nCount;
        return nCount;
    }
    void Clear() {
        m_messages.clear();
        m_answers.clear();
    }

private:
    QNotifier* m_pPrevious;
    std::vector<Message> m_messages;
    std::deque<int> m_answers;
};

// Dispatches window events, posted events, timers and idle events for about
// milliseconds.
void PumpEvents(int milliseconds = 50);

// Dispatches events until done() is true or timeoutMilliseconds have passed;
// returns done()'s last answer.
bool PumpUntil(const std::function<bool()>& done, int timeoutMilliseconds = 5000);

// What the screen shows in the rectangle (screen coordinates), as drawn by
// the display server; an invalid image when it cannot be read.
wxImage ScreenImage(const wxRect& rect);

// Saves what the window shows (as drawn on the screen) as a PNG file; false
// when the window is not shown or the file cannot be written.
bool SaveWindowScreenshot(wxWindow* window, const std::string& pngPath);

// The folder holding the test program (the build folder), with no trailing "/".
std::string TestProgramFolder();

}  // namespace zelk::testing
