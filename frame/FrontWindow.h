#pragma once
// Where the program's message boxes and dialogs stand. Each one is made
// over the frontmost window of the program (the innermost modal dialog
// running, else the main window) and shown only once that window is on the
// screen: a box shown over a window that the window manager has not mapped
// yet is stacked below it when it comes, and the program looks frozen
// behind a box nobody sees.

#include <functional>

class wxWindow;

namespace zelk {

// The window a new message box or dialog belongs to: the innermost modal
// dialog that is shown, else the application's main window while it is
// shown; null when the program has no such window.
wxWindow* FrontmostWindow();

// True once the window's top-level window is mapped on the screen (the
// display server, and the window manager when there is one, show it) and
// laid out at the size it was given there.
bool IsMappedOnScreen(const wxWindow* pWindow);

// Lets the toolkit work until the window's top-level window is mapped, for
// at most the time given; false when it was not mapped by then (or is not
// shown at all). Input to the program's windows waits meanwhile.
bool WaitUntilMapped(wxWindow* pWindow, int timeoutMilliseconds = 3000);

// Lets the toolkit handle the waiting events of the categories
// (wxEVT_CATEGORY_*) and nothing else: no timers, posted events or idle work
// unless asked for.
void YieldToToolkit(long nCategories);

// Runs the action from the event loop once the top-level window is mapped
// on the screen (at once, on the next loop pass, when it already is). An
// action whose window goes before it is mapped is dropped.
void CallWhenMapped(wxWindow* pWindow, std::function<void()> action);

}  // namespace zelk
