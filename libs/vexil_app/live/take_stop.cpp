// The running take and its end: the control loop serves the commands and keeps the telemetry;
// the stop drains what is in flight, stops the capturers, finishes the movies and writes the
// manifest.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <variant>

#include "vexil_app/live/frame_rate.h"
#include "vexil_app/live/take.h"
#include "vexil_app/recovery.h"
#include "vexil_capture/wav.h"

namespace vexil_app::live {

namespace {

namespace fs = std::filesystem;
namespace vc = vexil_capture;
using session_store::TrackKind;
using vexil_core::Err;

constexpr int64_t kMs = 1'000'000;
constexpr auto kCommandWait = std::chrono::milliseconds(250);
constexpr int64_t kRateEveryNs = 400 * kMs;
constexpr int64_t kSizeEveryNs = 2000 * kMs;
// In-flight events and samples get this long, on the machine's clock, before the capturers stop.
constexpr auto kDrain = std::chrono::milliseconds(220);
constexpr auto kDrainStep = std::chrono::milliseconds(20);
constexpr uint32_t kDefaultWidth = 1920;
constexpr uint32_t kDefaultHeight = 1080;

// A sound file with more than its header.
bool holds_samples(const fs::path& wav) {
  std::error_code ec;
  const auto size = fs::file_size(wav, ec);
  return !ec && size > vc::wav::kHeaderBytes;
}

void drain(Take& t) {
  drain_events(*t.event_rx, t.writer->events(), t.failure.get());
  drain_samples(*t.sample_rx, t.writer->events(), t.failure.get());
}

// Gives in-flight events and samples their time, then stops every capturer.
std::optional<vc::Rect> stop_capturers(Take& t) {
  if (t.screen) t.screen->stop_size_follower();
  for (const auto until = std::chrono::steady_clock::now() + kDrain;;) {
    drain(t);
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kDrainStep));
  }
  if (t.camera) {
    if (auto stopped = t.camera->stop(); !stopped.ok())
      stderr_line("camera stop failed: ", stopped.error().message());
  }
  const std::optional<vc::Rect> rect = t.screen ? t.screen->capture_rect() : std::nullopt;
  if (t.screen) {
    if (auto stopped = t.screen->stop(); !stopped.ok())
      set_fatal_error(t.telemetry, stopped.error());
  }
  drain(t);
  {
    std::lock_guard lock(t.sys_cell->mu);
    if (t.sys_cell->sink) {
      if (auto stopped = t.sys_cell->sink->stop(); !stopped.ok())
        set_fatal_error(t.telemetry, stopped.error());
    }
  }
  if (t.mic) {
    if (auto stopped = t.mic->stop(); !stopped.ok()) set_fatal_error(t.telemetry, stopped.error());
  }
  // The capturers let go of their handlers (and with them the writer cells).
  t.screen.reset();
  return rect;
}

// The movie of `cell` runs to the stop, whatever a loaded machine left out of its last moments.
void run_movie_to_the_stop(Take& t, WriterCell& cell, uint32_t fps, uint8_t track,
                           const char* kind) {
  if (t.failure->failed.load(std::memory_order_relaxed)) return;
  auto written = write_newest_to_the_stop(cell, t.stop_ns, fps, track, t.writer->events());
  if (!written.ok()) t.failure->report(kind, written.error());
}

// The camera movie finished; its frame count (0 when it holds none).
uint64_t finish_camera_movie(Take& t) {
  uint64_t camera_count = 0;
  if (t.camera) {
    (void)t.camera->stop();
    t.camera.reset();
    run_movie_to_the_stop(t, *t.camera_cell, kCameraFps, kCameraTrack, "camera movie");
    auto taken = take_video_writer(t.camera_cell, &camera_count);
    if (!taken.ok()) {
      set_fatal_error(t.telemetry, taken.error());
      camera_count = 0;
    } else if (taken.value().dimensions()) {
      if (auto finished = finish_movie(taken.value()); !finished.ok())
        set_fatal_error(t.telemetry, finished.error());
    } else {
      camera_count = 0;
    }
  }
  return camera_count;
}

