// What the recording capturers hand on: one video frame with its time on the recording clock,
// the three capturer interfaces, the configuration of a screen stream and the mapping of
// presentation times onto the recording clock. The screen stream, the camera and the (absent) iOS
// devices fill the same record; the video writer takes its BGRA bytes.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "vexil_capture/error.h"
#include "vexil_capture/input.h"
#include "vexil_capture/provider.h"
#include "vexil_capture/target.h"
#include "vexil_core/result.h"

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

using CaptureStatus = vexil_core::Result<void, CaptureError>;

// The capturer interfaces. Capturers are used with static dispatch only (the recording session
// knows the concrete types), so the interfaces are concepts. A capturer owns the sinks it is given
// and drops them when it no longer needs them.
template <class T>
concept ScreenCapturer = requires(T& c, const CaptureTarget& target, FrameSink frames,
                                  EventSink events) {
  { c.start(target, std::move(frames), std::move(events)) } -> std::same_as<CaptureStatus>;
  { c.stop() } -> std::same_as<CaptureStatus>;
  { std::as_const(c).capture_rect() } -> std::same_as<std::optional<Rect>>;
};

template <class T>
concept CameraCapturer = requires(T& c, FrameSink frames) {
  { c.start(std::move(frames)) } -> std::same_as<CaptureStatus>;
  { c.stop() } -> std::same_as<CaptureStatus>;
};

template <class T>
concept AudioCapturer = requires(T& c) {
  { c.start() } -> std::same_as<CaptureStatus>;
  { c.stop() } -> std::same_as<CaptureStatus>;
};

// The settings of one screen stream.
struct StreamConfiguration {
  uint32_t width = 2;  // even, at least 2
  uint32_t height = 2;
  uint32_t frames_per_second = 60;  // the shortest frame interval is 1 / frames_per_second
  // Composite the pointer into the frames. Recordings leave it out: the editor draws the pointer
  // from the recorded cursor path.
  bool shows_cursor = false;
  // The stream carries the computer's sound itself.
  bool captures_audio = false;
  uint32_t sample_rate = 48000;
  uint32_t channel_count = 2;
  bool excludes_current_process_audio = true;
  bool operator==(const StreamConfiguration&) const = default;
};

inline constexpr uint32_t kStreamFramesPerSecond = 60;

// A stream of `width` × `height` pixels: each side raised to 2 and rounded down to even.
StreamConfiguration stream_configuration(uint32_t width, uint32_t height, bool with_audio);

// Maps the presentation times of one output onto the recording clock. Each output owns its own.
struct PtsClock {
  struct Mark {
    double pts = 0;     // presentation time in seconds
    uint64_t t_ns = 0;  // recording time
  };
  std::mutex mu;
  std::optional<Mark> anchor;
  Mark last;
};

// Nanoseconds from `start_ns` to `now_ns` on the monotonic clock; 0 when the start lies after now.
uint64_t elapsed_ns(int64_t start_ns, int64_t now_ns);

// The recording time of a sample with presentation time `pts` (seconds; none when the sample has
// no valid one), `elapsed` ns after the clock's start. Times strictly rise (by at least 1 ms); a
// presentation time that runs back by more than 50 ms, jumps ahead by more than 2 s, or follows a
// stall of more than 250 ms re-anchors the mapping at the elapsed time.
uint64_t sample_time_ns(std::optional<double> pts, uint64_t elapsed, PtsClock& clock);

// The video output of a stream: stamps frames on the recording clock and hands them to the sink,
// one call at a time. Frames narrower or lower than 2 pixels never reach the sink. A sink that
// threw once gets no further frames.
class VideoOutput {
 public:
  VideoOutput(FrameSink sink, int64_t clock_start_ns);

  // Delivers a frame presented at `pts` seconds (none: no valid time) at monotonic `now_ns`.
  // False when the frame was dropped.
  bool deliver(std::vector<uint8_t> bgra, uint32_t width, uint32_t height,
               std::optional<double> pts, int64_t now_ns);

 private:
  PtsClock pts_;
  std::mutex sink_mu_;
  FrameSink sink_;
  bool sink_failed_ = false;
  int64_t clock_start_ns_;
};

// Pixel buffers of frames a sink has finished with, kept for the next grab of the same size: a
// stream of large frames then reuses memory already in place, where a fresh buffer for every
// frame would be mapped, faulted in and zeroed each time (several milliseconds of the grabbing
// thread for a 1080p frame). A couple of buffers at most are kept.
namespace spare_pixels {
// A kept buffer of exactly `bytes` bytes (its contents are stale), else an empty one.
std::vector<uint8_t> take(size_t bytes);
// Keeps `pixels` for a later `take`; dropped when enough are kept already.
void give_back(std::vector<uint8_t> pixels);
// Frees every kept buffer.
void clear();
}  // namespace spare_pixels

}  // namespace vexil_capture
