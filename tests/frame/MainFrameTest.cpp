// The main window: the arithmetic of its panes (no window needed), then the
// real frame under the virtual display with its splitters, menus,
// accelerators and commands, and a screenshot of it.

#include "frame/CMainFrame.h"
#include "frame/CTvix2View.h"
#include "frame/QBrowserView.h"
#include "frame/QContentView.h"
#include "frame/QPaneLayout.h"
#include "frame/QPropertyView.h"
#include "frame/WxText.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/UriText.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "tests/productdata/ProductDbFixtures.h"
#include "tests/frame/UiTest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zelk {

// Rectangles in failure messages.
void PrintTo(const QPaneRect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

using testing::PumpEvents;
using testing::PumpUntil;

// ---- Pane arithmetic ---------------------------------------------------------

TEST(PaneLayout, FitSashPositionKeepsTheIdealWhileThereIsRoom) {
    // The expected value is the sash's distance from the window's edge, so a leading border counts
    // into it.
    struct Case {
        int ideal, length, minimum, sash, border, expected;
    };
    const Case cases[] = {
        {370, 1200, 50, 5, 0, 370},  // plenty of room
        {370, 425, 50, 5, 0, 370},   // exactly the ideal, the sash and the second's minimum
        {370, 424, 50, 5, 0, 369},   // one short: the second pane keeps its minimum
        {370, 300, 50, 5, 0, 245},
        {370, 105, 50, 5, 0, 50},    // both panes at their minimum
        {370, 80, 50, 5, 0, 50},     // too short for both: the first keeps its minimum
        {10, 800, 50, 5, 0, 50},     // an ideal below the minimum
        {520, 800, 50, 8, 2, 520},   // with a border around the panes
        {520, 400, 50, 8, 2, 340},
        {20, 400, 50, 8, 2, 52},
    };
    // The upper limit is length - border - sash - minimum: 424 - 0 - 5 - 50 = 369, and with a
    // border 400 - 2 - 8 - 50 = 340. The lower limit is border + minimum, 2 + 50 = 52 in the last
    // case, and it wins when the two conflict: at length 80 the upper limit would be 25, yet the
    // result is 50.
    for (const Case& c : cases) {
        EXPECT_EQ(FitSashPosition(c.ideal, c.length, c.minimum, QSplitterMetrics{c.sash, c.border}), c.expected)
            << "ideal " << c.ideal << " length " << c.length << " sash " << c.sash << " border " << c.border;
    }
}

TEST(PaneLayout, SplitPanesLeavesTheSashBetweenThePanes) {
    QPaneRect first, second;
    // True puts the panes side by side. The second starts after the sash at 370 + 5 = 375 and
    // takes the remaining 1000 - 375 = 625.
    SplitPanes(1000, 600, true, 370, QSplitterMetrics{5, 0}, first, second);
    EXPECT_EQ(first, (QPaneRect{0, 0, 370, 600}));
    EXPECT_EQ(second, (QPaneRect{375, 0, 625, 600}));

    // False stacks the panes. The sash position includes the border, so the first pane is 520 - 2
    // = 518 high; the second starts at 520 + 8 = 528 and ends at the lower border, 800 - 2 - 528 =
    // 270 high. Both lose a border on each side: 400 - 4 = 396.
    SplitPanes(400, 800, false, 520, QSplitterMetrics{8, 2}, first, second);
    EXPECT_EQ(first, (QPaneRect{2, 2, 396, 518}));
    EXPECT_EQ(second, (QPaneRect{2, 528, 396, 270}));
    EXPECT_EQ(second.y + second.height, 800 - 2);
}

TEST(PaneLayout, FourPanesOfTheMainWindow) {
    // A default request carries the ideal sizes of 370 for the left column and 520 for the upper
    // panes. The rest follows: 1200 - 375 = 825 wide and 900 - 525 = 375 high.
    const QPaneLayout layout = ComputePaneLayout(1200, 900, QPaneLayoutRequest{}, QSplitterMetrics{5, 0});
    EXPECT_EQ(layout.nOuterSash, 370);
    EXPECT_EQ(layout.project, (QPaneRect{0, 0, 370, 520}));
    EXPECT_EQ(layout.property, (QPaneRect{0, 525, 370, 375}));
    EXPECT_EQ(layout.browser, (QPaneRect{375, 0, 825, 520}));
    EXPECT_EQ(layout.content, (QPaneRect{375, 525, 825, 375}));

    // A small window squeezes the right column and the lower panes first.
    const QPaneLayout small = ComputePaneLayout(300, 200, QPaneLayoutRequest{}, QSplitterMetrics{5, 0});
    // Both directions hit the upper limit of the sash: 300 - 5 - 50 = 245 across and 200 - 5 - 50
    // = 145 down, which leaves the second panes exactly their minimum of 50.
    EXPECT_EQ(small.project, (QPaneRect{0, 0, 245, 145}));
    EXPECT_EQ(small.property, (QPaneRect{0, 150, 245, 50}));
    EXPECT_EQ(small.browser, (QPaneRect{250, 0, 50, 145}));
    EXPECT_EQ(small.content, (QPaneRect{250, 150, 50, 50}));
}

// ---- The window ----------------------------------------------------------------

QPaneRect RectIn(wxWindow* pWindow, wxWindow* pReference) {
    // The way through screen coordinates makes the result independent of the parent: the panes sit
    // inside the inner splitters, while the layout counts from the outer one.
    const wxPoint origin = pReference->ScreenToClient(pWindow->GetScreenPosition());
    const wxSize size = pWindow->GetSize();
    return QPaneRect{origin.x, origin.y, size.x, size.y};
}

// Gives each test a fresh, visible frame with a client area of 1200 x 900, the size from which the
// sash positions 370 and 520 in the tests follow.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pFrame = new CMainFrame;
        m_pFrame->Restore();
        m_pFrame->SetClientSize(1200, 900);
        m_pFrame->Show();
        // Showing a window is asynchronous, so the tests begin only once it is on the screen; the
        // extra 100 ms let pending size events reach the splitters.
        ASSERT_TRUE(PumpUntil([this] { return m_pFrame->IsShownOnScreen(); }));
        PumpEvents(100);
    }
    void TearDown() override {
        // A top-level window is not deleted at once by Destroy but when the event loop is next
        // idle. Pumping events lets that happen before the next test makes its own frame.
        m_pFrame->Destroy();
        PumpEvents(20);
    }

    // Waits until the panes stand where the layout puts them for the current
    // client size; true when they do.
    bool PanesFollowTheLayout(QPaneLayout& expected) {
        // Polled because a resize reaches the nested splitters through later events. The expected
        // layout is worked out anew on each try from the client size at that moment, and after a
        // timeout the caller still holds the last one.
        return PumpUntil([&] {
            const wxSize client = m_pFrame->m_pSplitter->GetClientSize();
            expected = ComputePaneLayout(client.x, client.y, CMainFrame::GetLayoutRequest(),
                                         m_pFrame->m_pSplitter->GetMetrics());
            wxWindow* pRoot = m_pFrame->m_pSplitter;
            return RectIn(m_pFrame->GetProjectView(), pRoot) == expected.project &&
                   RectIn(m_pFrame->GetPropertyView(), pRoot) == expected.property &&
                   RectIn(m_pFrame->GetBrowserView(), pRoot) == expected.browser &&
                   RectIn(m_pFrame->GetContentView(), pRoot) == expected.content;
        }, 3000);
    }

    void ExpectLayout(const char* when) {
        QPaneLayout expected;
        // The wait comes first and fills in the expected layout. The comparisons after it repeat
        // the same checks pane by pane, so a failure shows which pane is off and by how much.
        const bool bFollows = PanesFollowTheLayout(expected);
        wxWindow* pRoot = m_pFrame->m_pSplitter;
        EXPECT_TRUE(bFollows) << when;
        EXPECT_EQ(RectIn(m_pFrame->GetProjectView(), pRoot), expected.project) << when;
        EXPECT_EQ(RectIn(m_pFrame->GetPropertyView(), pRoot), expected.property) << when;
        EXPECT_EQ(RectIn(m_pFrame->GetBrowserView(), pRoot), expected.browser) << when;
        EXPECT_EQ(RectIn(m_pFrame->GetContentView(), pRoot), expected.content) << when;
    }

    // Sends a command to the frame as its menu or an accelerator would.
    bool Command(int nId) {
        // The event is handled before ProcessWindowEvent returns, so callers can check the effect
        // straight away. The result is false when no handler took the command or each one skipped
        // it; a command the frame does not handle goes on to the application.
        wxCommandEvent event(wxEVT_MENU, nId);
        event.SetEventObject(m_pFrame);
        return m_pFrame->ProcessWindowEvent(event);
    }

    CMainFrame* m_pFrame = nullptr;
};