// The screen movie finished (removed when it holds no frame): its frame count and size.
vexil_core::Result<std::pair<uint64_t, session_store::CanvasSize>, vc::CaptureError>
finish_screen_movie(Take& t) {
  uint64_t screen_count = 0;
  session_store::CanvasSize canvas{kDefaultWidth, kDefaultHeight};
  run_movie_to_the_stop(t, *t.screen_cell, kScreenFps, kScreenTrack, "screen movie");
  auto taken = take_video_writer(t.screen_cell, &screen_count);
  if (!taken.ok()) {
    set_fatal_error(t.telemetry, taken.error());
    return Err{taken.error()};
  }
  if (const auto dims = taken.value().dimensions()) {
    canvas = {dims->first, dims->second};
    // A movie that could not be finished keeps its whole fragments: it stays listed.
    if (auto finished = finish_movie(taken.value()); !finished.ok()) {
      t.failure->report("screen movie", finished.error());
      set_fatal_error(t.telemetry, finished.error());
    }
  } else {
    std::error_code ec;
    fs::remove(t.bundle / "screen.mov", ec);
    screen_count = 0;
  }
  return std::pair{screen_count, canvas};
}

}  // namespace

void run_control_loop(Take& t) {
  const CaptureServices& services = t.services;
  TelemetryCell& telemetry = t.telemetry;
  auto now_ns = [&] { return services.monotonic_now_ns(); };
  auto session_ms = [&] { return t.clock.t_ms_at(now_ns()); };
  std::optional<uint64_t> open_pause;
  auto paused_ms = [&](uint64_t at) {
    uint64_t total = 0;
    for (auto [s, e] : t.pauses) total += e > s ? e - s : 0;
    if (open_pause && at > *open_pause) total += at - *open_pause;
    return total;
  };
  int64_t rate_mark_ns = now_ns();
  uint64_t rate_mark_count = 0;
  int64_t size_mark_ns = now_ns();
  float fps = 0;
  // A machine that cannot keep the screen's rate gets a lower one on purpose, not random gaps.
  FrameRateGovernor governor(kScreenFps, now_ns());
  for (;;) {
    auto command = t.ctx.commands.recv_timeout(kCommandWait);
    if (!command.ok() && command.error() == vexil_core::RecvError::Disconnected) break;
    if (command.ok()) {
      const auto& v = command.value().value;
      if (std::holds_alternative<LiveCommand::Stop>(v)) break;
      if (std::holds_alternative<LiveCommand::Pause>(v)) {
        if (!open_pause) open_pause = session_ms();
      } else if (std::holds_alternative<LiveCommand::Resume>(v)) {
        if (open_pause) {
          t.pauses.emplace_back(*open_pause, session_ms());
          open_pause.reset();
        }
      } else if (const auto* c = std::get_if<LiveCommand::SetCameraEnabled>(&v)) {
        t.camera_on->store(c->enabled, std::memory_order_relaxed);
      }
    }
    drain(t);
    if (t.failure->failed.load(std::memory_order_relaxed)) {
      // A writer that cannot write ends the take: what was written is finished and kept.
      if (auto error = t.failure->first_error()) set_fatal_error(telemetry, *error);
      break;
    }
    if (t.camera) {
      if (auto setup = t.camera->take_setup_result(); setup && !setup->ok())
        t.camera_failed(setup->error().message());
    }
    const uint64_t count = t.screen_frames->load(std::memory_order_relaxed);
    const int64_t now = now_ns();
    if (now - rate_mark_ns >= kRateEveryNs) {
      const double secs = std::max(static_cast<double>(now - rate_mark_ns) / 1e9, 0.001);
      fps = static_cast<float>(
          static_cast<double>(count > rate_mark_count ? count - rate_mark_count : 0) / secs);
      rate_mark_ns = now;
      rate_mark_count = count;
    }
    if (t.screen_video) {
      if (const auto rate = governor.observe(count, now)) {
        t.screen->set_frame_rate(*rate);
        std::fprintf(stderr, "screen rate now %u fps (%u asked for)\n", *rate, kScreenFps);
      }
    }
    const uint64_t at = t.clock.t_ms_at(now);
    const uint64_t paused = paused_ms(at);
    const uint64_t recorded = at > paused ? at - paused : 0;
    if (now - size_mark_ns >= kSizeEveryNs) {
      t.bundle_bytes = 0;
      add_dir_size(t.bundle, t.bundle_bytes);
      size_mark_ns = now;
    }
    std::lock_guard lock(telemetry.mu);
    telemetry.value.recorded_ms = recorded;
    telemetry.value.bundle_bytes = t.bundle_bytes;
    telemetry.value.events = t.writer->events().events_appended();
    telemetry.value.screen_frames = count;
    telemetry.value.dropped_frames = t.dropped_frames->load(std::memory_order_relaxed);
    telemetry.value.screen_fps = fps;
    telemetry.value.lowered_fps = governor.lowered();
  }

  const int64_t stopped_at = now_ns();
  t.stop_ns =
      stopped_at > t.clock.start_ns() ? static_cast<uint64_t>(stopped_at - t.clock.start_ns()) : 0;
  // The length recorded, without the pauses; a pause still open ends here.
  const uint64_t end = session_ms();
  const uint64_t paused_at_end = paused_ms(end);
  t.duration_ms = end > paused_at_end ? end - paused_at_end : 0;
  if (open_pause) t.pauses.emplace_back(*open_pause, std::max(*open_pause, session_ms()));
}

