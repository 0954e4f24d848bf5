/*
 * Starts a thread that sets its own policy, so the caller's scheduling stays untouched.
 */
#include "platform/QIdleThread.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>

namespace zelk {

bool StartIdleThread(std::function<void()> body, std::thread& out) {
    try {
        out = std::thread([body = std::move(body)]() {
            sched_param param{};
            // SCHED_IDLE accepts no static priority other than 0.
            param.sched_priority = 0;
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
            body();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace zelk