TEST_F(MainFrameTest, FourPanesInTwoColumnsOfTwo) {
    // The outer splitter fills the frame; its columns are the two inner
    // splitters, each with its upper and lower pane.
    EXPECT_EQ(m_pFrame->m_pSplitter->GetSplitMode(), wxSPLIT_VERTICAL);
    // GetPane takes the row, then the column. The outer splitter has one row with two columns, so
    // row 1 gives null; the inner ones have two rows and a single column.
    EXPECT_EQ(m_pFrame->m_pSplitter->GetPane(0, 0), m_pFrame->m_pLeftSplitter);
    EXPECT_EQ(m_pFrame->m_pSplitter->GetPane(0, 1), m_pFrame->m_pRightSplitter);
    EXPECT_EQ(m_pFrame->m_pSplitter->GetPane(1, 0), nullptr);
    EXPECT_EQ(m_pFrame->m_pLeftSplitter->GetSplitMode(), wxSPLIT_HORIZONTAL);
    EXPECT_EQ(m_pFrame->m_pRightSplitter->GetSplitMode(), wxSPLIT_HORIZONTAL);

    // dynamic_cast gives null for a window of another class, so this checks the kind of view in
    // each place and not merely that something is there.
    EXPECT_NE(dynamic_cast<CTvix2View*>(m_pFrame->m_pLeftSplitter->GetPane(0, 0)), nullptr);
    EXPECT_NE(dynamic_cast<QPropertyView*>(m_pFrame->m_pLeftSplitter->GetPane(1, 0)), nullptr);
    EXPECT_NE(dynamic_cast<QBrowserView*>(m_pFrame->m_pRightSplitter->GetPane(0, 0)), nullptr);
    EXPECT_NE(dynamic_cast<QContentView*>(m_pFrame->m_pRightSplitter->GetPane(1, 0)), nullptr);
    EXPECT_EQ(m_pFrame->m_pLeftSplitter->GetPane(0, 1), nullptr);

    for (QSplitterWnd* pSplitter : {m_pFrame->m_pSplitter, m_pFrame->m_pLeftSplitter, m_pFrame->m_pRightSplitter})
        EXPECT_EQ(pSplitter->GetMinimumPaneSize(), 50);

    // Other windows reach the panes through the program's main window.
    wxTheApp->SetTopWindow(m_pFrame);
    // GetMainFrame finds the frame through the application's top window, which the fixture does
    // not set; the test therefore sets it first.
    EXPECT_EQ(CMainFrame::GetMainFrame(), m_pFrame);
    EXPECT_EQ(CMainFrame::GetMainFrame()->m_pRightSplitter->GetPane(0, 0), m_pFrame->GetBrowserView());
    // Cleared again so that the application keeps no pointer to a frame that TearDown is about to
    // destroy.
    wxTheApp->SetTopWindow(nullptr);

    // Neither a status bar nor a tool bar.
    EXPECT_EQ(m_pFrame->GetStatusBar(), nullptr);
    EXPECT_EQ(m_pFrame->GetToolBar(), nullptr);
    // With no bars taking space, the outer splitter must fill the whole client area.
    EXPECT_EQ(m_pFrame->m_pSplitter->GetSize(), m_pFrame->GetClientSize());
}

