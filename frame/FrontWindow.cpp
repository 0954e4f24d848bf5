#include "frame/FrontWindow.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <thread>

namespace zelk {

namespace {

// How often, and for how long, a waiting action looks at its window.
constexpr guint kPollMilliseconds = 10;
constexpr int kMaximumPolls = 500;

bool IsUsable(const wxWindow* pWindow) {
    return pWindow != nullptr && pWindow->IsShown() && !pWindow->IsBeingDeleted();
}

GtkWidget* TopLevelWidget(const wxWindow* pWindow) {
    if (!pWindow) return nullptr;
    const wxWindow* pTop = wxGetTopLevelParent(const_cast<wxWindow*>(pWindow));
    return pTop ? static_cast<GtkWidget*>(pTop->GetHandle()) : nullptr;
}

// The toolkit counts a window mapped as soon as it asks for it; the display
// server shows it only once the window manager (when there is one) has
// framed, placed and maybe maximised it, which the server itself tells.
// The window's layout is current once its allocation has caught up with
// the size it was given there: a box centred on it before then would be
// centred on the size it had before.
bool IsWidgetMapped(GtkWidget* pWidget) {
    if (!pWidget || !gtk_widget_get_mapped(pWidget)) return false;
    GdkWindow* pGdkWindow = gtk_widget_get_window(pWidget);
    if (!pGdkWindow) return false;
    if (GDK_IS_X11_WINDOW(pGdkWindow)) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(GDK_WINDOW_XDISPLAY(pGdkWindow), GDK_WINDOW_XID(pGdkWindow), &attributes) ||
            attributes.map_state != IsViewable)
            return false;
    }
    return gtk_widget_get_allocated_width(pWidget) == gdk_window_get_width(pGdkWindow) &&
           gtk_widget_get_allocated_height(pWidget) == gdk_window_get_height(pGdkWindow);
}

struct MapWaiter {
    wxWeakRef<wxWindow> window;
    std::function<void()> action;
    int nPolls = 0;
};

// A window that never settles gets its action after the longest wait all
// the same.
gboolean PollMapped(gpointer pData) {
    auto* pWaiter = static_cast<MapWaiter*>(pData);
    wxWindow* pWindow = pWaiter->window.get();
    if (!pWindow) return G_SOURCE_REMOVE;
    if (!IsWidgetMapped(TopLevelWidget(pWindow)) && ++pWaiter->nPolls < kMaximumPolls) return G_SOURCE_CONTINUE;
    pWindow->CallAfter(std::move(pWaiter->action));
    return G_SOURCE_REMOVE;
}

void DeleteWaiter(gpointer pData) { delete static_cast<MapWaiter*>(pData); }

}  // namespace

wxWindow* FrontmostWindow() {
    if (!wxTheApp) return nullptr;
    // The list holds the windows in the order they were made: a dialog
    // opened from a dialog comes after it.
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
        auto* pDialog = dynamic_cast<wxDialog*>(*it);
        if (pDialog && pDialog->IsModal() && IsUsable(pDialog)) return pDialog;
    }
    wxWindow* pMain = wxTheApp->GetTopWindow();
    return IsUsable(pMain) ? pMain : nullptr;
}

bool IsMappedOnScreen(const wxWindow* pWindow) { return IsWidgetMapped(TopLevelWidget(pWindow)); }

bool WaitUntilMapped(wxWindow* pWindow, int timeoutMilliseconds) {
    if (!IsUsable(pWindow)) return false;
    if (IsMappedOnScreen(pWindow)) return true;
    wxWeakRef<wxWindow> window(pWindow);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        // Only what draws and places windows, no input and no commands.
        YieldToToolkit(wxEVT_CATEGORY_UI);
        if (!window) return false;
        if (IsMappedOnScreen(window.get())) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void YieldToToolkit(long nCategories) {
    if (wxEventLoopBase* pLoop = wxEventLoopBase::GetActive()) {
        pLoop->YieldFor(nCategories);
        return;
    }
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    loop.YieldFor(nCategories);
}

void CallWhenMapped(wxWindow* pWindow, std::function<void()> action) {
    if (!pWindow || !action) return;
    if (!TopLevelWidget(pWindow) || IsMappedOnScreen(pWindow)) {
        pWindow->CallAfter(std::move(action));
        return;
    }
    g_timeout_add_full(G_PRIORITY_DEFAULT, kPollMilliseconds, PollMapped,
                       new MapWaiter{pWindow, std::move(action), 0}, DeleteWaiter);
}

}  // namespace zelk
