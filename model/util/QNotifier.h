#pragma once
// The core never opens a window itself. Where the program tells the user
// something in a message box, the core calls the notifier, which the frame
// layer installs; tests install one that records the messages.

#include <string>
#include <string_view>

namespace zelk {

// Button and icon styles, and answers, with the values of the message box
// they stand for.
constexpr unsigned QMB_OK = 0x0;
constexpr unsigned QMB_OKCANCEL = 0x1;
constexpr unsigned QMB_YESNOCANCEL = 0x3;
constexpr unsigned QMB_YESNO = 0x4;
constexpr unsigned QMB_ICONERROR = 0x10;
constexpr unsigned QMB_ICONQUESTION = 0x20;
constexpr unsigned QMB_ICONWARNING = 0x30;
constexpr unsigned QMB_ICONINFORMATION = 0x40;

constexpr int QID_OK = 1;
constexpr int QID_CANCEL = 2;
constexpr int QID_YES = 6;
constexpr int QID_NO = 7;

class QNotifier {
public:
    virtual ~QNotifier() = default;
    // Shows the text and returns the answer (one of the QID_ values).
    virtual int ShowMessage(std::u16string_view text, std::u16string_view caption, unsigned style) = 0;
};

// The caption of the program's message boxes.
inline constexpr char16_t kMessageCaption[] = u"Zelmart 専用 SITOVA";

// Installs the notifier (not owned); nullptr removes it.
void SetNotifier(QNotifier* notifier);
QNotifier* GetNotifier();

// Shows a message through the installed notifier. Without one the text goes
// to standard error and the answer is the style's first button.
int NotifyUser(std::u16string_view text, unsigned style = QMB_OK, std::u16string_view caption = kMessageCaption);

}  // namespace zelk