TEST_F(MainFrameTest, PanesStartWithTheirSizesAndComeBackAfterTheWindowShrank) {
    EXPECT_EQ(m_pFrame->m_pSplitter->GetSashPosition(), 370);
    EXPECT_EQ(m_pFrame->m_pLeftSplitter->GetSashPosition(), 520);
    EXPECT_EQ(m_pFrame->m_pRightSplitter->GetSashPosition(), 520);
    EXPECT_EQ(m_pFrame->GetProjectView()->GetSize().x, 370);
    EXPECT_EQ(m_pFrame->GetProjectView()->GetSize().y, 520);
    ExpectLayout("at 1200 x 900");

    // Too small for the ideal sizes: the right column and the lower panes
    // give way, no pane under its minimum.
    m_pFrame->SetClientSize(300, 200);
    ExpectLayout("at 300 x 200");
    // The layout check compares with computed values; this one holds the minimum as a fixed
    // number, whatever the layout function says.
    for (wxWindow* pPane : m_pFrame->GetPanes()) {
        EXPECT_GE(pPane->GetSize().x, 50);
        EXPECT_GE(pPane->GetSize().y, 50);
    }

    // Large again: the panes get their sizes back.
    m_pFrame->SetClientSize(1200, 900);
    ExpectLayout("at 1200 x 900 again");
    // At 300 x 200 the sashes stood at 245 and 145. Their return to 370 and 520 shows that a
    // forced position does not replace the ideal one.
    EXPECT_EQ(m_pFrame->m_pSplitter->GetSashPosition(), 370);
    EXPECT_EQ(m_pFrame->m_pLeftSplitter->GetSashPosition(), 520);
}

