// The screen stream of a recording on X11: a grab thread ("vexil-screen-stream", its own X
// connection) reads a display, an area or a window at up to 60 frames a second and hands each
// frame, stamped on the recording clock, to the frame sink; the capturer keeps the rectangle the
// recording covers, follows a recorded window ("vexil-win-size") and owns the recording's
// input-event monitor.
//
// The grab thread calls the sink itself, on absolute deadlines of the monotonic clock: a slow sink
// makes ticks skip, and frames are never queued. Display and area streams read the root window
// and paint the program's own windows out of it (paint_out.h). A window stream reads the window's
// Composite pixmap, which shows the window alone.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "vexil_capture/audio.h"
#include "vexil_capture/clock.h"
#include "vexil_capture/content.h"
#include "vexil_capture/stream.h"
#include "vexil_capture/x11/input_monitor.h"
#include "vexil_core/thread.h"

namespace vexil_capture::pulse {
class SystemAudioStream;
}  // namespace vexil_capture::pulse

namespace vexil_capture::x11 {

// What may differ from a recording's stream (benchmarks, previews).
struct StreamTuning {
  uint32_t frames_per_second = kStreamFramesPerSecond;  // 1 to 60; a recording uses 60
  bool shows_cursor = false;  // composite the XFixes pointer image (recordings: off)
};

class Connection;

// The frames of one stream, read on a connection of its own (the grab thread's). Display and area
// streams read the root window from (x, y); window streams the window's Composite pixmap, named
// again when the window's size changes.
class StreamReader {
 public:
  struct Source {
    bool window = false;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t id = 0;  // the window (window streams)
  };
  StreamReader(std::unique_ptr<Connection> conn, Source source);
  ~StreamReader();
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  // One frame of the configuration's size, with the pointer when it asks for it; none when
  // nothing can be read now.
  std::optional<BgraImage> read(const StreamConfiguration& config);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class X11ScreenCapturer {
 public:
  // `owner_pid` restricts recorded clicks and keys to that process (window recordings);
  // `display_name` empty: $DISPLAY.
  X11ScreenCapturer(CaptureBackend backend, clock::SessionClock clock, CaptureFilterOptions options,
                    std::optional<int32_t> owner_pid, std::string display_name = {});
  // Stops whatever still runs.
  ~X11ScreenCapturer();
  X11ScreenCapturer(const X11ScreenCapturer&) = delete;
  X11ScreenCapturer& operator=(const X11ScreenCapturer&) = delete;

  // Fills the shareable-content cache before the start.
  CaptureStatus warmup();
  // Starts the input-event monitor with `sink`, unless one already runs.
  CaptureStatus attach_events(EventSink sink);
  // Starts the stream of `target`. A stream already running is stopped and joined first.
  CaptureStatus start(const CaptureTarget& target, FrameSink frames, EventSink events);
  // The computer's sound of the recording goes to `sink` (replacing an earlier sink), recorded by a
  // stream beside the grab thread from the next start on.
  void set_audio_sink(AudioSink sink);
  // Only this application's sound (its WM_CLASS); none or empty: every application.
  void set_audio_app(std::optional<std::string> bundle_id);
  // Opens the computer's sound stream of the next start ahead of it, for the app set now (the
  // server's first sound to a new stream comes late: see pulse::prime_audio_stream).
  void prime_audio();
  // The computer's sound without screen video; the target's rectangle still answers capture_rect.
  // When the chosen application's sound cannot be recorded, every application's is.
  CaptureStatus start_audio_only(const CaptureTarget& target);

  // Stops the tracker, the audio, the stream and the monitor. Stopping twice, or without a start,
  // succeeds.
  CaptureStatus stop();
  // The rectangle the recording covers now (global points); none before the first start, kept
  // after stop.
  std::optional<Rect> capture_rect() const;

  // The input monitor's warning (no clicks or keys), when a monitor runs and has one.
  std::optional<std::string_view> input_warning() const;

  // Applies to the next start.
  void set_tuning(StreamTuning tuning) { tuning_ = tuning; }
  // The running stream's frames a second (1 to 60) from its next tick on; nothing while stopped.
  void set_frame_rate(uint32_t fps);

  // The stream's current configuration (the window tracker changes it); none while stopped.
  std::optional<StreamConfiguration> configuration() const;

  struct RectSlot {
    mutable std::mutex mu;
    std::optional<Rect> rect;
  };
  struct StreamState;

 private:
  struct Worker {
    std::shared_ptr<std::atomic<bool>> stop;
    vexil_core::JoinHandle thread;
  };
  // Sets the stop flag and joins the thread; the error holds what the thread's body threw.
  static vexil_core::Result<void, std::string> halt(std::optional<Worker>& worker);

  // System audio beside the screen stream: the audio steps of start (after the stream started;
  // an error stops the stream again) and of stop (before the stream stops) go here. Without an
  // audio sink they do nothing.
  CaptureStatus start_audio(const ContentHandle& content);
  void stop_audio();
  bool stream_carries_audio() const { return false; }

  CaptureBackend backend_;
  clock::SessionClock clock_;
  CaptureFilterOptions options_;
  std::optional<int32_t> owner_pid_;
  std::string display_name_;
  StreamTuning tuning_;

  std::shared_ptr<RectSlot> rect_ = std::make_shared<RectSlot>();
  std::optional<InputMonitor> monitor_;
  std::shared_ptr<StreamState> stream_state_;
  std::optional<Worker> stream_;
  std::optional<Worker> size_tracker_;

  SharedAudioSink audio_sink_;
  std::optional<std::string> audio_app_;
  std::unique_ptr<pulse::SystemAudioStream> audio_stream_;
};

static_assert(ScreenCapturer<X11ScreenCapturer>);

}  // namespace vexil_capture::x11
