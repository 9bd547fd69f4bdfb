// The countdown of a timed shot: whole seconds from the clamped delay down to the capture.
#pragma once

#include <cstdint>

namespace vexil_app::shot_delivery {

// A delay of 0 counts from 1; above 60 from 60.
uint32_t clamp_timed_delay(uint32_t secs);

class TimedShot {
 public:
  enum class Step : uint8_t { Show, Fire, Stale };

  // `seq` is the shot's number among the timed shots started and cancelled.
  TimedShot(uint32_t delay_secs, uint64_t seq)
      : remaining_(clamp_timed_delay(delay_secs)), seq_(seq) {}

  // The number on screen.
  uint32_t remaining() const { return remaining_; }
  uint64_t seq() const { return seq_; }

  // One second has passed and the current number is `current_seq`: Show the next number, Fire
  // once at zero, or Stale when another start or a cancel moved the number on. After Fire or
  // Stale every step is Stale.
  Step tick(uint64_t current_seq);

 private:
  uint32_t remaining_;
  uint64_t seq_;
  bool done_ = false;
};

}  // namespace vexil_app::shot_delivery