TEST_F(MainFrameTest, ADraggedSashBecomesTheNewSizeOfItsPane) {
    QSplitterWnd* pLeft = m_pFrame->m_pLeftSplitter;
    // The simulator works in screen coordinates, so the sash's strip is converted from the
    // splitter's own: it starts at the sash position and is as thick as the sash. The drag begins
    // at its middle.
    const wxRect sash = wxRect(pLeft->ClientToScreen(wxPoint(0, pLeft->GetSashPosition())),
                               wxSize(pLeft->GetClientSize().x, pLeft->GetSashSize()));
    wxUIActionSimulator simulator;
    const wxPoint start(sash.x + sash.width / 2, sash.y + sash.height / 2);
    simulator.MouseMove(start);
    // Events are pumped between the steps so that the press is handled before the pointer moves;
    // otherwise the motion could arrive before a drag has begun.
    PumpEvents(50);
    simulator.MouseDown();
    PumpEvents(50);
    // Ten moves of 10 pixels upwards, 100 in all, take the sash from 520 to 420.
    for (int dy = 10; dy <= 100; dy += 10) {
        simulator.MouseMove(start.x, start.y - dy);
        PumpEvents(20);
    }
    simulator.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return pLeft->GetSashPosition() == 420; }, 3000))
        << "sash at " << pLeft->GetSashPosition();
    // The drag must change the ideal position as well as the current one, because later resizes
    // start from the ideal.
    EXPECT_EQ(pLeft->GetIdealPosition(), 420);
    // The right column's splitter is not touched by the left one's drag.
    EXPECT_EQ(m_pFrame->m_pRightSplitter->GetIdealPosition(), 520);
    EXPECT_EQ(m_pFrame->m_pSplitter->GetIdealPosition(), 370);

    // At a height of 200 the sash is forced up to 145; back at 900 it must return to the dragged
    // 420, not to the initial 520.
    m_pFrame->SetClientSize(300, 200);
    PumpEvents(100);
    m_pFrame->SetClientSize(1200, 900);
    ASSERT_TRUE(PumpUntil([&] { return pLeft->GetSashPosition() == 420; }, 3000));
    EXPECT_EQ(m_pFrame->GetProjectView()->GetSize().y, 420);
}

TEST_F(MainFrameTest, TitleNamesTheDocumentAndTheProgram) {
    EXPECT_EQ(m_pFrame->GetTitle(), "Zelk-Sitova");
    m_pFrame->SetDocumentTitle(wxString::FromUTF8("無題"));
    EXPECT_EQ(FromWx(m_pFrame->GetTitle()), u"無題 - Zelk-Sitova");
    // An empty document title drops the separator too, leaving the program's name alone.
    m_pFrame->SetDocumentTitle("");
    EXPECT_EQ(m_pFrame->GetTitle(), "Zelk-Sitova");
}

