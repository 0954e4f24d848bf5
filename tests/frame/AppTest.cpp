// The application: the program itself started as a process on the test's
// display (one copy per root, a new project, a project named on the command
// line), and the services it installs for the core: message boxes, the
// shell functions, the about box and the desktop registration.

#include "frame/CTvix2App.h"
#include "frame/CTvix2Doc.h"
#include "frame/QDesktopRegistration.h"
#include "frame/QWxNotifier.h"
#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "model/QProgramRoot.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "tests/frame/UiTest.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/msgdlg.h>  // before the generic dialog, which builds on it
#include <wx/generic/msgdlgg.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

extern char** environ;

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;
using testing::ReadBytes;
using testing::RecordingNotifier;
using testing::TempFolder;
using testing::WriteBytes;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- The X display, reached directly ------------------------------------------
// The program under test is another process: its windows are found through
// the X server. The library is the one the toolkit already uses, opened at
// run time.

class XDisplay {
public:
    XDisplay() {
        m_pLib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!m_pLib) return;
        Load(m_open, "XOpenDisplay");
        Load(m_close, "XCloseDisplay");
        Load(m_queryTree, "XQueryTree");
        Load(m_internAtom, "XInternAtom");
        Load(m_getProperty, "XGetWindowProperty");
        Load(m_getAttributes, "XGetWindowAttributes");
        Load(m_sendEvent, "XSendEvent");
        Load(m_flush, "XFlush");
        Load(m_free, "XFree");
        Load(m_translate, "XTranslateCoordinates");
        if (!m_open || !m_close || !m_queryTree || !m_internAtom || !m_getProperty || !m_getAttributes ||
            !m_sendEvent || !m_flush || !m_free || !m_translate)
            return;
        m_pDisplay = m_open(nullptr);
        // Clicks go through the server's test extension, as the toolkit's
        // own input simulation does.
        m_pTestLib = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (m_pTestLib) {
            m_fakeMotion = reinterpret_cast<decltype(m_fakeMotion)>(::dlsym(m_pTestLib, "XTestFakeMotionEvent"));
            m_fakeButton = reinterpret_cast<decltype(m_fakeButton)>(::dlsym(m_pTestLib, "XTestFakeButtonEvent"));
        }
    }
    ~XDisplay() {
        if (m_pDisplay) m_close(m_pDisplay);
        if (m_pTestLib) ::dlclose(m_pTestLib);
        if (m_pLib) ::dlclose(m_pLib);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool IsOpen() const { return m_pDisplay != nullptr; }

    struct Found {
        Window window = 0;
        std::string title;
        int x = 0, y = 0, width = 0, height = 0;
    };

    // The first viewable window of the process whose title contains the
    // piece.
    std::optional<Found> FindWindow(pid_t pid, const std::string& piece) {
        if (!m_pDisplay) return std::nullopt;
        return Search(DefaultRootWindow(m_pDisplay), pid, piece, 0);
    }

    // The managed windows from the bottom to the top, as the window manager
    // stacks them; empty without a window manager.
    std::vector<Window> Stacking() {
        std::vector<Window> windows;
        if (!m_pDisplay) return windows;
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long nItems = 0, nAfter = 0;
        unsigned char* pData = nullptr;
        if (m_getProperty(m_pDisplay, DefaultRootWindow(m_pDisplay),
                          m_internAtom(m_pDisplay, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False, XA_WINDOW,
                          &actualType, &actualFormat, &nItems, &nAfter, &pData) == Success &&
            pData) {
            if (actualFormat == 32) {
                const auto* pWindows = reinterpret_cast<const unsigned long*>(pData);
                windows.assign(pWindows, pWindows + nItems);
            }
            m_free(pData);
        }
        return windows;
    }

    // Whether a window manager runs on the display.
    bool HasWindowManager() {
        return !Property(DefaultRootWindow(m_pDisplay), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    }

    // The atoms of a property holding a list of atoms, by name.
    std::vector<std::string> AtomNames(Window window, const char* name) {
        std::vector<std::string> names;
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long nItems = 0, nAfter = 0;
        unsigned char* pData = nullptr;
        if (m_getProperty(m_pDisplay, window, m_internAtom(m_pDisplay, name, False), 0, 1024, False, XA_ATOM,
                          &actualType, &actualFormat, &nItems, &nAfter, &pData) == Success &&
            pData) {
            using GetAtomName = char* (*)(Display*, Atom);
            static const auto getAtomName = reinterpret_cast<GetAtomName>(::dlsym(m_pLib, "XGetAtomName"));
            const auto* pAtoms = reinterpret_cast<const unsigned long*>(pData);
            for (unsigned long i = 0; getAtomName && actualFormat == 32 && i < nItems; ++i) {
                char* pName = getAtomName(m_pDisplay, pAtoms[i]);
                if (pName) names.emplace_back(pName);
                m_free(pName);
            }
            m_free(pData);
        }
        return names;
    }

    // Keyboard input follows the pointer again, as it does on a display
    // without a window manager. A window manager that quits leaves the
    // focus on nothing, and later tests would type into the void.
    void GiveFocusToThePointer() {
        using SetInputFocus = int (*)(Display*, Window, int, Time);
        static const auto setInputFocus = reinterpret_cast<SetInputFocus>(::dlsym(m_pLib, "XSetInputFocus"));
        if (!m_pDisplay || !setInputFocus) return;
        setInputFocus(m_pDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
        m_flush(m_pDisplay);
    }

    // A left click at the screen point, as the user's mouse gives it.
    bool Click(int x, int y) {
        if (!m_fakeMotion || !m_fakeButton) return false;
        m_fakeMotion(m_pDisplay, -1, x, y, 0);
        m_flush(m_pDisplay);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_fakeButton(m_pDisplay, 1, True, 0);
        m_flush(m_pDisplay);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_fakeButton(m_pDisplay, 1, False, 0);
        m_flush(m_pDisplay);
        return true;
    }

    // Asks the window to close, as its close button would.
    void Close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_internAtom(m_pDisplay, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(m_internAtom(m_pDisplay, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        m_sendEvent(m_pDisplay, window, False, NoEventMask, &event);
        m_flush(m_pDisplay);
    }

private:
    template <typename F>
    void Load(F& function, const char* name) {
        function = reinterpret_cast<F>(::dlsym(m_pLib, name));
    }

    std::optional<Found> Search(Window window, pid_t pid, const std::string& piece, int depth) {
        if (depth > 3) return std::nullopt;
        Window root = 0, parent = 0;
        Window* pChildren = nullptr;
        unsigned int nChildren = 0;
        if (!m_queryTree(m_pDisplay, window, &root, &parent, &pChildren, &nChildren)) return std::nullopt;
        std::optional<Found> result;
        for (unsigned int i = 0; i < nChildren && !result; ++i) {
            const Window child = pChildren[i];
            XWindowAttributes attributes{};
            if (m_getAttributes(m_pDisplay, child, &attributes) && attributes.map_state == IsViewable &&
                Pid(child) == pid) {
                const std::string title = Title(child);
                if (title.find(piece) != std::string::npos) {
                    Found found;
                    found.window = child;
                    found.title = title;
                    found.width = attributes.width;
                    found.height = attributes.height;
                    Window ignored = 0;
                    m_translate(m_pDisplay, child, DefaultRootWindow(m_pDisplay), 0, 0, &found.x, &found.y,
                                &ignored);
                    result = found;
                }
            }
            if (!result) result = Search(child, pid, piece, depth + 1);
        }
        if (pChildren) m_free(pChildren);
        return result;
    }

    std::string Property(Window window, const char* name, Atom type) {
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long nItems = 0, nAfter = 0;
        unsigned char* pData = nullptr;
        std::string value;
        if (m_getProperty(m_pDisplay, window, m_internAtom(m_pDisplay, name, False), 0, 4096, False, type,
                          &actualType, &actualFormat, &nItems, &nAfter, &pData) == Success &&
            pData) {
            if (actualFormat == 8) value.assign(reinterpret_cast<const char*>(pData), nItems);
            if (actualFormat == 32 && nItems > 0)
                value = std::to_string(*reinterpret_cast<const unsigned long*>(pData));
            m_free(pData);
        }
        return value;
    }

    pid_t Pid(Window window) {
        const std::string text = Property(window, "_NET_WM_PID", XA_CARDINAL);
        return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
    }

    std::string Title(Window window) {
        std::string title = Property(window, "_NET_WM_NAME", m_internAtom(m_pDisplay, "UTF8_STRING", False));
        if (title.empty()) title = Property(window, "WM_NAME", AnyPropertyType);
        return title;
    }

    void* m_pLib = nullptr;
    Display* m_pDisplay = nullptr;
    Display* (*m_open)(const char*) = nullptr;
    int (*m_close)(Display*) = nullptr;
    Status (*m_queryTree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    Atom (*m_internAtom)(Display*, const char*, Bool) = nullptr;
    int (*m_getProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                         unsigned long*, unsigned char**) = nullptr;
    Status (*m_getAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Status (*m_sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*m_flush)(Display*) = nullptr;
    int (*m_free)(void*) = nullptr;
    Bool (*m_translate)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    void* m_pTestLib = nullptr;
    int (*m_fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*m_fakeButton)(Display*, unsigned int, Bool, unsigned long) = nullptr;
};

// ---- The program as a process -----------------------------------------------

std::string ProgramPath() { return testing::TestProgramFolder() + "/zelk-sitova"; }

// One run of the program with its own environment; its output goes to
// files. A run still going at the end is ended.
class ProgramRun {
public:
    ProgramRun(const std::vector<std::string>& args, const std::vector<std::string>& environment,
               const fs::path& outputFolder, const std::string& name, const std::string& program = ProgramPath())
        : m_stderrPath(outputFolder / (name + ".stderr")) {
        std::vector<std::string> env;
        for (char** p = environ; *p; ++p) {
            const std::string entry = *p;
            const std::string key = entry.substr(0, entry.find('='));
            bool bReplaced = false;
            for (const std::string& own : environment)
                bReplaced |= own.substr(0, own.find('=')) == key;
            if (!bReplaced) env.push_back(entry);
        }
        env.insert(env.end(), environment.begin(), environment.end());

        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argPointers;
        for (std::string& arg : argv) argPointers.push_back(arg.data());
        argPointers.push_back(nullptr);
        std::vector<char*> envPointers;
        for (std::string& entry : env) envPointers.push_back(entry.data());
        envPointers.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string outPath = (outputFolder / (name + ".stdout")).string();
        const std::string errPath = m_stderrPath.string();
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, argPointers.data(), envPointers.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun() { Stop(); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Started() const { return m_pid > 0; }

    // The exit code once the run ended within the time, else nothing.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit) {
        if (m_exitCode) return m_exitCode;
        const auto end = Clock::now() + limit;
        while (m_pid > 0) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                m_pid = -1;
                return m_exitCode;
            }
            if (Clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return m_exitCode;
    }

    bool IsRunning() { return m_pid > 0 && !WaitForExit(std::chrono::milliseconds(0)); }

    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        if (!WaitForExit(std::chrono::milliseconds(3000))) {
            ::kill(m_pid, SIGKILL);
            WaitForExit(std::chrono::milliseconds(3000));
        }
    }

    std::string Errors() const {
        std::ifstream in(m_stderrPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    fs::path m_stderrPath;
    pid_t m_pid = -1;
    std::optional<int> m_exitCode;
};

// Waits, without blocking the test's own windows, for the window of the
// run whose title holds the piece.
std::optional<XDisplay::Found> WaitForWindow(XDisplay& display, ProgramRun& run, const std::string& piece,
                                             std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end && run.IsRunning()) {
        if (auto found = display.FindWindow(run.Pid(), piece)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// A program root and a user data folder of their own for each test, and
// the environment that points the program at them.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(ProgramPath())) GTEST_SKIP() << "the program is not built: " << ProgramPath();
        ASSERT_TRUE(m_display.IsOpen()) << "no X display";
    }
    std::vector<std::string> Environment() const {
        return {"ZELK_SITOVA_HOME=" + (m_home.FsPath() / "root").string(),
                "XDG_DATA_HOME=" + (m_home.FsPath() / "xdg").string()};
    }
    fs::path Root() const { return m_home.FsPath() / "root"; }

    TempFolder m_home;
    XDisplay m_display;
};

// The caption of the program's messages.
const std::string kCoreCaption = WideToUtf8(kMessageCaption);
// The main window's title once it shows a document.
constexpr char kDocumentTitle[] = " - Zelk-Sitova";

// Waits for the main window to show its document, answering the core's
// messages on the way (the notice that the product data files are missing
// comes on every start with a fresh root).
std::optional<XDisplay::Found> WaitForMainWindow(XDisplay& display, ProgramRun& run, int* pAnswered = nullptr) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end && run.IsRunning()) {
        if (auto box = display.FindWindow(run.Pid(), kCoreCaption)) {
            display.Close(box->window);
            if (pAnswered) ++*pAnswered;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        if (auto found = display.FindWindow(run.Pid(), kDocumentTitle)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

constexpr char kMainTitle[] = "Zelk-Sitova";

TEST_F(ProgramTest, ASecondCopyOnTheSameRootShowsTheMessageAndEnds) {
    ProgramRun first({}, Environment(), m_home.FsPath(), "first");
    ASSERT_TRUE(first.Started());
    auto mainWindow = WaitForMainWindow(m_display, first);
    ASSERT_TRUE(mainWindow) << first.Errors();
    EXPECT_NE(mainWindow->title.find("無題"), std::string::npos) << mainWindow->title;
    EXPECT_TRUE(fs::exists(Root() / kInstanceLockName));

    const auto started = Clock::now();
    ProgramRun second({}, Environment(), m_home.FsPath(), "second");
    ASSERT_TRUE(second.Started());
    auto message = WaitForWindow(m_display, second, WideToUtf8(kMessageCaption));
    ASSERT_TRUE(message) << second.Errors();
    EXPECT_NE(second.Errors().find(WideToUtf8(kAlreadyRunningText)), std::string::npos) << second.Errors();
    EXPECT_FALSE(m_display.FindWindow(second.Pid(), kMainTitle)) << "the second copy opens no main window";

    m_display.Close(message->window);
    const auto code = second.WaitForExit(std::chrono::milliseconds(10000));
    ASSERT_TRUE(code) << "the second copy did not end";
    EXPECT_NE(*code, 0);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));

    // The first copy is untouched and still holds its lock.
    EXPECT_TRUE(first.IsRunning());
    EXPECT_TRUE(m_display.FindWindow(first.Pid(), kMainTitle));
    EXPECT_TRUE(fs::exists(Root() / kInstanceLockName));

    // A copy that was killed leaves its lock file behind; the next start
    // sees that nobody holds it.
    first.Stop();
    ProgramRun third({}, Environment(), m_home.FsPath(), "third");
    EXPECT_TRUE(WaitForMainWindow(m_display, third)) << third.Errors();
}

TEST_F(ProgramTest, StartsWithANewProjectStaysUpAndRegistersTheFileType) {
    ProgramRun run({}, Environment(), m_home.FsPath(), "plain");
    auto mainWindow = WaitForMainWindow(m_display, run);
    ASSERT_TRUE(mainWindow) << run.Errors();
    EXPECT_EQ(mainWindow->title, "無題 - Zelk-Sitova");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(run.IsRunning()) << run.Errors();

    // The root was filled and its temporary folder made; the recent list
    // lives there too once something is saved.
    EXPECT_TRUE(fs::is_regular_file(Root() / "sitova.ini"));
    EXPECT_TRUE(fs::is_directory(Root() / "temporary"));
    const fs::path entry = QDesktopRegistration::DesktopEntryPath(m_home.FsPath() / "xdg");
    ASSERT_TRUE(fs::is_regular_file(entry));
    EXPECT_NE(ReadBytes(FromFsPath(entry)).find(ProgramPath()), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(QDesktopRegistration::MimeDefinitionPath(m_home.FsPath() / "xdg")));

    // A picture of the running program, for whoever looks at the build.
    if (auto found = m_display.FindWindow(run.Pid(), kMainTitle)) {
        wxBitmap bitmap(found->width, found->height, 24);
        {
            wxScreenDC screen;
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, found->width, found->height, &screen, found->x, found->y);
        }
        const std::string png = testing::TestProgramFolder() + "/zelk-sitova-main-window.png";
        EXPECT_TRUE(bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    }
}

TEST_F(ProgramTest, AProjectNamedOnTheCommandLineOpensAndABadOneLeavesANewProject) {
    // A real project file, written in this process on a root of its own.
    fs::path projectFile = m_home.FsPath() / "名前 付き.kvq";
    {
        testing::ScopedRoot writerRoot;
        const std::u16string savedRoot = g_workspace.m_strRootFolder;
        std::u16string root;
        ASSERT_TRUE(PrepareProgramRoot(root));
        g_workspace.m_strRootFolder = root;
        g_workspace.NewProject(nullptr);
        const bool bSaved = g_workspace.SaveProjectFile(FromFsPath(projectFile));
        g_workspace.m_project.Reset();
        g_workspace.m_strRootFolder = savedRoot;
        ASSERT_TRUE(bSaved);
    }
    {
        ProgramRun run({projectFile.string()}, Environment(), m_home.FsPath(), "named");
        auto mainWindow = WaitForMainWindow(m_display, run);
        ASSERT_TRUE(mainWindow) << run.Errors();
        EXPECT_EQ(mainWindow->title, "名前 付き.kvq - Zelk-Sitova");
    }

    WriteBytes(m_home / u"bad.kvq", "this is no project");
    ProgramRun bad({(m_home.FsPath() / "bad.kvq").string()}, Environment(), m_home.FsPath(), "bad");
    // The open's message and the notice about the missing product data.
    int nAnswered = 0;
    auto mainWindow = WaitForMainWindow(m_display, bad, &nAnswered);
    ASSERT_TRUE(mainWindow) << bad.Errors();
    EXPECT_GE(nAnswered, 2);
    EXPECT_EQ(mainWindow->title, "無題 - Zelk-Sitova");
}

// ---- Services in this process -----------------------------------------------

// Answers a modal dialog as soon as it is up: tryAnswer is called on a
// timer until it reports that it answered. After the time limit every modal
// dialog is ended, so that a test fails instead of waiting for ever.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<bool()> tryAnswer, int limitMilliseconds = 5000)
        : m_tryAnswer(std::move(tryAnswer)), m_end(Clock::now() + std::chrono::milliseconds(limitMilliseconds)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        m_timer.Start(20);
    }
    bool Answered() const { return m_bAnswered; }

private:
    void Look();

    std::function<bool()> m_tryAnswer;
    Clock::time_point m_end;
    wxTimer m_timer;
    bool m_bAnswered = false;
};

// Acts on the first modal dialog of the type among the program's windows.
template <typename Dialog>
std::function<bool()> OnModal(std::function<void(Dialog&)> act) {
    return [act] {
        for (wxWindow* pWindow : wxTopLevelWindows) {
            auto* pDialog = dynamic_cast<Dialog*>(pWindow);
            if (pDialog && pDialog->IsModal()) {
                act(*pDialog);
                return true;
            }
        }
        return false;
    };
}

// The toolkit's file and folder choosers are the desktop's own dialogs,
// which the program's window list does not hold: they are answered as the
// desktop's dialog, with its cancel response.
bool CancelDesktopFileChooser() {
    using ListToplevels = void* (*)();
    using TypeName = const char* (*)(void*);
    using IsVisible = int (*)(void*);
    using Respond = void (*)(void*, int);
    using FreeList = void (*)(void*);
    static const auto listToplevels = reinterpret_cast<ListToplevels>(::dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
    static const auto typeName = reinterpret_cast<TypeName>(::dlsym(RTLD_DEFAULT, "g_type_name_from_instance"));
    static const auto isVisible = reinterpret_cast<IsVisible>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    static const auto respond = reinterpret_cast<Respond>(::dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    static const auto freeList = reinterpret_cast<FreeList>(::dlsym(RTLD_DEFAULT, "g_list_free"));
    if (!listToplevels || !typeName || !isVisible || !respond || !freeList) return false;
    struct GListNode {
        void* data;
        GListNode* next;
        GListNode* prev;
    };
    constexpr int kResponseCancel = -6;
    auto* pList = static_cast<GListNode*>(listToplevels());
    void* pChooser = nullptr;
    for (GListNode* pNode = pList; pNode && !pChooser; pNode = pNode->next) {
        if (std::strcmp(typeName(pNode->data), "GtkFileChooserDialog") == 0 && isVisible(pNode->data))
            pChooser = pNode->data;
    }
    freeList(pList);
    if (!pChooser) return false;
    respond(pChooser, kResponseCancel);
    return true;
}

void ModalAnswer::Look() {
    if (m_tryAnswer()) {
        m_timer.Stop();
        m_bAnswered = true;
        return;
    }
    if (Clock::now() >= m_end) {
        m_timer.Stop();
        for (wxWindow* pWindow : wxTopLevelWindows)
            if (auto* pDialog = dynamic_cast<wxDialog*>(pWindow); pDialog && pDialog->IsModal())
                pDialog->EndModal(wxID_CANCEL);
        CancelDesktopFileChooser();
    }
}

void ClickButton(wxDialog& dialog, int nId) {
    wxCommandEvent click(wxEVT_BUTTON, nId);
    click.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(click);
}

TEST(NotifierTest, ShowsTheCoresMessageAndGivesTheButtonPressed) {
    QWxNotifier notifier;
    struct Case {
        unsigned style;
        int nButton;
        int nExpected;
    };
    const Case cases[] = {
        {QMB_YESNOCANCEL | QMB_ICONQUESTION, wxID_NO, QID_NO},
        {QMB_YESNOCANCEL, wxID_YES, QID_YES},
        {QMB_YESNOCANCEL, wxID_CANCEL, QID_CANCEL},
        {QMB_OKCANCEL | QMB_ICONWARNING, wxID_OK, QID_OK},
        {QMB_OK | QMB_ICONERROR, wxID_OK, QID_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        wxString shownText;
        ModalAnswer answer(OnModal<wxGenericMessageDialog>([&](wxGenericMessageDialog& dialog) {
            shownText = dialog.GetMessage();
            ClickButton(dialog, c.nButton);
        }));
        const int nResult = notifier.ShowMessage(u"一行目\r\n二行目", u"確認", c.style);
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(nResult, c.nExpected);
        EXPECT_EQ(shownText, wxString::FromUTF8("一行目\n二行目"));
    }
}

// ---- Under a window manager -------------------------------------------------
// Stacking and placing are the window manager's: without one, a box that
// would hide behind the maximised main window looks fine. The test starts
// openbox in its display and stops it again.

class WindowManagerRun {
public:
    WindowManagerRun(XDisplay& display, const fs::path& outputFolder) : m_display(display) {
        const std::string openbox = FindProgramOnPath("openbox");
        if (openbox.empty()) return;
        m_pRun = std::make_unique<ProgramRun>(std::vector<std::string>{"--sm-disable"},
                                              std::vector<std::string>{}, outputFolder, "openbox", openbox);
    }
    bool Started() const { return m_pRun && m_pRun->Started(); }
    ~WindowManagerRun() {
        if (m_pRun) m_pRun->Stop();
        m_display.GiveFocusToThePointer();
        // The test's own windows are unmanaged again before the next test.
        PumpEvents(200);
    }

private:
    XDisplay& m_display;
    std::unique_ptr<ProgramRun> m_pRun;
};

// Where the OK button of the program's message box lies, measured from the
// bottom right corner of the box's client area: the same box shown in this
// process, with the same toolkit and fonts.
std::optional<wxPoint> OkButtonFromBottomRight() {
    QWxNotifier notifier;
    std::optional<wxPoint> offset;
    ModalAnswer answer(OnModal<wxGenericMessageDialog>([&](wxGenericMessageDialog& dialog) {
        if (wxWindow* pOk = dialog.FindWindow(wxID_OK)) {
            const wxRect button = pOk->GetScreenRect();
            const wxPoint corner = dialog.ClientToScreen(wxPoint(dialog.GetClientSize().x, dialog.GetClientSize().y));
            offset = corner - (button.GetPosition() + wxPoint(button.width / 2, button.height / 2));
        }
        ClickButton(dialog, wxID_OK);
    }));
    notifier.ShowMessage(u"ボタンの場所を測ります。", kMessageCaption, QMB_OK);
    return offset;
}

TEST_F(ProgramTest, UnderAWindowManagerTheStartMessageStandsAboveTheMaximisedWindowAndAClickClosesIt) {
    const std::optional<wxPoint> okOffset = OkButtonFromBottomRight();
    ASSERT_TRUE(okOffset);
    if (m_display.HasWindowManager()) GTEST_SKIP() << "the display already has a window manager";
    WindowManagerRun windowManager(m_display, m_home.FsPath());
    if (!windowManager.Started()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(PumpUntil([&] { return m_display.HasWindowManager(); }, 10000));

    // A fresh root: the product data files are missing, which start-up says.
    ProgramRun run({}, Environment(), m_home.FsPath(), "managed");
    auto box = WaitForWindow(m_display, run, kCoreCaption);
    ASSERT_TRUE(box) << run.Errors();
    auto mainWindow = m_display.FindWindow(run.Pid(), kMainTitle);
    ASSERT_TRUE(mainWindow);
    // The stacking settles once the window manager has placed the box.
    std::vector<Window> stacking;
    EXPECT_TRUE(PumpUntil([&] {
        stacking = m_display.Stacking();
        return !stacking.empty() && stacking.back() == box->window;
    }, 5000)) << "the message box is not the topmost window";
    const auto below = std::find(stacking.begin(), stacking.end(), mainWindow->window);
    EXPECT_NE(below, stacking.end()) << "the main window is managed";
    const std::vector<std::string> state = m_display.AtomNames(mainWindow->window, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT"), state.end());

    // Centred on the main window, which is laid out at its maximised size.
    box = m_display.FindWindow(run.Pid(), kCoreCaption);
    mainWindow = m_display.FindWindow(run.Pid(), kMainTitle);
    ASSERT_TRUE(box && mainWindow);
    EXPECT_NEAR(box->x + box->width / 2, mainWindow->x + mainWindow->width / 2, 40);
    EXPECT_NEAR(box->y + box->height / 2, mainWindow->y + mainWindow->height / 2, 40);

    const std::string artifacts = testing::TestProgramFolder() + "/artifacts";
    fs::create_directories(artifacts);
    PumpEvents(1500);  // the other process draws in its own time
    const wxImage screen = testing::ScreenImage(wxRect(wxPoint(0, 0), wxScreenDC().GetSize()));
    ASSERT_TRUE(screen.IsOk());
    EXPECT_TRUE(screen.SaveFile(wxString::FromUTF8(artifacts + "/start-message-over-main-window.png"), wxBITMAP_TYPE_PNG));

    // The user clicks OK: the box goes and the main window shows the new
    // project.
    ASSERT_TRUE(m_display.Click(box->x + box->width - okOffset->x, box->y + box->height - okOffset->y));
    EXPECT_TRUE(PumpUntil([&] { return !m_display.FindWindow(run.Pid(), kCoreCaption); }, 5000))
        << "the click did not close the box";
    auto shown = WaitForMainWindow(m_display, run);
    ASSERT_TRUE(shown) << run.Errors();
    EXPECT_EQ(shown->title, "無題 - Zelk-Sitova");
    // The maximised start lays out every control at its size or more.
    EXPECT_EQ(run.Errors().find("Gtk-CRITICAL"), std::string::npos) << run.Errors();
}

// The toolkit's own error messages come as the program's message box, with
// the program's caption.
TEST(NotifierTest, TheToolkitsLoggedErrorsShowAsTheProgramsMessageBox) {
    QWxLogBox logBox;
    wxLog* pPrevious = wxLog::SetActiveTarget(&logBox);
    wxString caption, text;
    ModalAnswer answer(OnModal<wxGenericMessageDialog>([&](wxGenericMessageDialog& dialog) {
        caption = dialog.GetTitle();
        text = dialog.GetMessage();
        ClickButton(dialog, wxID_OK);
    }));
    wxLogError("the toolkit failed");
    logBox.Flush();
    wxLog::SetActiveTarget(pPrevious);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(FromWx(caption), kMessageCaption);
    EXPECT_TRUE(text.Contains("the toolkit failed")) << text.utf8_str().data();
}

TEST(NotifierTest, AnotherThreadGetsTheFirstButtonWithoutAWindow) {
    QWxNotifier notifier;
    int nAnswer = 0;
    std::thread worker([&] { nAnswer = notifier.ShowMessage(u"裏から", u"", QMB_YESNO); });
    worker.join();
    EXPECT_EQ(nAnswer, QID_YES);
}

TEST(AboutBoxTest, ShowsTheProgramsNameAndVersion) {
    CAboutDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), wxString::FromUTF8("バージョン情報 Zelk-Sitova"));
    bool bFound = false;
    for (wxWindow* pChild : dialog.GetChildren())
        if (auto* pText = dynamic_cast<wxStaticText*>(pChild)) {
            bFound |= pText->GetLabel() == "Zelk-Sitova Version 1.03";
        }
    EXPECT_TRUE(bFound);
    // It keeps the size its texts need: no resize border, no maximise box,
    // and wider than its caption.
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(dialog.HasFlag(wxMAXIMIZE_BOX));
    EXPECT_EQ(dialog.GetMinSize(), dialog.GetMaxSize());
    EXPECT_GT(dialog.GetClientSize().x, dialog.GetTextExtent(dialog.GetTitle()).x);
    for (wxWindow* pChild : dialog.GetChildren())
        EXPECT_GE(pChild->GetSize().x, pChild->GetBestSize().x) << pChild->GetLabel().utf8_str().data();
    ModalAnswer answer(OnModal<CAboutDlg>([](CAboutDlg& shown) { ClickButton(shown, wxID_OK); }));
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
}

TEST(ShellServicesTest, OnlyWebAddressesGoToTheBrowser) {
    for (const char16_t* url : {u"", u"file:///etc/passwd", u"javascript:alert(1)", u"ftp://example.com/",
                                u"/usr/bin/xterm", u"mailto:a@example.com", u"http//example.com",
                                u"https://example.com/\nsecond", u" https://example.com/"}) {
        SCOPED_TRACE(WideToUtf8(url));
        EXPECT_FALSE(OpenWebAddress(url));
    }
}

// A desktop without any browser: the user is told in the program's words
// which address failed, not in the toolkit's English with an error number.
TEST(ShellServicesTest, AnAddressTheDesktopCannotOpenIsNamedInTheProgramsMessage) {
    TempFolder empty;
    bool bOpened = true;
    RecordingNotifier notifier;
    {
        const std::string nowhere = empty.FsPath().string();
        testing::ScopedEnv path("PATH", nowhere), browser("BROWSER", std::nullopt);
        testing::ScopedEnv dataDirs("XDG_DATA_DIRS", nowhere), dataHome("XDG_DATA_HOME", nowhere);
        testing::ScopedEnv configDirs("XDG_CONFIG_DIRS", nowhere), configHome("XDG_CONFIG_HOME", nowhere);
        bOpened = OpenWebAddress(u"https://example.com/新着?id=7");
    }
    EXPECT_FALSE(bOpened);
    ASSERT_EQ(notifier.Messages().size(), 1u);
    EXPECT_EQ(notifier.Messages()[0].text, Format(kWebAddressNotOpened, u"https://example.com/新着?id=7"));
    EXPECT_EQ(notifier.Messages()[0].caption, kMessageCaption);
}

TEST(ShellServicesTest, ToolsGetTheirArgumentsAsTheyAreWithoutAShell) {
    TempFolder folder;
    const std::string touch = FindProgramOnPath("touch");
    ASSERT_FALSE(touch.empty());
    // Every character a shell would act on stays part of the one name.
    const fs::path target = folder.FsPath() / "a; touch b $(echo c) `d` > e";
    ASSERT_TRUE(StartTool(u"touch", {Utf8ToWide(target.string())}));
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(target); }, 5000));
    PumpEvents(100);
    int nEntries = 0;
    for (const auto& entry : fs::directory_iterator(folder.FsPath())) {
        (void)entry;
        ++nEntries;
    }
    EXPECT_EQ(nEntries, 1);

    // A tool given by its path in the program's "\" form.
    const fs::path second = folder.FsPath() / "second";
    EXPECT_TRUE(StartTool(FromFsPath(touch), {Utf8ToWide(second.string())}));
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(second); }, 5000));

    EXPECT_FALSE(StartTool(u"", {}));
    EXPECT_FALSE(StartTool(u"no-such-tool-zelk", {}));
    EXPECT_FALSE(StartTool(folder / u"missing-tool", {}));
    EXPECT_FALSE(StartTool(folder.Path(), {})) << "a folder is no program";
}

class SelectedPaths : public QPathSelectionSource {
public:
    std::vector<std::u16string> m_paths;
    std::vector<std::u16string> GetSelectedPaths() const override { return m_paths; }
};

TEST(ShellServicesTest, TheFolderViewsSelectionAndTheFolderPicker) {
    QWxShellServices services;
    SetShellServices(&services);
    TempFolder folder;
    WriteBytes(folder / u"file.txt", "x");
    ASSERT_TRUE(fs::create_directory(folder.FsPath() / "sub"));
    SelectedPaths view;
    view.m_paths = {folder / u"file.txt", folder / u"sub", folder / u"gone.txt"};
    std::vector<std::u16string> files;
    EXPECT_TRUE(GetShellViewSelection(&view, files));
    EXPECT_EQ(files, std::vector<std::u16string>{folder / u"file.txt"});
    EXPECT_TRUE(services.GetSelectedPaths(nullptr).empty());

    ModalAnswer answer(CancelDesktopFileChooser);
    EXPECT_TRUE(BrowseForFolder(nullptr, folder.Path(), u"フォルダの選択", BIF_RETURNONLYFSDIRS).empty());
    EXPECT_TRUE(answer.Answered());

    if (FindProgramOnPath("xdg-open").empty()) {
        EXPECT_FALSE(OpenFolderInFileManager(folder.Path()));
    }
    EXPECT_FALSE(OpenFolderInFileManager(folder / u"no-such-folder"));
    SetShellServices(nullptr);
}

TEST(DesktopRegistrationTest, TheEntryQuotesTheProgramPath) {
    const std::string entry =
        QDesktopRegistration::MakeDesktopEntry("/opt/my apps/zelk \"sitova\" $HOME `x` 100%\\", "/opt/icon.png");
    EXPECT_NE(entry.find("\nExec=\"/opt/my apps/zelk \\\\\"sitova\\\\\" \\\\$HOME \\\\`x\\\\` 100%%\\\\\\\\\" %f\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-zelk-sitova-project;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=/opt/icon.png\n"), std::string::npos);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // A path that cannot be written into an entry makes none.
    EXPECT_TRUE(QDesktopRegistration::MakeDesktopEntry("/opt/a\nExec=evil", "").empty());
    EXPECT_TRUE(QDesktopRegistration::MakeDesktopEntry("/opt/\xFF\xFE", "").empty());
    EXPECT_NE(QDesktopRegistration::MakeMimeDefinition().find("<glob pattern=\"*.kvq\"/>"), std::string::npos);
}

TEST(DesktopRegistrationTest, RegistersOnceAndRenewsTheCaches) {
    TempFolder data;
    const fs::path home = data.FsPath() / "share";
    ASSERT_TRUE(QDesktopRegistration::Register("/usr/bin/zelk-sitova", "", home));
    const fs::path entry = QDesktopRegistration::DesktopEntryPath(home);
    const fs::path mime = QDesktopRegistration::MimeDefinitionPath(home);
    ASSERT_TRUE(fs::is_regular_file(entry));
    ASSERT_TRUE(fs::is_regular_file(mime));
    EXPECT_EQ(entry, home / "applications" / "zelk-sitova.desktop");
    EXPECT_EQ(mime, home / "mime" / "packages" / "zelk-sitova.xml");

    if (!FindProgramOnPath("update-mime-database").empty()) {
        // The desktop's own database then knows the extension.
        const fs::path globs = home / "mime" / "globs2";
        EXPECT_TRUE(PumpUntil([&] { return ReadBytes(FromFsPath(globs)).find("*.kvq") != std::string::npos; },
                              10000));
    }

    // Unchanged files are not written again.
    const auto before = fs::last_write_time(entry);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(QDesktopRegistration::Register("/usr/bin/zelk-sitova", "", home));
    EXPECT_EQ(fs::last_write_time(entry), before);
    // A program that moved is registered where it is now.
    ASSERT_TRUE(QDesktopRegistration::Register("/opt/zelk-sitova", "", home));
    EXPECT_NE(ReadBytes(FromFsPath(entry)).find("Exec=\"/opt/zelk-sitova\" %f"), std::string::npos);

    EXPECT_FALSE(QDesktopRegistration::Register("/usr/bin/zelk-sitova", "", fs::path()));
    PumpEvents(50);
}

}  // namespace
}  // namespace zelk
