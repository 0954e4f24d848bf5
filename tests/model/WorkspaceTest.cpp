// The workspace itself: its construction, the data-folder paths, the
// progress window protocol and the sorted identifier set.

#include "model/QWorkspace.h"

#include "model/QGenreNode.h"
#include "model/QSortedIdSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zelk;

namespace {

// ---- Progress windows standing in for the frame's ----------------------

struct WindowLog {
    int nOpened = 0;
    int nPumps = 0;
    int nClosed = 0;
    // Set by the window's destructor. The log must therefore outlive the window, which holds
    // because the factory owns the log.
    bool bDestroyed = false;
    // One entry per TakeChanges call that returned true, so the size counts the updates shown, not
    // the pumps.
    std::vector<QProgressView> views;
};

// Applies the state whenever it is pumped, as the frame's window on the
// user-interface thread does.
class PumpedWindow : public QProgressWindow {
public:
    explicit PumpedWindow(WindowLog& log) : m_log(log) {}
    ~PumpedWindow() override { m_log.bDestroyed = true; }
    // Keeps only the address of the state, so the state must outlive the window. Nothing is taken
    // from it before the first Pump.
    bool Open(QProgressState& state) override {
        ++m_log.nOpened;
        m_pState = &state;
        return true;
    }
    void Pump() override {
        ++m_log.nPumps;
        QProgressView view;
        // TakeChanges returns false when there is nothing new. An idle pump then adds no entry,
        // and the tests can check exact view counts.
        if (m_pState->TakeChanges(view)) m_log.views.push_back(view);
    }
    void Close() override { ++m_log.nClosed; }

private:
    WindowLog& m_log;
    // Null until Open. Pump uses it without a check, so Open has to come first.
    QProgressState* m_pState = nullptr;
};

// Applies the state on a thread of its own, every millisecond, and never
// when pumped.
class ThreadedWindow : public QProgressWindow {
public:
    explicit ThreadedWindow(WindowLog& log) : m_log(log) {}
    // A std::thread destroyed while still joinable ends the program, so the thread is stopped here
    // even if Close was never called.
    ~ThreadedWindow() override {
        Stop();
        m_log.bDestroyed = true;
    }
    bool Open(QProgressState& state) override {
        ++m_log.nOpened;
        // The thread uses this window and the state by reference. Both must stay alive until Stop
        // has joined it.
        m_thread = std::thread([this, &state] {
            while (!m_bStop.load()) {
                QProgressView view;
                if (state.TakeChanges(view)) {
                    // Guards m_views only. TakeChanges is called before the lock is taken, so
                    // nothing waits on the state while holding it.
                    std::lock_guard<std::mutex> lock(m_viewLock);
                    m_views.push_back(view);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        return true;
    }
    void Pump() override {}
    void Close() override {
        ++m_log.nClosed;
        // Stop comes before the copy: once the thread is joined nobody else writes m_views, so it
        // can be read without the lock.
        Stop();
        m_log.views = m_views;
    }

private:
    void Stop() {
        // The flag must be set before the join, or the join would wait for a loop that never ends.
        // The joinable test lets Close and the destructor both call Stop.
        m_bStop.store(true);
        if (m_thread.joinable()) m_thread.join();
    }
    WindowLog& m_log;
    // Empty until Open assigns the running thread. By then the members declared below, which the
    // thread uses, have been constructed.
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::mutex m_viewLock;
    std::vector<QProgressView> m_views;
};

// Never shows its caption.
class DeadWindow : public QProgressWindow {
public:
    explicit DeadWindow(WindowLog& log) : m_log(log) {}
    ~DeadWindow() override { m_log.bDestroyed = true; }
    // The comma counts the call and then yields true, so opening succeeds although no change is
    // ever taken from the state.
    bool Open(QProgressState&) override { return ++m_log.nOpened, true; }
    void Pump() override { ++m_log.nPumps; }
    void Close() override { ++m_log.nClosed; }

private:
    WindowLog& m_log;
};

// Cannot be made on screen.
class RefusingWindow : public QProgressWindow {
public:
    explicit RefusingWindow(WindowLog& log) : m_log(log) {}
    ~RefusingWindow() override { m_log.bDestroyed = true; }
    // Counts the attempt and reports failure, which lets a test tell a refused window from one
    // that was never asked for.
    bool Open(QProgressState&) override { return ++m_log.nOpened, false; }
    void Pump() override {}
    void Close() override { ++m_log.nClosed; }

private:
    WindowLog& m_log;
};

template <typename Window>
class Factory : public QProgressWindowFactory {
public:
    std::unique_ptr<QProgressWindow> CreateProgressWindow() override {
        // Each log has its own heap allocation, so references to it stay valid when the vector
        // grows and after the window is gone.
        m_logs.emplace_back(std::make_unique<WindowLog>());
        return std::make_unique<Window>(*m_logs.back());
    }
    // Needs at least one window made before, since back() on an empty vector is undefined.
    WindowLog& Last() { return *m_logs.back(); }
    std::vector<std::unique_ptr<WindowLog>> m_logs;
};

// Compares the plain fields without any lock, so call it only when no window thread is running on
// the state.
void ExpectClosedState(const QProgressState& state) {
    EXPECT_FALSE(state.IsWindowOpen());
    EXPECT_EQ(state.m_nState.load(), 0);
    EXPECT_EQ(state.m_nPosition, 0);
    EXPECT_EQ(state.m_nRange, 0);
    EXPECT_EQ(state.m_strTitle, u"");
    EXPECT_EQ(state.m_strText, u"");
}

std::unique_ptr<QDataSource> SourceWith(std::u16string base, std::u16string user) {
    auto p = std::make_unique<QDataSource>();
    p->m_db.m_strBaseFolder = std::move(base);
    p->m_db.m_strUserFile = std::move(user);
    return p;
}

}  // namespace

TEST(Workspace, StartsEmptyWithTheGenreRootTop) {
    QWorkspace workspace;
    EXPECT_EQ(workspace.GetRootFolder(), u"");
    ASSERT_NE(workspace.m_pGenreRoot, nullptr);
    EXPECT_EQ(workspace.m_pGenreRoot->GetName(), u"TOP");
    EXPECT_EQ(workspace.m_pGenreRoot->GetParent(), nullptr);
    EXPECT_EQ(workspace.m_pGenreRoot->GetChildCount(), 0);
    EXPECT_EQ(workspace.m_pDocument, nullptr);
    EXPECT_EQ(workspace.m_pProjectTree, nullptr);
    EXPECT_EQ(workspace.m_pTreeImages, nullptr);
    EXPECT_FALSE(workspace.m_bMainWindowSaved);
    EXPECT_EQ(workspace.m_dataSources.GetSize(), 0);
    EXPECT_EQ(workspace.m_project.m_sites.GetCount(), 0);
    EXPECT_FALSE(workspace.m_progress.IsWindowOpen());
}

TEST(Workspace, FolderNames) {
    EXPECT_EQ(TemporaryFolderName(), u"temporary");
    EXPECT_EQ(DataFolderName(), u"data");
    EXPECT_EQ(OtherFolderName(), u"other");
    EXPECT_EQ(DataSourceFolderName(), u"data_source");
}

TEST(Workspace, DataFolderPathsHalveDoubledSeparators) {
    QWorkspace workspace;
    workspace.m_strRootFolder = u"C:\\app\\";
    workspace.m_dataSources.Append(SourceWith(u"items", u"user.mdb"));
    workspace.m_dataSources.Append(SourceWith(u"\\items\\", u"user.mdb"));
    workspace.m_dataSources.Append(SourceWith(u"a\\\\\\\\b", u"u.mdb"));  // four separators inside

    // userData is the path of the user file below the data folder. userTemplate is expected to
    // depend on the user file only, so sources 0 and 1 share one value.
    struct Case {
        int nIndex;
        std::u16string dataFolder, userData, userTemplate;
    };
    // The literals double each backslash. In case 1 the base folder brings its own separators, so
    // joining gives "data\\items\" in real characters, and halving leaves "data\items\". In case 2
    // the four separators become two in the data folder, and one in the user data path, as a
    // second halving of that result gives. Indexes -1 and 3 lie outside the three sources and give
    // empty strings.
    const Case cases[] = {
        {0, u"C:\\app\\data\\items", u"C:\\app\\data\\items\\user.mdb", u"C:\\app\\other\\data_source\\user.mdb"},
        {1, u"C:\\app\\data\\items\\", u"C:\\app\\data\\items\\user.mdb", u"C:\\app\\other\\data_source\\user.mdb"},
        // One pass from the left: four become two.
        {2, u"C:\\app\\data\\a\\\\b", u"C:\\app\\data\\a\\b\\u.mdb", u"C:\\app\\other\\data_source\\u.mdb"},
        {-1, u"", u"", u""},
        {3, u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nIndex);
        EXPECT_EQ(workspace.GetDataFolder(c.nIndex), c.dataFolder);
        EXPECT_EQ(workspace.GetUserDataPath(c.nIndex), c.userData);
        EXPECT_EQ(workspace.GetUserDataTemplatePath(c.nIndex), c.userTemplate);
    }
}

TEST(Workspace, ProgressWindowOpensShowsAndCloses) {
    QWorkspace workspace;
    Factory<PumpedWindow> factory;
    // The factory is a local declared after the workspace, so it is destroyed first, together with
    // its logs. The window has to be ended before that, because its destructor writes to its log.
    workspace.SetProgressWindowFactory(&factory);
    QProgressState& state = workspace.m_progress;

    ASSERT_TRUE(workspace.BeginProgress(u"Zelk-Sitova ファイル読み込み", 100));
    WindowLog& log = factory.Last();
    EXPECT_EQ(log.nOpened, 1);
    // BeginProgress returned only once the caption and the range were shown.
    ASSERT_EQ(log.views.size(), 1u);
    EXPECT_TRUE(log.views[0].bCaption);
    EXPECT_EQ(log.views[0].strTitle, u"Zelk-Sitova ファイル読み込み");
    EXPECT_EQ(log.views[0].nRange, 100);
    // Taking the caption moved the state on to QPS_SHOWN.
    EXPECT_EQ(state.m_nState.load(), QPS_SHOWN);
    EXPECT_TRUE(state.IsWindowOpen());

    // A producer's values reach the window through the pump.
    state.Update(std::u16string_view(u"テンプレート読み込み中"), 30);
    // Update only marks the state as changed. The window sees the values at the next Pump, which
    // adds the second view.
    EXPECT_EQ(state.m_nState.load(), QPS_CHANGED);
    state.Pump();
    ASSERT_EQ(log.views.size(), 2u);
    EXPECT_TRUE(log.views[1].bValues);
    EXPECT_EQ(log.views[1].strText, u"テンプレート読み込み中");
    EXPECT_EQ(log.views[1].nPosition, 30);
    EXPECT_EQ(log.views[1].nRange, 100);

    // A second window is refused and nothing changes.
    state.SetText(u"途中");
    EXPECT_FALSE(workspace.BeginProgress(u"other", 5));
    // Still one log: the refused call did not even ask the factory for a window.
    EXPECT_EQ(factory.m_logs.size(), 1u);
    EXPECT_EQ(state.m_strTitle, u"Zelk-Sitova ファイル読み込み");
    EXPECT_EQ(state.m_strText, u"途中");
    // SetText replaced the text alone, so the position from the earlier Update is still 30.
    EXPECT_EQ(state.m_nPosition, 30);
    EXPECT_EQ(state.m_nRange, 100);

    EXPECT_TRUE(workspace.EndProgress());
    EXPECT_EQ(log.nClosed, 1);
    // The log can still be read here because the factory owns it, not the window.
    EXPECT_TRUE(log.bDestroyed);
    ExpectClosedState(state);
    // With no window open there is nothing to end, and the call says so by returning false.
    EXPECT_FALSE(workspace.EndProgress());
}

TEST(Workspace, ProgressWindowWithoutTitleShowsAnEmptyCaption) {
    QWorkspace workspace;
    Factory<PumpedWindow> factory;
    workspace.SetProgressWindowFactory(&factory);
    // A null title is accepted and shown as an empty string.
    ASSERT_TRUE(workspace.BeginProgress(nullptr, 7));
    ASSERT_FALSE(factory.Last().views.empty());
    EXPECT_EQ(factory.Last().views[0].strTitle, u"");
    EXPECT_TRUE(workspace.EndProgress());
}

TEST(Workspace, ProgressWindowOnItsOwnThread) {
    QWorkspace workspace;
    Factory<ThreadedWindow> factory;
    workspace.SetProgressWindowFactory(&factory);
    QProgressState& state = workspace.m_progress;

    ASSERT_TRUE(workspace.BeginProgress(u"データベース設定中。。。", 5000));
    // BeginProgress waits for the caption to be taken, here by the window's thread, so the state
    // has already left QPS_OPENED.
    EXPECT_NE(state.m_nState.load(), QPS_OPENED);
    // Sends positions 0, 1000, 2000, 3000 and 4000. The thread may skip some between two looks, so
    // only the last one is certain to be shown.
    for (int i = 0; i < 5000; i += 1000) state.Update(std::u16string_view(u"データを登録しています。"), i);
    // Wait for the last values to be shown.
    for (int n = 0; n < 2000 && state.m_nState.load() != QPS_SHOWN; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Ending the window joins its thread and copies the views to the log, which is empty until
    // then.
    EXPECT_TRUE(workspace.EndProgress());

    const WindowLog& log = factory.Last();
    // At least the caption and the final values. The exact number depends on the timing of the two
    // threads.
    ASSERT_GE(log.views.size(), 2u);
    EXPECT_TRUE(log.views.front().bCaption);
    EXPECT_EQ(log.views.front().strTitle, u"データベース設定中。。。");
    EXPECT_EQ(log.views.back().nPosition, 4000);
    EXPECT_EQ(log.views.back().strText, u"データを登録しています。");
    ExpectClosedState(state);
}

TEST(Workspace, ProgressWindowThatCannotBeShownLeavesNoneOpen) {
    QWorkspace workspace;
    // No factory: nothing to open.
    EXPECT_FALSE(workspace.BeginProgress(u"t", 1));
    ExpectClosedState(workspace.m_progress);

    Factory<RefusingWindow> refusing;
    workspace.SetProgressWindowFactory(&refusing);
    EXPECT_FALSE(workspace.BeginProgress(u"t", 1));
    EXPECT_TRUE(refusing.Last().bDestroyed);
    EXPECT_EQ(refusing.Last().nClosed, 0);  // it never opened
    ExpectClosedState(workspace.m_progress);

    // A window that never shows its caption is given up after a while.
    Factory<DeadWindow> dead;
    workspace.SetProgressWindowFactory(&dead);
    // The steady clock is not moved by changes to the system time, so the measured wait is
    // reliable.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(workspace.BeginProgress(u"t", 1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // More than one pump shows that BeginProgress kept trying before it gave up.
    EXPECT_GT(dead.Last().nPumps, 1);
    // Unlike the refusing window, this one did open, so it has to be closed before it is
    // destroyed.
    EXPECT_EQ(dead.Last().nClosed, 1);
    EXPECT_TRUE(dead.Last().bDestroyed);
    ExpectClosedState(workspace.m_progress);

    // The next window opens as usual.
    Factory<PumpedWindow> good;
    workspace.SetProgressWindowFactory(&good);
    EXPECT_TRUE(workspace.BeginProgress(u"t", 1));
    EXPECT_TRUE(workspace.EndProgress());
}

TEST(Workspace, DestroyingTheWorkspaceDeletesTheProject) {
    auto workspace = std::make_unique<QWorkspace>();
    workspace->m_project.InitNew();
    auto pSite = std::make_unique<QSite>();
    // Keeps the address for the parent check, as pSite is empty after the move.
    QSite* pRaw = pSite.get();
    ASSERT_EQ(workspace->m_project.AddSite(std::move(pSite)), 1);
    EXPECT_EQ(pRaw->m_pParent, &workspace->m_project);
    // The project is a member of the workspace and is destroyed with it, so pRaw must not be used
    // from here on.
    workspace.reset();
}

// ---- QSortedIdSet --------------------------------------------------------

TEST(SortedIdSet, InsertFindAndContains) {
    QSortedIdSet set;
    // Starts at 99 so that the 0 expected below must have been written by Find, even though
    // nothing was found.
    int nIndex = 99;
    EXPECT_FALSE(set.Find(4, &nIndex));
    EXPECT_EQ(nIndex, 0);

    EXPECT_EQ(set.Insert(5), -1);
    EXPECT_EQ(set.Insert(3), -1);
    EXPECT_EQ(set.Insert(9), -1);
    // A duplicate returns the index of the existing entry instead of -1 and leaves the set as it
    // was.
    EXPECT_EQ(set.Insert(3), 0);
    EXPECT_EQ(set.GetIds(), (std::vector<std::uint32_t>{3, 5, 9}));

    struct Case {
        std::uint32_t id;
        bool bFound;
        int nIndex;
    };
    // For a missing identifier the index is where it would be inserted: with 3, 5, 9 stored, 4
    // gives 1 and 10 gives 3, one past the last entry.
    for (const Case& c : {Case{4, false, 1}, Case{10, false, 3}, Case{1, false, 0}, Case{3, true, 0},
                          Case{5, true, 1}, Case{9, true, 2}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(set.Find(c.id, &nIndex), c.bFound);
        EXPECT_EQ(nIndex, c.nIndex);
        EXPECT_EQ(set.Contains(c.id), c.bFound);
    }
}

TEST(SortedIdSet, AgreesWithAnOrderedSetOverTheWholeUnsignedRange) {
    // Values above 2^31 would sort first under a signed comparison.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::uint32_t> any(0, std::numeric_limits<std::uint32_t>::max());
    // The narrow range forces duplicates: 1334 of the 4000 inserts draw from only 201 values.
    std::uniform_int_distribution<std::uint32_t> small(0, 200);
    QSortedIdSet set;
    std::set<std::uint32_t> reference;
    for (int i = 0; i < 4000; ++i) {
        std::uint32_t id = (i % 3 == 0) ? small(random) : any(random);
        // Puts both ends of the unsigned range into the set whatever the generator yields.
        if (i == 7) id = 0;
        if (i == 8) id = std::numeric_limits<std::uint32_t>::max();
        const bool bNew = reference.insert(id).second;
        const int nResult = set.Insert(id);
        if (bNew) {
            ASSERT_EQ(nResult, -1) << id;
        } else {
            // The reference already held this identifier, so its insert changed nothing and the
            // distance is the index in the sorted order.
            ASSERT_EQ(nResult, static_cast<int>(std::distance(reference.begin(), reference.find(id)))) << id;
        }
    }
    EXPECT_EQ(set.GetIds(), std::vector<std::uint32_t>(reference.begin(), reference.end()));
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t id = (i % 2) ? small(random) : any(random);
        int nIndex = -1;
        const bool bFound = set.Find(id, &nIndex);
        EXPECT_EQ(bFound, reference.count(id) == 1);
        // lower_bound covers both outcomes: the entry itself if present, otherwise the insertion
        // point, which equals the size when every entry is smaller.
        EXPECT_EQ(nIndex, static_cast<int>(std::distance(reference.begin(), reference.lower_bound(id))));
    }
}