TEST_F(MainFrameTest, MenusCarryTheirLabelsAndCommands) {
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    ASSERT_NE(pBar, nullptr);
    ASSERT_EQ(pBar->GetMenuCount(), 4u);
    const std::u16string popups[] = {u"ファイル(&F)", u"設定", u"Zelmart", u"ヘルプ(&H)"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(FromWx(pBar->GetMenuLabel(i)), popups[i]);

    struct Item {
        int menu;
        int id;
        std::u16string label;
        bool enabled;
    };
    const std::vector<Item> items = {
        {0, ID_FILE_NEW, u"新規プロジェクト作成(&N)\tCtrl+N", true},
        {0, ID_FILE_OPEN, u"プロジェクトを開く...(&O)\tCtrl+O", true},
        {0, ID_FILE_SAVE, u"上書き保存(&S)\tCtrl+S", true},
        {0, ID_FILE_SAVE_AS, u"名前を付けて保存(&A)...", true},
        {0, ID_APP_EXIT, u"アプリケーションの終了(&X)", true},
        {1, ID_TOOL_DIRECTORY, u"ツールディレクトリ設定", true},
        {1, ID_SELLER_ID, u"販売店 ID 登録", true},
        {2, ID_DATA_UPDATE, u"データアップデート", true},
        {2, ID_USER_DATA_IMPORT, u"ユーザーデータ インポート", true},
        {3, ID_HELP_FINDER, u"トピックの検索(&H)", true},
        {3, ID_APP_ABOUT, u"バージョン情報 Zelk-Sitova(&A)...", true},
        {3, ID_HELP_HOME_PAGE, u"Zelk-Sitova ヘルプホームページ表示", true},
        {3, ID_BLOG_PAGE, u"Zelk-Sitova ブログ表示", true},
    };
    // Each entry is looked up by its command number, and the menu that owns it is compared as
    // well, so an entry that moved to another menu fails even with the right label.
    for (const Item& item : items) {
        wxMenu* pOwner = nullptr;
        wxMenuItem* pItem = pBar->FindItem(item.id, &pOwner);
        ASSERT_NE(pItem, nullptr) << item.id;
        EXPECT_EQ(pOwner, pBar->GetMenu(item.menu)) << item.id;
        EXPECT_EQ(FromWx(pItem->GetItemLabel()), item.label) << item.id;
        EXPECT_EQ(pBar->IsEnabled(item.id), item.enabled) << item.id;

        // The window's own answer to the menu's update agrees.
        wxUpdateUIEvent update(item.id);
        update.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(update);
        // A handler need not decide about enabling. Only when it did is there an answer to
        // compare; without this check the event's default would be taken for one.
        if (update.GetSetEnabled()) {
            EXPECT_EQ(update.GetEnabled(), item.enabled) << item.id;
        }
        EXPECT_EQ(CMainFrame::IsCommandAvailable(item.id), item.enabled) << item.id;
    }
    // The shortcut of a menu entry is the key the frame answers.
    EXPECT_EQ(pBar->FindItem(ID_FILE_NEW)->GetAccel()->ToString(), "Ctrl+N");

    // Recent projects: a submenu of the file menu, unavailable while empty.
    wxMenu* pRecent = m_pFrame->GetRecentProjectMenu();
    ASSERT_NE(pRecent, nullptr);
    wxMenuItem* pRecentItem = nullptr;
    // The submenu's entry has no fixed command number here, so it is found by the submenu it
    // opens.
    for (wxMenuItem* pItem : pBar->GetMenu(0)->GetMenuItems())
        if (pItem->GetSubMenu() == pRecent) pRecentItem = pItem;
    ASSERT_NE(pRecentItem, nullptr);
    EXPECT_EQ(FromWx(pRecentItem->GetItemLabel()), u"最近開いたプロジェクト");
    EXPECT_FALSE(pRecentItem->IsEnabled());
    // One entry is enough to make the submenu available. The frame is then asked through an update
    // event, as the toolkit does before it shows a menu.
    pRecent->Append(ID_FILE_MRU_FILE1, "&1 /tmp/a.kvq");
    m_pFrame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxUpdateUIEvent update(pRecentItem->GetId());
    update.SetEventObject(m_pFrame);
    m_pFrame->ProcessWindowEvent(update);
    // Both parts are needed: the handler must have answered at all, and the answer must be yes.
    EXPECT_TRUE(update.GetSetEnabled() && update.GetEnabled());
}

TEST_F(MainFrameTest, AcceleratorsMapTheirKeysToCommands) {
    struct Key {
        int flags;
        int code;
        int command;
    };
    const Key keys[] = {
        {wxACCEL_CTRL, 'N', ID_FILE_NEW},        {wxACCEL_CTRL, 'O', ID_FILE_OPEN},
        {wxACCEL_CTRL, 'S', ID_FILE_SAVE},       {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},
        {wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO},   {wxACCEL_CTRL, 'X', ID_EDIT_CUT},
        {wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT}, {wxACCEL_CTRL, 'C', ID_EDIT_COPY},
        {wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY}, {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
        {wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE}, {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
        {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},    {wxACCEL_SHIFT, WXK_F1, ID_CONTEXT_HELP},
        {wxACCEL_NORMAL, WXK_F1, ID_HELP},
    };
    // The loop below finds missing or wrong keys only; comparing the counts, 15 here, also catches
    // an additional one.
    EXPECT_EQ(CMainFrame::GetAcceleratorEntries().size(), std::size(keys));
    const wxAcceleratorTable* pTable = m_pFrame->GetAcceleratorTable();
    ASSERT_TRUE(pTable->IsOk());
    for (const Key& key : keys) {
        // The key event is filled in by hand and looked up in the table directly, so neither focus
        // nor a real keyboard plays a part. All three modifiers are set from the flags, since the
        // match has to be exact.
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key.code;
        event.m_controlDown = (key.flags & wxACCEL_CTRL) != 0;
        event.m_altDown = (key.flags & wxACCEL_ALT) != 0;
        event.m_shiftDown = (key.flags & wxACCEL_SHIFT) != 0;
        EXPECT_EQ(pTable->GetCommand(event), key.command) << "key " << key.code << " flags " << key.flags;
    }
    // GetCommand gives -1 for a key that is not in the table. A plain N must stay ordinary typing.
    wxKeyEvent plain(wxEVT_KEY_DOWN);
    plain.m_keyCode = 'N';
    EXPECT_EQ(pTable->GetCommand(plain), -1);
}

TEST_F(MainFrameTest, F6MovesTheFocusThroughThePanes) {
    // The order runs down the left column and then down the right one; F6 follows it forwards and
    // Shift+F6 backwards.
    const std::vector<wxWindow*> panes = m_pFrame->GetPanes();
    ASSERT_EQ(panes.size(), 4u);
    EXPECT_EQ(panes[0], m_pFrame->GetProjectView());
    EXPECT_EQ(panes[1], m_pFrame->GetPropertyView());
    EXPECT_EQ(panes[2], m_pFrame->GetBrowserView());
    EXPECT_EQ(panes[3], m_pFrame->GetContentView());

    // A pane with controls passes the focus on to its first control.
    const auto focusIn = [](wxWindow* pPane) {
        // Walks from the focused window up through its parents, so a control inside the pane
        // counts as the pane. With no focus at all the answer is false.
        for (wxWindow* p = wxWindow::FindFocus(); p; p = p->GetParent())
            if (p == pPane) return true;
        return false;
    };
    m_pFrame->Raise();
    // The simulated keys go to whichever window has the focus, so the starting pane must hold it
    // before the first key is sent.
    panes[0]->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return focusIn(panes[0]); }));

    // The real keys, through the window's accelerators.
    wxUIActionSimulator simulator;
    simulator.MouseMove(m_pFrame->GetScreenRect().GetTopLeft() + wxPoint(200, 200));
    PumpEvents(50);
    for (int step = 1; step <= 4; ++step) {
        simulator.Char(WXK_F6);
        // Steps 1 to 4 lead to panes 1, 2, 3 and 0: the fourth key wraps round to the first pane.
        wxWindow* pExpected = panes[step % 4];
        EXPECT_TRUE(PumpUntil([&] { return focusIn(pExpected); }, 2000)) << "F6 number " << step;
    }
    // Backwards from pane 0 wraps to pane 3. The two commands after it then go from 3 to 2 and
    // back to 3.
    simulator.Char(WXK_F6, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return focusIn(panes[3]); }, 2000));

    // The commands themselves.
    Command(ID_PREV_PANE);
    EXPECT_TRUE(PumpUntil([&] { return focusIn(panes[2]); }, 2000));
    Command(ID_NEXT_PANE);
    EXPECT_TRUE(PumpUntil([&] { return focusIn(panes[3]); }, 2000));
}

