// The screen stream of a recording as the layers above the capture layer see it, whatever the
// window system: the frames of a display, an area or a window with the input events and the
// computer's sound beside them. `platform_screen_recorder` makes the session's (X11); tests stand
// fakes in for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "vexil_capture/audio.h"
#include "vexil_capture/clock.h"
#include "vexil_capture/error.h"
#include "vexil_capture/input.h"
#include "vexil_capture/provider.h"
#include "vexil_capture/stream.h"
#include "vexil_capture/target.h"

namespace vexil_capture {

class ScreenRecorder {
 public:
  virtual ~ScreenRecorder() = default;
  // Fills the shareable-content cache before the start.
  virtual CaptureStatus warmup() = 0;
  // Starts the input-event monitor with `sink`, unless one already runs.
  virtual CaptureStatus attach_events(EventSink sink) = 0;
  // The computer's sound goes to `sink` from the next start on.
  virtual void set_audio_sink(AudioSink sink) = 0;
  // Only this application's sound; none or empty: every application's.
  virtual void set_audio_app(std::optional<std::string> app) = 0;
  virtual CaptureStatus start(const CaptureTarget& target, FrameSink frames, EventSink events) = 0;
  // The computer's sound without screen video.
  virtual CaptureStatus start_audio_only(const CaptureTarget& target) = 0;
  // Opens the computer's sound of the chosen application ahead of a take, for the take to pick
  // up from its clock's start (a sound server's first sound to a new stream comes late).
  virtual void prime_audio() {}
  // Stops following a recorded window's size (stop also does).
  virtual void stop_size_follower() {}
  // The frames a second the running stream asks for from its next tick on.
  virtual void set_frame_rate(uint32_t /*fps*/) {}
  virtual CaptureStatus stop() = 0;
  // The rectangle the recording covers now; none before the first start, kept after stop.
  virtual std::optional<Rect> capture_rect() const = 0;
  // Why no clicks or keys are recorded, when that is so.
  virtual std::optional<std::string> input_warning() const = 0;
};

// The session's screen recorder on the default backend. `owner_pid` restricts recorded clicks and
// keys to that process (window recordings).
std::unique_ptr<ScreenRecorder> platform_screen_recorder(clock::SessionClock clock,
                                                         CaptureFilterOptions options,
                                                         std::optional<int32_t> owner_pid);

}  // namespace vexil_capture
