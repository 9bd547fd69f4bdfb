// What the recording capturers hand on: one video frame with its time on the recording clock.
// The screen stream, the camera and the (absent) iOS devices fill the same record; the video
// writer takes its BGRA bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vexil_capture {

// One captured frame. `bgra` holds width × height × 4 bytes, rows packed end to end, alpha 255.
// Frames on Linux always carry their bytes: there is no retained native image buffer.
struct VideoFrame {
  std::vector<std::uint8_t> bgra;
  std::uint64_t t_ns = 0;  // time on the recording clock
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Called many times, possibly from another thread than its creator's.
using FrameSink = std::function<void(VideoFrame)>;

}  // namespace vexil_capture
