// SessionClock: the time base of a recording, in milliseconds since the session started, on the
// monotonic clock (which does not advance while the machine sleeps). Capturers keep copies so
// their times share one start.
#pragma once

#include <cstdint>

namespace vexil_capture::clock {

class SessionClock {
 public:
  // A clock starting now.
  static SessionClock start_now();
  // A clock starting at `start_ns` on the monotonic clock (CLOCK_MONOTONIC nanoseconds).
  explicit SessionClock(int64_t start_ns) : start_ns_(start_ns) {}

  // Whole milliseconds since the start; 0 when the start lies after now.
  uint64_t t_ms() const;
  // The same at a given monotonic instant.
  uint64_t t_ms_at(int64_t now_ns) const;

  int64_t start_ns() const { return start_ns_; }

 private:
  int64_t start_ns_;
};

// The monotonic clock now, in nanoseconds.
int64_t monotonic_now_ns();

}  // namespace vexil_capture::clock
