// Whether the worker lanes of shell/defer.h have work, for tests that wait for it to end.
#pragma once

#include <chrono>

namespace vexil_ui::shell {

// True when no lane has work running or queued (what the work handed back may still wait in the
// main thread's queue).
bool lanes_idle();

// Waits, at most `limit` in all, for every lane's work to end; false when some is still running.
// Called as the process ends: work still running on a lane while the libraries' static objects
// are destroyed (a picture drawn through the GL driver) crashes the exit.
bool finish_lanes(std::chrono::milliseconds limit);

}  // namespace vexil_ui::shell
