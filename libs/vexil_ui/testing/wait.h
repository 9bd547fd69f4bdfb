// Waiting in tests of windows: for a condition while the event loop runs, or for the event loop to
// run a while (timers of the code under test fire in it). Tests wait for conditions; run_for is
// for the few that check that something does not happen within a time.
#pragma once

#include <chrono>
#include <functional>

namespace vexil_ui::testing {

// Runs the event loop for `ms`, then the deletes asked for outside a running loop.
void run_for(int ms);

// Runs the event loop until `done` holds or `limit_ms` passed; returns done() at the end. The
// limit is what a machine loaded many times over may need: a condition that holds ends the wait
// at once, whatever the limit.
bool wait_for(const std::function<bool()>& done, int limit_ms = 10000);
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Waits until the worker lanes have no work left, then runs what they handed back to the main
// thread and what was deferred meanwhile: after it, work started before has ended and shown its
// outcome (or shown that it has none). False when the lanes were still busy after `limit_ms`.
bool settle(int limit_ms = 10000);

// Makes the test program, once, wait at its end for work its tests left on the worker lanes: the
// libraries' static objects go as the process exits, under the feet of a picture still drawn.
void finish_lanes_at_program_end();

}  // namespace vexil_ui::testing
