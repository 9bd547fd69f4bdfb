// A measure for benchmarks: how long the main thread's event loop goes without turning. Off
// unless the variable VEXIL_MAIN_STALL_LOG names a file; then a timer ticks every 10 ms on the
// main thread, and each tick that comes 20 ms or more late appends a line
// "<seconds since 1970, end of the block> <block in ms> <main thread's CPU in ms>" to that file.
// The CPU column tells work from waiting: on a busy machine the thread may be ready and not run,
// and a block with little CPU in it is the machine's, not the program's.
#pragma once

#include <chrono>

class QObject;

namespace vexil_ui::shell {

// Turns the times a periodic tick ran at into the blocks that delayed it.
class StallMeter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit StallMeter(std::chrono::milliseconds period) : period_(period) {}

  // The block that ended at `now`: how much later than due this tick came (0 when on time, and
  // for the first tick).
  std::chrono::milliseconds tick(Clock::time_point now);
  std::chrono::milliseconds longest() const { return longest_; }

 private:
  std::chrono::milliseconds period_;
  std::chrono::milliseconds longest_{0};
  Clock::time_point last_{};
  bool started_ = false;
};

// Starts the watch when VEXIL_MAIN_STALL_LOG is set; `owner` (on the main thread) keeps its timer.
void start_stall_watch(QObject* owner);

}  // namespace vexil_ui::shell
