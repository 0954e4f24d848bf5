// The two records that other threads share with the user-interface thread.

#include "model/QJobStatus.h"
#include "model/QProgressState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace zelk;

namespace {

std::u16string Number(int n) {
    std::u16string text;
    for (char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
    return text;
}

}  // namespace

// A conversion job as the product-data layer runs it, polled by the update
// dialog's timer: every snapshot is consistent, phases only move forward and
// the dialog moves on once the state is no longer "running".
TEST(JobStatus, AJobThreadAndItsPollerSeeConsistentValues) {
    constexpr int kRecords = 20000;
    QJobStatus status;
    // The starter writes before the thread exists.
    status.m_strSourceFile = u"/data/zelmart.csv";
    status.m_nColumnCount = 22;
    status.m_nAddedRecords = status.m_nRecords = status.m_nSpareCount = status.m_nErrors = 0;
    status.m_nPhase = QJP_CONVERT_STARTED;
    status.m_nState = QJS_RUNNING;

    // The job waits for the first poll, so the poller sees it running even
    // on a loaded machine where the thread could finish before it looks.
    std::atomic<bool> bPolled{false};
    std::thread job([&] {
        while (!bPolled) std::this_thread::yield();
        if (status.GetState() != QJS_RUNNING) {
            status.SetState(QJS_NOT_STARTED);
            return;
        }
        status.SetPhase(QJP_CONVERTING);
        for (int i = 0; i < kRecords; ++i) {
            auto lock = status.Lock();
            // Added and failed records always sum to the records handled.
            if (i % 10 == 0)
                ++status.m_nErrors;
            else
                ++status.m_nAddedRecords;
            status.m_nCurrent = i + 1;
        }
        status.AppendLog(u"変換終了");
        status.SetPhase(QJP_MERGING);
        {
            auto lock = status.Lock();
            status.m_nRecords = 123;
        }
        status.SetState(QJS_FINISHED);
    });

    int nLastPhase = QJP_CONVERT_STARTED;
    int nPolls = 0;
    while (status.GetState() == QJS_RUNNING) {
        const QJobSnapshot s = status.GetSnapshot();
        ASSERT_EQ(s.nAddedRecords + s.nErrors, s.nCurrent);
        ASSERT_GE(s.nPhase, nLastPhase);
        nLastPhase = s.nPhase;
        ASSERT_GE(status.GetPhase(), nLastPhase);
        ++nPolls;
        bPolled = true;
    }
    job.join();
    EXPECT_GT(nPolls, 0);

    const QJobSnapshot s = status.GetSnapshot();
    EXPECT_EQ(s.nState, QJS_FINISHED);
    EXPECT_EQ(s.nPhase, QJP_MERGING);
    EXPECT_EQ(s.nCurrent, kRecords);
    EXPECT_EQ(s.nErrors, kRecords / 10);
    EXPECT_EQ(s.nAddedRecords, kRecords - kRecords / 10);
    EXPECT_EQ(s.nRecords, 123);
    EXPECT_EQ(s.strLog, u"変換終了\r\n");
    EXPECT_EQ(s.strSourceFile, u"/data/zelmart.csv");
    EXPECT_EQ(s.nColumnCount, 22);
}

TEST(JobStatus, AThreadThatFindsTheJobNotStartedSaysSo) {
    QJobStatus status;
    status.m_nState = QJS_FINISHED;
    std::thread job([&] {
        if (status.GetState() != QJS_RUNNING) status.SetState(QJS_NOT_STARTED);
    });
    job.join();
    EXPECT_EQ(status.GetState(), QJS_NOT_STARTED);
}

// A producer on one thread and a window on another: what the window takes
// is always one producer update whole (text and position written together),
// and the last update is shown.
TEST(ProgressState, AProducerAndAWindowOnTwoThreads) {
    constexpr int kUpdates = 5000;
    QProgressState state;
    state.m_strTitle = u"Zelk-Sitova ファイル読み込み";
    state.m_nRange = kUpdates;
    state.m_nState = QPS_OPENED;

    std::atomic<bool> bDone{false};
    std::vector<QProgressView> views;
    std::thread window([&] {
        for (;;) {
            const bool bFinished = bDone.load();
            QProgressView view;
            if (state.TakeChanges(view)) views.push_back(view);
            if (bFinished) break;
        }
    });

    // The producer waits until the window shows its caption, as
    // BeginProgress does.
    while (state.m_nState.load() == QPS_OPENED) std::this_thread::yield();
    for (int i = 1; i <= kUpdates; ++i) state.Update(std::u16string_view(Number(i)), i);
    bDone.store(true);
    window.join();

    ASSERT_GE(views.size(), 2u);
    EXPECT_TRUE(views[0].bCaption);
    EXPECT_FALSE(views[0].bValues);
    EXPECT_EQ(views[0].strTitle, u"Zelk-Sitova ファイル読み込み");
    EXPECT_EQ(views[0].nRange, kUpdates);
    int nLast = 0;
    for (std::size_t i = 1; i < views.size(); ++i) {
        ASSERT_TRUE(views[i].bValues);
        ASSERT_EQ(views[i].strText, Number(views[i].nPosition));
        ASSERT_GT(views[i].nPosition, nLast);
        nLast = views[i].nPosition;
    }
    EXPECT_EQ(nLast, kUpdates);
    EXPECT_EQ(state.m_nState.load(), QPS_SHOWN);

    // Nothing new: the window takes nothing.
    QProgressView view;
    EXPECT_FALSE(state.TakeChanges(view));
}

TEST(ProgressState, ARangeChangeAloneIsShownAndRestored) {
    QProgressState state;
    state.m_nRange = 100;
    state.m_nState = QPS_SHOWN;
    // A producer inside another's window borrows the range and gives it back.
    const int nPrevious = state.GetRange();
    state.SetRange(2500);
    QProgressView view;
    ASSERT_TRUE(state.TakeChanges(view));
    EXPECT_EQ(view.nRange, 2500);
    state.SetRange(nPrevious);
    ASSERT_TRUE(state.TakeChanges(view));
    EXPECT_EQ(view.nRange, 100);
    EXPECT_FALSE(state.IsWindowOpen());
    state.Pump();  // no window: nothing happens
}
