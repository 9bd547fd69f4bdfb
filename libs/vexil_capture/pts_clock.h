// PtsClock: turns the presentation times of one stream output into times on the recording clock.
// The first sample anchors the stream's time to the elapsed recording time; later samples follow
// the presentation time from that anchor, always at least 1 ms after the previous one, and a
// stream that jumps (back more than 50 ms, ahead more than 2 s) or stalls (no new time for more
// than 250 ms) is anchored again to the elapsed time.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace vexil_capture {

class PtsClock {
 public:
  // The recording time of a sample with presentation time `pts_s` (seconds; none when the sample
  // has no valid time) that arrives `elapsed_ns` after the recording's start.
  uint64_t map(std::optional<double> pts_s, uint64_t elapsed_ns);

 private:
  struct Mark {
    double pts_s = 0.0;
    uint64_t t_ns = 0;
  };
  std::mutex mu_;
  std::optional<Mark> anchor_;
  Mark last_;
};

}  // namespace vexil_capture
