// Background jobs run at idle priority: the thread lowers itself to
// SCHED_IDLE before its body runs.

#include "platform/QIdleThread.h"

#include <gtest/gtest.h>

#include <sched.h>

using namespace zelk;

TEST(IdleThread, TheBodyRunsUnderSchedIdle) {
    int policy = -1;
    std::thread worker;
    ASSERT_TRUE(StartIdleThread([&policy]() { policy = sched_getscheduler(0); }, worker));
    worker.join();
    EXPECT_EQ(policy, SCHED_IDLE);
}