TEST_F(MainFrameTest, EditKeysActOnTheFocusedTextBox) {
    // The text box belongs to its parent window and is deleted along with the frame, so the test
    // does not free it.
    auto* pEdit = new wxTextCtrl(m_pFrame->GetPropertyView(), wxID_ANY, "abc", wxPoint(10, 10), wxSize(200, 30));
    pEdit->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == pEdit; }));
    // Selecting from -1 to -1 means the whole text, so the cut empties the box and puts "abc" on
    // the clipboard.
    pEdit->SetSelection(-1, -1);

    EXPECT_TRUE(Command(ID_EDIT_CUT));
    EXPECT_EQ(pEdit->GetValue(), "");
    EXPECT_TRUE(Command(ID_EDIT_PASTE));
    // The clipboard may deliver its text only after further events, hence the wait for the paste
    // where the cut was checked at once.
    EXPECT_TRUE(PumpUntil([&] { return pEdit->GetValue() == "abc"; }, 3000)) << pEdit->GetValue();

    // With the focus on a pane that edits nothing the key passes unhandled.
    m_pFrame->GetContentView()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == m_pFrame->GetContentView(); }));
    // False means that the frame skipped the command and nothing behind it took it either, so the
    // key remains free for the focused window.
    EXPECT_FALSE(Command(ID_EDIT_COPY));
}

TEST_F(MainFrameTest, WebPageCommandsOpenOnlyWebAddresses) {
    std::vector<wxString> opened;
    // Replaces the step that would start a browser; the addresses are only collected.
    m_pFrame->SetWebPageOpener([&](const wxString& url) { opened.push_back(url); });
    QAppSettings& settings = g_workspace.m_settings;
    // The settings are global and shared with the other tests, so a copy is kept and written back
    // at the end.
    const QAppSettings saved = settings;

    settings.m_strHelpPage = u"https://www.example.com/help/";
    settings.m_strBlogPage = u"HTTP://www.example.com/ブログ/";
    EXPECT_TRUE(Command(ID_HELP_HOME_PAGE));
    EXPECT_TRUE(Command(ID_BLOG_PAGE));
    // Every help command leads to the help home page.
    EXPECT_TRUE(Command(ID_HELP_FINDER));
    EXPECT_TRUE(Command(ID_HELP));
    EXPECT_TRUE(Command(ID_CONTEXT_HELP));
    EXPECT_TRUE(Command(ID_DEFAULT_HELP));
    // Two page commands and four help commands make six. The count is asserted because the lines
    // below index into the list.
    ASSERT_EQ(opened.size(), 6u);
    EXPECT_EQ(opened[0], "https://www.example.com/help/");
    // The address is handed on as written: the capital letters of the scheme and the Japanese path
    // are kept.
    EXPECT_EQ(FromWx(opened[1]), u"HTTP://www.example.com/ブログ/");
    for (std::size_t i = 2; i < 6; ++i) EXPECT_EQ(opened[i], "https://www.example.com/help/");

    // An address of another kind from the settings file is never started.
    opened.clear();
    // The refused kinds are empty or meaningless text, other schemes, a plain path, a scheme that
    // merely begins with "http", a leading space and a line break inside an otherwise good
    // address.
    for (const char16_t* url : {u"", u"?", u"file:///etc/passwd", u"javascript:alert(1)", u"/usr/bin/xterm",
                                u"httpx://example.com", u" https://example.com", u"https://a\r\nb"}) {
        settings.m_strHelpPage = url;
        settings.m_strBlogPage = url;
        Command(ID_HELP_HOME_PAGE);
        Command(ID_BLOG_PAGE);
        Command(ID_HELP);
    }
    EXPECT_TRUE(opened.empty());
    settings = saved;
}

