// The main of the window tests: starts the toolkit once for every test, sends
// log messages to stderr (a log box would wait for a click that never comes
// under a virtual display) and turns a failed toolkit assertion into a test
// failure instead of a modal box.

#include "tests/frame/UiTest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Nothing is started in OnInit: each test makes the windows it needs.
class UiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void ReportAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    const wxString text = wxString::Format("wx assertion %s failed in %s (%s:%d): %s", cond, func,
                                           file, line, msg);
    std::fprintf(stderr, "%s\n", text.utf8_str().data());
    ADD_FAILURE() << text.utf8_str().data();
}

// Runs one pass of the active loop (or of a temporary one when no loop runs).
void DispatchPending(wxEventLoopBase& loop) {
    for (int n = 0; n < 1000 && loop.Pending(); ++n) loop.Dispatch();
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

template <typename Body>
void WithLoop(Body body) {
    if (wxEventLoopBase* active = wxEventLoopBase::GetActive()) {
        body(*active);
        return;
    }
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    body(loop);
}

}  // namespace

namespace zelk::testing {

void PumpEvents(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMilliseconds) {
    bool result = false;
    WithLoop([&](wxEventLoopBase& loop) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
        for (;;) {
            DispatchPending(loop);
            if (done()) {
                result = true;
                return;
            }
            if (std::chrono::steady_clock::now() >= end) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    return result;
}

// Read from the display server itself: the toolkit's own screen copy leaves
// out menus and other windows that no window manager frames.
wxImage ScreenImage(const wxRect& rect) {
    Display* pDisplay = gdk_x11_get_default_xdisplay();
    if (rect.IsEmpty() || !pDisplay) return wxImage();
    XImage* pImage = XGetImage(pDisplay, DefaultRootWindow(pDisplay), rect.GetX(), rect.GetY(),
                               static_cast<unsigned>(rect.GetWidth()), static_cast<unsigned>(rect.GetHeight()),
                               AllPlanes, ZPixmap);
    if (!pImage) return wxImage();
    wxImage image(rect.GetWidth(), rect.GetHeight(), false);
    unsigned char* pOut = image.GetData();
    for (int y = 0; y < rect.GetHeight(); ++y) {
        for (int x = 0; x < rect.GetWidth(); ++x) {
            const unsigned long pixel = XGetPixel(pImage, x, y);
            *pOut++ = static_cast<unsigned char>((pixel & pImage->red_mask) >> __builtin_ctzl(pImage->red_mask));
            *pOut++ = static_cast<unsigned char>((pixel & pImage->green_mask) >> __builtin_ctzl(pImage->green_mask));
            *pOut++ = static_cast<unsigned char>((pixel & pImage->blue_mask) >> __builtin_ctzl(pImage->blue_mask));
        }
    }
    XDestroyImage(pImage);
    return image;
}

bool SaveWindowScreenshot(wxWindow* window, const std::string& pngPath) {
    if (window == nullptr || !window->IsShownOnScreen()) return false;
    PumpEvents(100);
    const wxImage image = ScreenImage(window->GetScreenRect());
    return image.IsOk() && image.SaveFile(wxString::FromUTF8(pngPath), wxBITMAP_TYPE_PNG);
}

std::string TestProgramFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

}  // namespace zelk::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new UiTestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "the window toolkit did not start (no display?)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(ReportAssert);
    wxInitAllImageHandlers();
    wxTheApp->CallOnInit();

    const int result = RUN_ALL_TESTS();

    // Windows the tests left behind go before the toolkit stops.
    std::vector<wxWindow*> left(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : left) window->Destroy();
    zelk::testing::PumpEvents(50);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
