#pragma once
// The message boxes of the core (model/util/QNotifier.h), shown as the
// toolkit's message dialog over the program's frontmost window, and the
// boxes of the toolkit's own error log, which look the same.

#include "model/util/QNotifier.h"

#include <wx/log.h>  // before the generic log, which builds on it
#include <wx/generic/logg.h>
#include <wx/string.h>

class wxWindow;

namespace zelk {

class QWxNotifier : public QNotifier {
public:
    // On the user-interface thread: shows the dialog and waits for the
    // answer. The text's "\r\n" line ends become line breaks. From another
    // thread no window can be shown: the text goes to standard error and
    // the answer is the style's first button, as when no notifier is
    // installed.
    int ShowMessage(std::u16string_view text, std::u16string_view caption, unsigned style) override;
};

// The toolkit's log messages that reach the user: the program's own message
// box, with the program's caption, over its frontmost window.
class QWxLogBox : public wxLogGui {
private:
    void DoShowSingleLogMessage(const wxString& message, const wxString& title, int style) override;
    void DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt& severities,
                                   const wxArrayLong& times, const wxString& title, int style) override;
};

// Shows a message dialog with the QMB_ style over the owner (null: on its
// own; QMB_TOPMOST-like stay-on-top when bTopmost), centred on it once it
// is on the screen, and returns the QID_ answer.
int ShowMessageDialog(wxWindow* pOwner, const wxString& text, const wxString& caption, unsigned style,
                      bool bTopmost = false);

}  // namespace zelk
