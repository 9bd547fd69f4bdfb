// Whether the worker lanes of shell/defer.h have work, for tests that wait for it to end.
#pragma once

namespace vexil_ui::shell {

// True when no lane has work running or queued (what the work handed back may still wait in the
// main thread's queue).
bool lanes_idle();

}  // namespace vexil_ui::shell
