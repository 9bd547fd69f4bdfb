// One take of "vexil-live" (see capture_thread.h), split into the steps run_capture_thread runs
// in order: the start (disk, bundle, capturers in their fixed order, ready), the control loop,
// and the stop with the bundle's finish. The steps share the take's state here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_app/live/capture_thread.h"
#include "vexil_app/session_store/session_writer.h"
#include "vexil_capture/clock.h"

namespace vexil_app::live {

inline constexpr uint32_t kScreenFps = 60;
inline constexpr uint32_t kCameraFps = 30;

// A file of a few megabytes made at the start and removed just before the event database and the
// manifest are closed, so a disk that fills up during the take still has room for them.
inline constexpr size_t kReserveBytes = 8u << 20;

class Reserve {
 public:
  explicit Reserve(std::filesystem::path path);
  ~Reserve() { release(); }
  Reserve(const Reserve&) = delete;
  Reserve& operator=(const Reserve&) = delete;
  void release();

 private:
  std::filesystem::path path_;
  bool made_ = false;
};

struct Take {
  explicit Take(ThreadContext& context);

  ThreadContext& ctx;
  const CaptureServices& services;
  LiveConfig& cfg;
  TelemetryCell& telemetry;
  session_store::Stopwatch watch;
  // What is recorded.
  bool ios = false, display = false, window = false, sys = false;
  unsigned audio_tracks = 0;

  // The bundle and its writers.
  std::filesystem::path bundle;
  std::optional<session_store::SessionWriter> writer;
  std::optional<Reserve> reserve;
  std::optional<EventChannel::Receiver> event_rx;
  std::optional<SampleChannel::Receiver> sample_rx;
  std::optional<SampleChannel::Sender> sample_tx;
  std::optional<EventChannel::Sender> events_tx;
  std::shared_ptr<WriterCell> screen_cell = std::make_shared<WriterCell>();
  std::shared_ptr<WriterCell> camera_cell = std::make_shared<WriterCell>();
  std::shared_ptr<std::atomic<uint64_t>> screen_frames = std::make_shared<std::atomic<uint64_t>>(0);
  std::shared_ptr<std::atomic<uint64_t>> dropped_frames =
      std::make_shared<std::atomic<uint64_t>>(0);
  std::shared_ptr<WriteFailure> failure = std::make_shared<WriteFailure>();
  std::shared_ptr<std::atomic<bool>> camera_on = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::atomic<bool>> mic_muted = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> sys_muted = std::make_shared<std::atomic<bool>>(false);
  // The movie's first frame: the computer's sound starts with it.
  vexil_capture::SharedPictureStart picture_start = std::make_shared<vexil_capture::PictureStart>();

  // The capturers.
  std::unique_ptr<CameraSource> camera;
  std::unique_ptr<ScreenSource> screen;
  std::unique_ptr<MicSource> mic;
  std::shared_ptr<SystemAudioCell> sys_cell = std::make_shared<SystemAudioCell>();
  // The computer's sound still records (it may be dropped while the others go on).
  bool sys_running = false;
  bool screen_video = false;
  vexil_capture::CaptureFilterOptions options;
  vexil_capture::clock::SessionClock clock{0};

  // What the control loop leaves for the finish.
  std::vector<std::pair<uint64_t, uint64_t>> pauses;
  uint64_t duration_ms = 0;
  uint64_t stop_ns = 0;  // when the stop came, on the capture clock (nanoseconds since its start)
  uint64_t bundle_bytes = 0;

  // Sends the failure as the start's reply (when it was not sent yet) and returns it.
  vexil_core::Err<vexil_capture::CaptureError> reply_failed(vexil_capture::CaptureError error);
  // A start failure once the marker exists: stops what runs, empties or removes the bundle, and
  // replies.
  vexil_core::Err<vexil_capture::CaptureError> fail_started(vexil_capture::CaptureError error);
  // A camera that did not open: the other tracks go on, and the take says so.
  void camera_failed(const std::string& error);
  // Stops the microphone and the computer's sound.
  void stop_audio();
  // The computer's sound is one track among others: when it cannot be had (no sound server, the
  // chosen app gone), the take goes on without it and says so.
  void drop_system_audio(const std::string& error);
};

// A line of the take's own log (standard error): `prefix` then `text`.
void stderr_line(const char* prefix, const std::string& text);

// The start, up to the ready reply; an error has been replied and cleaned up.
vexil_core::Result<void, vexil_capture::CaptureError> start_take(Take& take);
// Serves the commands until Stop (or a writer that cannot write), keeping the telemetry.
void run_control_loop(Take& take);
// Stops the capturers, finishes the movies, writes the manifest and removes the marker.
vexil_core::Result<LiveSummary, vexil_capture::CaptureError> finish_take(Take& take);

}  // namespace vexil_app::live
