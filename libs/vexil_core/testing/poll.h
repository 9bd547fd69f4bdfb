// Waiting in tests without an event loop: for a condition that another thread makes true (a
// worker's counter, a file it writes, a thread gone), checked every millisecond or so.
#pragma once

#include <chrono>
#include <functional>

namespace vexil_core::testing {

// Checks `done` until it holds or `limit` passed; returns done() at the end.
bool poll_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace vexil_core::testing
