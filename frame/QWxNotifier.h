#pragma once
// The message boxes of the core (model/util/QNotifier.h), shown as the
// toolkit's message dialog over the program's main window.

#include "model/util/QNotifier.h"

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

// Shows a message dialog with the QMB_ style over the owner (null: on its
// own; QMB_TOPMOST-like stay-on-top when bTopmost) and returns the QID_
// answer.
int ShowMessageDialog(wxWindow* pOwner, const wxString& text, const wxString& caption, unsigned style,
                      bool bTopmost = false);

}  // namespace zelk
