#pragma once
// Background jobs of the product data (the list rebuild, the conversion,
// the download) run at idle priority, so that the user-interface thread
// never waits for them: on Linux the thread's scheduling policy becomes
// SCHED_IDLE before the job's body runs.

#include <functional>
#include <thread>

namespace zelk {

// Starts a thread that first lowers itself to SCHED_IDLE, then runs the
// body; out must not hold a thread that was not joined. false (out left as
// it was) when no thread could be made. A thread that cannot lower itself
// runs the body anyway.
bool StartIdleThread(std::function<void()> body, std::thread& out);

}  // namespace zelk