TEST(WebAddress, OnlyHttpAndHttps) {
    // The scheme is compared without regard to case, but it must stand at the very start, be
    // followed by both slashes and have something after them. Control characters, including 0x7f,
    // are refused anywhere in the text.
    EXPECT_TRUE(IsWebAddress(u"http://a"));
    EXPECT_TRUE(IsWebAddress(u"https://a/b?c"));
    EXPECT_TRUE(IsWebAddress(u"HtTpS://a"));
    EXPECT_FALSE(IsWebAddress(u"http:/a"));
    EXPECT_FALSE(IsWebAddress(u"ftp://a"));
    EXPECT_FALSE(IsWebAddress(u"file:///tmp/x.html"));
    EXPECT_FALSE(IsWebAddress(u""));
    EXPECT_FALSE(IsWebAddress(u"http://"));
    EXPECT_FALSE(IsWebAddress(u"\thttp://a"));
    EXPECT_FALSE(IsWebAddress(u"https://a/\nb"));
    EXPECT_FALSE(IsWebAddress(u"https://a/\x7f"));
}

TEST_F(MainFrameTest, ExitClosesTheWindowSoItsOwnerCanAsk) {
    int nCloseRequests = 0;
    // A handler bound at run time is asked before those of the window's class, and since it does
    // not skip the event, the veto is final. TearDown calls Destroy, which sends no close event,
    // so the handler never touches the counter after the test has ended.
    m_pFrame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        ++nCloseRequests;
        event.Veto();  // the owner keeps the window, as after "cancel"
    });
    EXPECT_TRUE(Command(ID_APP_EXIT));
    // Exit must go through a close request, which can be refused; destroying the frame directly
    // would leave this count at 0.
    EXPECT_EQ(nCloseRequests, 1);
    PumpEvents(50);
    EXPECT_TRUE(m_pFrame->IsShown());
}

TEST_F(MainFrameTest, ProjectCommandsGoOnToTheApplication) {
    // The frame leaves new, open, save, recent projects and about to the
    // application, which holds the document.
    std::vector<int> reached;
    // The handler does not skip the event, so the search for handlers ends here. As the one bound
    // last it is asked first, and handlers bound to the application earlier do not run.
    auto record = [&](wxCommandEvent& event) { reached.push_back(event.GetId()); };
    wxTheApp->Bind(wxEVT_MENU, record);
    for (int nId : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_MRU_FILE1, ID_APP_ABOUT})
        Command(nId);
    // The application outlives the test while the lambda refers to a local list, so it has to come
    // off again. Unbind recognises a function object by its address, which is why the lambda has a
    // name and the same object is passed both times.
    EXPECT_TRUE(wxTheApp->Unbind(wxEVT_MENU, record));
    // The comparison covers the order and the number of events: each command arrives exactly once.
    EXPECT_EQ(reached, (std::vector<int>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS,
                                         ID_FILE_MRU_FILE1, ID_APP_ABOUT}));
}

