#include "vexil_app/shot_delivery/timed_shot.h"

#include <algorithm>

namespace vexil_app::shot_delivery {

uint32_t clamp_timed_delay(uint32_t secs) { return std::clamp<uint32_t>(secs, 1, 60); }

TimedShot::Step TimedShot::tick(uint64_t current_seq) {
  if (done_ || current_seq != seq_) {
    done_ = true;
    return Step::Stale;
  }
  if (remaining_ > 1) {
    --remaining_;
    return Step::Show;
  }
  remaining_ = 0;
  done_ = true;
  return Step::Fire;
}

}  // namespace vexil_app::shot_delivery
