// Waiting in tests without an event loop: for a condition that another thread or process makes
// true (a worker's counter, a file it writes, a thread gone, a window another program maps). The
// one wait of the tests that run no event loop; tests of windows wait with
// vexil_ui::testing::wait_for, which runs it.
#pragma once

#include <chrono>
#include <functional>

namespace vexil_core::testing {

// Checks `done` until it holds or `limit` passed; returns done() at the end. The limit is what a
// machine loaded many times over may need, not what a quiet one does: a condition that holds
// ends the wait at once, whatever the limit. The checks come every millisecond at first, then
// less often (at most every 10 ms), so a check that asks a server does not crowd it.
bool poll_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace vexil_core::testing