TEST_F(MainFrameTest, ScreenshotOfTheMainWindowIsNotBlank) {
    const std::string path = testing::TestProgramFolder() + "/main-frame.png";
    // A picture left by an earlier run must not satisfy the checks below.
    std::filesystem::remove(path);
    ASSERT_TRUE(testing::SaveWindowScreenshot(m_pFrame, path));
    ASSERT_TRUE(std::filesystem::exists(path));

    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    const wxRect frame = m_pFrame->GetScreenRect();
    // The picture covers the frame with its decorations, one pixel for each screen pixel. The
    // lookup of single points further down depends on that.
    EXPECT_EQ(image.GetWidth(), frame.width);
    EXPECT_EQ(image.GetHeight(), frame.height);

    // The menu bar's text, the panes and the sashes between them: many
    // colours, not one flat fill.
    std::set<unsigned long> colours;
    // The image keeps three bytes for each pixel, red, green and blue, row after row without
    // padding, and remains the owner of the data.
    const unsigned char* pData = image.GetData();
    const long nPixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
    // Each colour is packed into one number so that the set counts distinct ones: red 255, green
    // 0, blue 16 gives 255 * 65536 + 16 = 16711696.
    for (long i = 0; i < nPixels; ++i)
        colours.insert((static_cast<unsigned long>(pData[3 * i]) << 16) | (pData[3 * i + 1] << 8) | pData[3 * i + 2]);
    EXPECT_GE(colours.size(), 8u);

    // The outer sash shows in the picture where the splitter put it.
    const wxPoint sash = m_pFrame->m_pSplitter->ClientToScreen(
        wxPoint(m_pFrame->m_pSplitter->GetSashPosition(), 600));
    const wxPoint pane = m_pFrame->GetProjectView()->ClientToScreen(wxPoint(100, 100));
    // Turns a screen position into a pixel of the picture by subtracting the frame's corner.
    auto at = [&](const wxPoint& screen) {
        const int x = screen.x - frame.x, y = screen.y - frame.y;
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    // The sash and the inside of a pane must differ in colour, otherwise the division would be
    // invisible.
    EXPECT_NE(at(sash), at(pane));
}

// The menu's user data import reads the chosen file into the "ZELK" source's
// user database and leaves the pool set up over it; a cancelled choice
// changes nothing.
TEST_F(MainFrameTest, UserDataImportCommandMergesTheChosenFile) {
    zelk::testing::TempFolder folder;
    // The root folder and the data sources are global, so the old root is kept for the end of the
    // test.
    const std::u16string savedRoot = g_workspace.m_strRootFolder;
    g_workspace.m_strRootFolder = folder.Path() + u"\\";
    // The source added here is the one that index 0 stands for below, both in the user data path
    // and in the pool's slot.
    ASSERT_TRUE(g_workspace.m_dataSources.Add(
        FromFsPath(std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root" / "data_source" / "zelk.ini"), u"ZELK"));
    InstallProductDataServices();
    // The cast reaches the concrete services behind the general interface, because the test needs
    // their pool; it gives null if something else is installed.
    auto* pServices = dynamic_cast<QProductDataServices*>(GetProductData());
    ASSERT_NE(pServices, nullptr);
    const std::u16string userPath = g_workspace.GetUserDataPath(0);
    // The folder has to exist before the blank database can be created in it, and the import needs
    // that database as its target.
    ASSERT_TRUE(CreateFolderChain(userPath));
    std::u16string error;
    ASSERT_TRUE(CreateBlankUserDatabase(userPath, error)) << zelk::testing::Utf8(error);
    const std::u16string source = folder.Path() + u"/source.mdb";
    // The file to import holds a single record, whose text is looked for at the end.
    zelk::testing::RunSql(source,
                          u"CREATE TABLE \"商品紹介\" (\"データID\" INTEGER, \"商品ID\" INTEGER, \"ユーザー商品紹介１\" TEXT);"
                          u"INSERT INTO \"商品紹介\" VALUES (1, 5, 'メニューから');");

    auto runCommand = [this] {
        wxCommandEvent command(wxEVT_MENU, ID_USER_DATA_IMPORT);
        command.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(command);
        PumpEvents(20);
    };
    // An empty path stands for a cancelled choice. This run comes first, so anything it added
    // would show up in the count after the real import.
    m_pFrame->SetImportSourcePrompt([] { return wxString(); });
    runCommand();
    m_pFrame->SetImportSourcePrompt([&source] { return ToWx(source); });
    runCommand();

    QDatabaseSlot* pSlot = pServices->GetPool().GetSlot(0);
    ASSERT_NE(pSlot, nullptr);
    ASSERT_TRUE(pSlot->m_userRecordset.IsOpen());
    // Exactly one record: the cancelled run added none and the real one added its record once.
    ASSERT_EQ(pSlot->m_userRecordset.GetRecordCount(), 1);
    std::u16string text;
    EXPECT_TRUE(GetRecordFieldText(pSlot->m_userRecordset, 0, u"ユーザー商品紹介１", text));
    EXPECT_EQ(text, u"メニューから");

    // The databases are closed before the temporary folder that holds them goes out of scope, and
    // the global workspace is then put back for the tests that follow.
    pServices->GetPool().ReleaseDatabases();
    g_workspace.m_dataSources.Clear();
    g_workspace.m_strRootFolder = savedRoot;
}

}  // namespace
}  // namespace zelk