vexil_core::Result<LiveSummary, vc::CaptureError> finish_take(Take& t) {
  const std::optional<vc::Rect> rect = stop_capturers(t);
  const uint64_t camera_count = finish_camera_movie(t);
  auto screen_movie = finish_screen_movie(t);
  if (!screen_movie.ok()) return Err{screen_movie.error()};
  const auto [screen_count, canvas] = screen_movie.value();

  session_store::SessionManifest manifest;
  manifest.canvas = canvas;
  manifest.capture_rect =
      rect ? session_store::CaptureRect{rect->x, rect->y, rect->width, rect->height}
           : session_store::CaptureRect{0, 0, static_cast<double>(canvas.width),
                                        static_cast<double>(canvas.height)};
  if (screen_count > 0) manifest.tracks.push_back({TrackKind::Screen, "screen.mov"});
  if (camera_count > 0) manifest.tracks.push_back({TrackKind::Camera, "camera.mov"});
  // A sound file that holds no samples (only its header) is no track.
  if (t.cfg.mic && holds_samples(t.bundle / "audio_mic.wav"))
    manifest.tracks.push_back({TrackKind::MicAudio, "audio_mic.wav"});
  if (t.sys_running && holds_samples(t.bundle / "audio_sys.wav"))
    manifest.tracks.push_back({TrackKind::SystemAudio, "audio_sys.wav"});
  manifest.pauses = t.pauses;
  drain(t);
  const uint64_t events = t.writer->events().events_appended();
  // The room kept aside at the start lets the database and the manifest close on a full disk.
  t.reserve->release();
  if (auto finished = std::move(*t.writer).finish(manifest); !finished.ok())
    return Err{store_error(finished.error())};
  recovery::clear_recording_lock(t.bundle);
  t.bundle_bytes = 0;
  add_dir_size(t.bundle, t.bundle_bytes);
  {
    std::lock_guard lock(t.telemetry.mu);
    t.telemetry.value.bundle_bytes = t.bundle_bytes;
    t.telemetry.value.events = events;
    t.telemetry.value.screen_frames = screen_count;
    t.telemetry.value.finished = true;
  }
  LiveSummary summary;
  summary.bundle = t.bundle;
  summary.duration = std::chrono::milliseconds(t.duration_ms);
  summary.bundle_bytes = t.bundle_bytes;
  summary.events = events;
  summary.screen_frames = screen_count;
  summary.camera_frames = camera_count;
  summary.dropped_frames = t.dropped_frames->load(std::memory_order_relaxed);
  summary.ended_by = t.failure->first_error();
  {
    std::lock_guard lock(t.telemetry.mu);
    summary.system_audio_error = t.telemetry.value.system_audio_error;
  }
  return summary;
}

}  // namespace vexil_app::live
