// The progress window as the workspace opens it: caption and range when it
// opens, the producer's text and position on a pump or on its timer, one
// window at a time, the other windows disabled while it is up, and gone when
// the progress ends.

#include "frame/QProgressWindowImpl.h"
#include "model/QWorkspace.h"
#include "tests/frame/UiTest.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include <chrono>
#include <thread>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

// The progress window on the screen, or null.
QModelessMessageDialog* FindProgressDialog() {
    for (wxWindow* pWindow : wxTopLevelWindows) {
        auto* pDialog = dynamic_cast<QModelessMessageDialog*>(pWindow);
        if (pDialog && !pDialog->IsBeingDeleted() && pDialog->IsShown()) return pDialog;
    }
    return nullptr;
}

class ProgressWindowTest : public ::testing::Test {
protected:
    ProgressWindowTest() { g_workspace.SetProgressWindowFactory(&m_factory); }
    ~ProgressWindowTest() override {
        g_workspace.EndProgress();
        g_workspace.SetProgressWindowFactory(nullptr);
        PumpEvents(20);
    }

    // A producer's pump, after the pump's own pause has passed.
    static void ProducerPump() {
        std::this_thread::sleep_for(std::chrono::milliseconds(35));
        g_workspace.m_progress.Pump();
    }

    QModelessProgressFactory m_factory;
};

TEST_F(ProgressWindowTest, OpensWithTheCaptionAndRangeAndShowsTheProducersValues) {
    ASSERT_TRUE(g_workspace.BeginProgress(u"読み込み", 200));
    QModelessMessageDialog* pDialog = FindProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(pDialog->GetTitle(), wxString::FromUTF8("読み込み"));
    EXPECT_EQ(pDialog->GetProgressBar()->GetRange(), 200);
    EXPECT_EQ(pDialog->GetProgressBar()->GetValue(), 0);
    EXPECT_EQ(pDialog->GetTextControl()->GetId(), IDC_PROGRESS_TEXT);
    EXPECT_EQ(pDialog->GetProgressBar()->GetId(), IDC_PROGRESS_BAR);
    EXPECT_EQ(g_workspace.m_progress.m_nState.load(), QPS_SHOWN);

    // The producer keeps the thread busy and pumps.
    g_workspace.m_progress.Update(u"サイト : 店ファイル展開中...", 30, 100);
    ProducerPump();
    EXPECT_EQ(pDialog->GetProgressBar()->GetRange(), 100);
    EXPECT_EQ(pDialog->GetProgressBar()->GetValue(), 30);
    EXPECT_EQ(pDialog->GetTextControl()->GetValue(), wxString::FromUTF8("サイト : 店ファイル展開中..."));
    EXPECT_EQ(g_workspace.m_progress.m_nState.load(), QPS_SHOWN);

    // While the event loop runs, the window's timer takes the values.
    g_workspace.m_progress.SetPosition(70);
    EXPECT_TRUE(PumpUntil([&] { return pDialog->GetProgressBar()->GetValue() == 70; }, 2000));

    EXPECT_TRUE(g_workspace.EndProgress());
    EXPECT_TRUE(PumpUntil([] { return FindProgressDialog() == nullptr; }, 2000));
    EXPECT_FALSE(g_workspace.m_progress.IsWindowOpen());
    EXPECT_FALSE(g_workspace.EndProgress()) << "no window is left to close";
}

TEST_F(ProgressWindowTest, OneWindowAtATimeAndEachPhaseStartsFresh) {
    ASSERT_TRUE(g_workspace.BeginProgress(u"一回目", 100));
    g_workspace.m_progress.Update(u"途中", 60);
    ProducerPump();
    EXPECT_FALSE(g_workspace.BeginProgress(u"割り込み", 5));
    QModelessMessageDialog* pFirst = FindProgressDialog();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetTitle(), wxString::FromUTF8("一回目"));
    EXPECT_EQ(pFirst->GetProgressBar()->GetValue(), 60);
    ASSERT_TRUE(g_workspace.EndProgress());

    ASSERT_TRUE(g_workspace.BeginProgress(u"二回目", 50));
    QModelessMessageDialog* pSecond = FindProgressDialog();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->GetTitle(), wxString::FromUTF8("二回目"));
    EXPECT_EQ(pSecond->GetProgressBar()->GetRange(), 50);
    EXPECT_EQ(pSecond->GetProgressBar()->GetValue(), 0);
    EXPECT_TRUE(pSecond->GetTextControl()->GetValue().empty());
    ASSERT_TRUE(g_workspace.EndProgress());
}

TEST_F(ProgressWindowTest, ValuesOutsideTheBarAreHeldInside) {
    ASSERT_TRUE(g_workspace.BeginProgress(nullptr, 100));
    QModelessMessageDialog* pDialog = FindProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_TRUE(pDialog->GetTitle().empty());

    struct Case {
        int nPosition;
        int nRange;
        int nShownValue;
        int nShownRange;
    };
    const Case cases[] = {{150, 100, 100, 100}, {-5, 100, 0, 100}, {3, 0, 1, 1}, {3, -10, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPosition);
        g_workspace.m_progress.Update(std::nullopt, c.nPosition, c.nRange);
        ProducerPump();
        EXPECT_EQ(pDialog->GetProgressBar()->GetRange(), c.nShownRange);
        EXPECT_EQ(pDialog->GetProgressBar()->GetValue(), c.nShownValue);
    }
}

TEST_F(ProgressWindowTest, TheOtherWindowsWaitAndTheUserCannotCloseIt) {
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(400, 300));
    pFrame->Show();
    PumpEvents(50);
    ASSERT_TRUE(pFrame->IsEnabled());

    ASSERT_TRUE(g_workspace.BeginProgress(u"待って", 10));
    QModelessMessageDialog* pDialog = FindProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_FALSE(pFrame->IsEnabled());
    EXPECT_TRUE(pDialog->IsEnabled());

    // Asking the window to close does not end the progress.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, pDialog->GetId());
    close.SetEventObject(pDialog);
    close.SetCanVeto(true);
    pDialog->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(close.GetVeto());
    PumpEvents(30);
    EXPECT_EQ(FindProgressDialog(), pDialog);

    ASSERT_TRUE(g_workspace.EndProgress());
    EXPECT_TRUE(pFrame->IsEnabled());
    pFrame->Destroy();
    PumpEvents(20);
}

TEST_F(ProgressWindowTest, AProducerWithoutAWindowPumpsNothing) {
    // No window open: the producer's calls change the values and show
    // nothing.
    g_workspace.m_progress.Update(u"誰も見ていない", 5, 10);
    g_workspace.m_progress.Pump();
    EXPECT_EQ(FindProgressDialog(), nullptr);
    EXPECT_FALSE(g_workspace.EndProgress());

    // A window that was never opened closes quietly when dropped.
    QModelessProgressWindow unopened;
    unopened.Pump();
    unopened.Close();
    EXPECT_EQ(unopened.GetDialog(), nullptr);
}

}  // namespace
}  // namespace zelk
