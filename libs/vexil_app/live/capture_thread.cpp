#include "vexil_app/live/capture_thread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "vexil_app/library.h"
#include "vexil_app/live/frame_rate.h"
#include "vexil_app/live/session.h"
#include "vexil_app/recovery.h"
#include "vexil_app/session_store/session_writer.h"
#include "vexil_capture/wav.h"

namespace vexil_app::live {

namespace {

namespace fs = std::filesystem;
namespace vc = vexil_capture;
using session_store::SessionError;
using session_store::TrackEntry;
using session_store::TrackKind;
using vexil_core::Err;

constexpr int64_t kMs = 1'000'000;
constexpr auto kCommandWait = std::chrono::milliseconds(250);
constexpr int64_t kRateEveryNs = 400 * kMs;
constexpr int64_t kSizeEveryNs = 2000 * kMs;
// In-flight events and samples get this long, on the machine's clock, before the capturers stop.
constexpr auto kDrain = std::chrono::milliseconds(220);
constexpr auto kDrainStep = std::chrono::milliseconds(20);
constexpr uint32_t kScreenFps = 60;
constexpr uint32_t kCameraFps = 30;
constexpr uint32_t kDefaultWidth = 1920;
constexpr uint32_t kDefaultHeight = 1080;

void stderr_line(const char* prefix, const std::string& text) {
  std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

// A sound file with more than its header.
bool holds_samples(const fs::path& wav) {
  std::error_code ec;
  const auto size = fs::file_size(wav, ec);
  return !ec && size > vc::wav::kHeaderBytes;
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Creates the missing folders above a bundle, private to the user.
bool make_parents(const fs::path& dir, std::string* error) {
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) break;
    missing.push_back(p);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      *error = errno_text(errno);
      return false;
    }
  }
  return true;
}

// Creates the bundle folder (0700). A new bundle is never an existing folder: a taken name moves
// on to "-2", "-3", ...; only a reused bundle may exist already.
vexil_core::Result<fs::path, std::string> create_bundle(const fs::path& bundle, bool reuse) {
  std::string error;
  if (!make_parents(bundle.parent_path(), &error)) return Err{error};
  if (reuse) {
    struct stat st {};
    if (::lstat(bundle.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return bundle;
  }
  const std::string name = bundle.filename().string();
  const std::string base =
      library::is_project_bundle_name(name) ? name.substr(0, name.rfind('.')) : name;
  fs::path candidate = bundle;
  for (int n = 2; n < 10000; ++n) {
    if (::mkdir(candidate.c_str(), 0700) == 0) return candidate;
    if (errno != EEXIST || reuse) return Err{errno_text(errno)};
    candidate = bundle.parent_path() /
                (base + "-" + std::to_string(n) + "." + std::string(library::kBundleExtension));
  }
  return Err{errno_text(EEXIST)};
}

// A file of a few megabytes made at the start and removed just before the event database and the
// manifest are closed, so a disk that fills up during the take still has room for them.
constexpr size_t kReserveBytes = 8u << 20;

class Reserve {
 public:
  explicit Reserve(fs::path path) : path_(std::move(path)) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    made_ = true;
    // Real blocks, not a hole: the space must be taken now to be given back later.
    if (::posix_fallocate(fd, 0, static_cast<off_t>(kReserveBytes)) != 0) {
      const std::vector<char> zeros(1 << 16, 0);
      for (size_t done = 0; done < kReserveBytes; done += zeros.size())
        if (::write(fd, zeros.data(), zeros.size()) < 0) break;
    }
    ::close(fd);
  }
  ~Reserve() { release(); }
  Reserve(const Reserve&) = delete;
  Reserve& operator=(const Reserve&) = delete;
  void release() {
    if (made_) ::unlink(path_.c_str());
    made_ = false;
  }

 private:
  fs::path path_;
  bool made_ = false;
};

struct Restorer {
  const CaptureServices& services;
  ~Restorer() {
    library::set_running_bundle(std::nullopt);
    if (services.restore_stage) services.restore_stage();
    if (services.release_system_audio) services.release_system_audio();
  }
};

}  // namespace

uint64_t recording_bytes_per_second(std::optional<std::pair<uint32_t, uint32_t>> screen,
                                    unsigned audio_tracks) {
  const uint64_t video =
      screen ? vc::encoder::VtMovEncoder::bits_per_second(screen->first, screen->second,
                                                          static_cast<int32_t>(kScreenFps)) /
                   8
             : 0;
  return video + 192'000ull * audio_tracks;
}

uint64_t required_disk_bytes(uint64_t bytes_per_second,
                             std::optional<std::chrono::milliseconds> max) {
  const uint64_t secs =
      max ? static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(*max).count())
          : kPlannedTakeSecs;
  return bytes_per_second * secs / 4 * 5 + kReserveBytes;
}

vexil_core::Result<LiveSummary, std::string> run_capture_thread(ThreadContext ctx) {
  const CaptureServices& services = ctx.services;
  Restorer restorer{services};
  LiveConfig& cfg = ctx.config;
  TelemetryCell& telemetry = *ctx.telemetry;
  auto reply_failed = [&](std::string text) -> vexil_core::Result<LiveSummary, std::string> {
    if (ctx.ready) ctx.ready->send(ReadyReply{false, text, {}});
    ctx.ready.reset();
    return Err{std::move(text)};
  };

  session_store::Stopwatch watch("live::start", services.monotonic_now_ns);
  const bool ios = std::holds_alternative<vc::CaptureTarget::IosDevice>(cfg.target.value);
  const bool display = std::holds_alternative<vc::CaptureTarget::Display>(cfg.target.value);
  const bool window = std::holds_alternative<vc::CaptureTarget::Window>(cfg.target.value);
  const bool sys = cfg.system_audio && !ios;
  const unsigned audio_tracks = (cfg.mic ? 1u : 0u) + (sys ? 1u : 0u);

  // Disk, folder, event database, marker.
  auto free = services.free_disk_space(cfg.bundle);
  if (!free.ok()) return reply_failed(SessionError::io(free.error()).message());
  const uint64_t need = required_disk_bytes(
      recording_bytes_per_second(cfg.screen || ios ? std::optional(cfg.video_size) : std::nullopt,
                                 audio_tracks),
      cfg.max_duration);
  if (need > free.value())
    return reply_failed(SessionError::not_enough_disk(need, free.value()).message());
  auto made = create_bundle(cfg.bundle, cfg.keep_title);
  if (!made.ok()) return reply_failed(SessionError::io(made.error()).message());
  const fs::path bundle = made.value();
  library::set_running_bundle(bundle);
  auto created = session_store::EventWriter::create(bundle);
  if (!created.ok()) return reply_failed(created.error().message());
  session_store::SessionWriter writer(std::move(created.value()), bundle);
  (void)recovery::write_recording_lock(bundle);
  Reserve reserve(bundle / recovery::kReserveName);
  watch.mark("writer");

  auto [event_tx, event_rx] = vexil_core::channel<vc::CaptureEvent>();
  auto [sample_tx_value, sample_rx] = vexil_core::channel<vc::SampleTime>();
  std::optional<SampleChannel::Sender> sample_tx(std::move(sample_tx_value));
  std::optional<EventChannel::Sender> events_tx(std::move(event_tx));
  auto screen_cell = std::make_shared<WriterCell>();
  screen_cell->writer.emplace(bundle / "screen.mov", kScreenFps);
  auto camera_cell = std::make_shared<WriterCell>();
  camera_cell->writer.emplace(bundle / "camera.mov", kCameraFps);
  auto screen_frames = std::make_shared<std::atomic<uint64_t>>(0);
  auto dropped_frames = std::make_shared<std::atomic<uint64_t>>(0);
  auto failure = std::make_shared<WriteFailure>();
  auto camera_on = std::make_shared<std::atomic<bool>>(true);
  auto mic_muted = std::make_shared<std::atomic<bool>>(false);
  auto sys_muted = std::make_shared<std::atomic<bool>>(false);
  (void)writer.events().set_track_meta("screen", kScreenFps, std::nullopt, std::nullopt);

  std::unique_ptr<CameraSource> camera;
  std::unique_ptr<ScreenSource> screen;
  std::unique_ptr<MicSource> mic;
  auto sys_cell = std::make_shared<SystemAudioCell>();

  auto camera_failed = [&](const std::string& error) {
    stderr_line("camera not started (the other tracks go on): ", error);
    std::lock_guard lock(telemetry.mu);
    telemetry.value.warning = "camera did not open: " + error;
    telemetry.value.camera_failed = true;
  };
  // A start failure once the marker exists: stop what runs, then empty or remove the bundle.
  auto fail_started = [&](std::string text) {
    if (camera) (void)camera->stop();
    if (screen) (void)screen->stop();
    camera.reset();
    screen.reset();
    for (auto* cell : {screen_cell.get(), camera_cell.get()}) {
      std::lock_guard lock(cell->mu);
      cell->writer.reset();
    }
    writer.events().close();
    library::set_running_bundle(std::nullopt);
    if (cfg.keep_title)
      (void)library::clear_recording_keep_title(bundle);
    else
      (void)library::remove_bundle(bundle.parent_path(), bundle);
    return reply_failed(std::move(text));
  };

  if (cfg.camera) {
    (void)writer.events().set_track_meta("camera", kCameraFps, std::nullopt, std::nullopt);
    camera = services.make_camera(cfg.camera_index, std::max<uint32_t>(cfg.camera_max_size.first, 2),
                                  std::max<uint32_t>(cfg.camera_max_size.second, 2));
    auto started = camera->start(
        camera_frame_handler(*sample_tx, camera_on, ctx.preview, camera_cell, failure));
    if (!started.ok()) {
      camera_failed(started.error().message());
      camera.reset();
    }
  }
  watch.mark("camera");

  vc::CaptureFilterOptions options;
  options.include_menu_bar = cfg.include_menu_bar;
  options.window_only = window;
  if (ios) {
    return fail_started(
        vc::CaptureError::target_unavailable("iOS devices cannot be recorded on this system")
            .message());
  }
  if (cfg.screen || cfg.system_audio) {
    // The computer's sound opens first (the warmup runs meanwhile): in step at the clock's start.
    if (sys && services.prime_system_audio) services.prime_system_audio(cfg.audio_app);
    auto warm = services.make_screen(vc::clock::SessionClock(services.monotonic_now_ns()), options,
                                     std::nullopt);
    auto warmed = warm->warmup();
    warm.reset();
    if (!warmed.ok()) return fail_started(warmed.error().message());
    if (sys && services.await_system_audio) services.await_system_audio();
    watch.mark("screen warmup");
    if (display) {
      if (services.apply_stage) services.apply_stage(cfg.stage);
      watch.mark("stage apply");
    }
  }

  const int64_t t0 = services.monotonic_now_ns();
  const vc::clock::SessionClock clock(t0);
  if (camera) camera->begin(t0);

  if (cfg.screen || sys) {
    std::optional<int32_t> owner;
    if (cfg.screen && window && services.window_owner_pid) {
      owner = services.window_owner_pid(std::get<vc::CaptureTarget::Window>(cfg.target.value).id);
      if (owner && *owner <= 0) owner.reset();
    }
    screen = services.make_screen(clock, options, owner);
    auto attached = screen->attach_events(event_handler(*events_tx, cfg.record_keystrokes));
    if (!attached.ok()) return fail_started(attached.error().message());
    watch.mark("attach events");
  }

  if (cfg.mic) {
    mic = services.make_mic(AudioParams{bundle / "audio_mic.wav", clock, mic_muted, *sample_tx});
    auto started = mic->start();
    if (!started.ok()) {
      mic.reset();
      return fail_started(started.error().message());
    }
    if (auto format = mic->format())
      (void)writer.events().set_track_meta("mic", std::nullopt, format->first, format->second);
  }
  watch.mark("mic");

  auto stop_audio = [&] {
    {
      std::lock_guard lock(sys_cell->mu);
      if (sys_cell->sink) (void)sys_cell->sink->stop();
      sys_cell->sink.reset();
    }
    if (mic) (void)mic->stop();
    mic.reset();
  };
  // The computer's sound is one track among others: when it cannot be had (no sound server, the
  // chosen app gone), the take goes on without it and says so; alone, it fails the start.
  bool sys_running = sys;
  auto drop_system_audio = [&](const std::string& error) {
    {
      std::lock_guard lock(sys_cell->mu);
      if (sys_cell->sink) (void)sys_cell->sink->stop();
      sys_cell->sink.reset();
    }
    std::error_code ec;
    fs::remove(bundle / "audio_sys.wav", ec);
    sys_running = false;
    stderr_line("system audio not started (the other tracks go on): ", error);
    std::lock_guard lock(telemetry.mu);
    telemetry.value.system_audio_error = error;
  };
  const bool others_record = cfg.screen || cfg.mic || camera;
  if (sys) {
    (void)writer.events().set_track_meta("sys", std::nullopt, 48000, 2);
    auto sink = services.make_system_audio(
        AudioParams{bundle / "audio_sys.wav", clock, sys_muted, *sample_tx});
    auto started = sink->start();
    if (!started.ok()) {
      if (!others_record) {
        stop_audio();
        return fail_started(started.error().message());
      }
      drop_system_audio(started.error().message());
    } else {
      std::lock_guard lock(sys_cell->mu);
      sys_cell->sink = std::move(sink);
    }
  }
  watch.mark("sys audio");

  if (screen) {
    // The picture starts first; the sound joins it, so a sound that fails leaves the picture.
    if (cfg.screen) {
      auto started = screen->start(
          cfg.target,
          screen_frame_handler(*sample_tx, screen_cell, screen_frames, failure, dropped_frames),
          [](vc::CaptureEvent) {});
      if (!started.ok()) {
        stop_audio();
        return fail_started(started.error().message());
      }
    }
    if (sys_running) {
      screen->set_audio_sink(system_audio_handler(sys_cell));
      screen->set_audio_app(cfg.audio_app);
      auto started = screen->start_audio_only(cfg.target);
      if (!started.ok()) {
        if (!others_record) {
          stop_audio();
          return fail_started(started.error().message());
        }
        drop_system_audio(started.error().message());
      }
    }
  }
  watch.mark("capture start");
  // The audio writers create their files with the process's mask; a bundle holds what was said
  // and heard, so its files are the user's alone.
  for (const char* name : {"audio_mic.wav", "audio_sys.wav"}) (void)::chmod((bundle / name).c_str(), 0600);

  const bool screen_video = screen && cfg.screen;
  std::optional<std::string> input_warning = screen ? screen->input_warning() : std::nullopt;
  if (input_warning) stderr_line("warning: ", *input_warning);
  {
    std::lock_guard lock(telemetry.mu);
    telemetry.value.input_warning = input_warning;
    telemetry.value.camera_failed = cfg.camera && !camera;
    telemetry.value.configured_fps = screen_video ? kScreenFps : 0;
  }
  watch.mark("ready");
  if (ctx.ready) ctx.ready->send(ReadyReply{true, {}, bundle});
  ctx.ready.reset();
  sample_tx.reset();
  events_tx.reset();

  // The control loop.
  auto now_ns = [&] { return services.monotonic_now_ns(); };
  auto session_ms = [&] { return clock.t_ms_at(now_ns()); };
  std::vector<std::pair<uint64_t, uint64_t>> pauses;
  std::optional<uint64_t> open_pause;
  auto paused_ms = [&](uint64_t at) {
    uint64_t total = 0;
    for (auto [s, e] : pauses) total += e > s ? e - s : 0;
    if (open_pause && at > *open_pause) total += at - *open_pause;
    return total;
  };
  int64_t rate_mark_ns = now_ns();
  uint64_t rate_mark_count = 0;
  int64_t size_mark_ns = now_ns();
  uint64_t bundle_bytes = 0;
  float fps = 0;
  // A machine that cannot keep the screen's rate gets a lower one on purpose, not random gaps.
  FrameRateGovernor governor(kScreenFps, now_ns());
  for (;;) {
    auto command = ctx.commands.recv_timeout(kCommandWait);
    if (!command.ok() && command.error() == vexil_core::RecvError::Disconnected) break;
    if (command.ok()) {
      const auto& v = command.value().value;
      if (std::holds_alternative<LiveCommand::Stop>(v)) break;
      if (std::holds_alternative<LiveCommand::Pause>(v)) {
        if (!open_pause) open_pause = session_ms();
      } else if (std::holds_alternative<LiveCommand::Resume>(v)) {
        if (open_pause) {
          pauses.emplace_back(*open_pause, session_ms());
          open_pause.reset();
        }
      } else if (const auto* c = std::get_if<LiveCommand::SetCameraEnabled>(&v)) {
        camera_on->store(c->enabled, std::memory_order_relaxed);
      }
    }
    drain_events(event_rx, writer.events(), failure.get());
    drain_samples(sample_rx, writer.events(), failure.get());
    if (failure->failed.load(std::memory_order_relaxed)) {
      // A writer that cannot write ends the take: what was written is finished and kept.
      if (auto text = failure->first_message()) set_fatal_error(telemetry, *text);
      break;
    }
    if (camera) {
      if (auto setup = camera->take_setup_result(); setup && !setup->ok())
        camera_failed(setup->error().message());
    }
    const uint64_t count = screen_frames->load(std::memory_order_relaxed);
    const int64_t now = now_ns();
    if (now - rate_mark_ns >= kRateEveryNs) {
      const double secs = std::max(static_cast<double>(now - rate_mark_ns) / 1e9, 0.001);
      fps = static_cast<float>(static_cast<double>(count > rate_mark_count ? count - rate_mark_count : 0) / secs);
      rate_mark_ns = now;
      rate_mark_count = count;
    }
    if (screen_video) {
      if (const auto rate = governor.observe(count, now)) {
        screen->set_frame_rate(*rate);
        std::fprintf(stderr, "screen rate now %u fps (%u asked for)\n", *rate, kScreenFps);
      }
    }
    const uint64_t at = clock.t_ms_at(now);
    const uint64_t paused = paused_ms(at);
    const uint64_t recorded = at > paused ? at - paused : 0;
    if (now - size_mark_ns >= kSizeEveryNs) {
      bundle_bytes = 0;
      add_dir_size(bundle, bundle_bytes);
      size_mark_ns = now;
    }
    std::lock_guard lock(telemetry.mu);
    telemetry.value.recorded_ms = recorded;
    telemetry.value.bundle_bytes = bundle_bytes;
    telemetry.value.events = writer.events().events_appended();
    telemetry.value.screen_frames = count;
    telemetry.value.dropped_frames = dropped_frames->load(std::memory_order_relaxed);
    telemetry.value.screen_fps = fps;
    telemetry.value.lowered_fps = governor.lowered();
  }

  // Stopping.
  const uint64_t end = session_ms();
  const uint64_t paused_at_end = paused_ms(end);
  const uint64_t duration = end > paused_at_end ? end - paused_at_end : 0;
  if (open_pause) {
    pauses.emplace_back(*open_pause, std::max(*open_pause, session_ms()));
    open_pause.reset();
  }
  if (screen) screen->stop_size_follower();
  for (const auto until = std::chrono::steady_clock::now() + kDrain;;) {
    drain_events(event_rx, writer.events(), failure.get());
    drain_samples(sample_rx, writer.events(), failure.get());
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kDrainStep));
  }
  if (camera) {
    if (auto stopped = camera->stop(); !stopped.ok())
      stderr_line("camera stop failed: ", stopped.error().message());
  }
  const std::optional<vc::Rect> rect = screen ? screen->capture_rect() : std::nullopt;
  if (screen) {
    if (auto stopped = screen->stop(); !stopped.ok())
      set_fatal_error(telemetry, stopped.error().message());
  }
  drain_events(event_rx, writer.events(), failure.get());
  drain_samples(sample_rx, writer.events(), failure.get());
  {
    std::lock_guard lock(sys_cell->mu);
    if (sys_cell->sink) {
      if (auto stopped = sys_cell->sink->stop(); !stopped.ok())
        set_fatal_error(telemetry, stopped.error().message());
    }
  }
  if (mic) {
    if (auto stopped = mic->stop(); !stopped.ok())
      set_fatal_error(telemetry, stopped.error().message());
  }
  // The capturers let go of their handlers (and with them the writer cells).
  screen.reset();

  uint64_t camera_count = 0;
  if (camera) {
    (void)camera->stop();
    camera.reset();
    auto taken = take_video_writer(camera_cell, &camera_count);
    if (!taken.ok()) {
      set_fatal_error(telemetry, taken.error());
      camera_count = 0;
    } else if (taken.value().dimensions()) {
      if (auto finished = finish_movie(taken.value()); !finished.ok())
        set_fatal_error(telemetry, finished.error().message());
    } else {
      camera_count = 0;
    }
  }

  uint64_t screen_count = 0;
  session_store::CanvasSize canvas{kDefaultWidth, kDefaultHeight};
  {
    auto taken = take_video_writer(screen_cell, &screen_count);
    if (!taken.ok()) {
      set_fatal_error(telemetry, taken.error());
      return Err{taken.error()};
    }
    if (const auto dims = taken.value().dimensions()) {
      canvas = {dims->first, dims->second};
      // A movie that could not be finished keeps its whole fragments: it stays listed.
      if (auto finished = finish_movie(taken.value()); !finished.ok()) {
        failure->report("screen movie", finished.error().message());
        set_fatal_error(telemetry, finished.error().message());
      }
    } else {
      std::error_code ec;
      fs::remove(bundle / "screen.mov", ec);
      screen_count = 0;
    }
  }

  session_store::SessionManifest manifest;
  manifest.canvas = canvas;
  manifest.capture_rect =
      rect ? session_store::CaptureRect{rect->x, rect->y, rect->width, rect->height}
           : session_store::CaptureRect{0, 0, static_cast<double>(canvas.width),
                                        static_cast<double>(canvas.height)};
  if (screen_count > 0) manifest.tracks.push_back({TrackKind::Screen, "screen.mov"});
  if (camera_count > 0) manifest.tracks.push_back({TrackKind::Camera, "camera.mov"});
  // A sound file that holds no samples (only its header) is no track.
  if (cfg.mic && holds_samples(bundle / "audio_mic.wav"))
    manifest.tracks.push_back({TrackKind::MicAudio, "audio_mic.wav"});
  if (sys_running && holds_samples(bundle / "audio_sys.wav"))
    manifest.tracks.push_back({TrackKind::SystemAudio, "audio_sys.wav"});
  manifest.pauses = pauses;
  drain_events(event_rx, writer.events(), failure.get());
  drain_samples(sample_rx, writer.events(), failure.get());
  const uint64_t events = writer.events().events_appended();
  // The room kept aside at the start lets the database and the manifest close on a full disk.
  reserve.release();
  if (auto finished = std::move(writer).finish(manifest); !finished.ok())
    return Err{finished.error().message()};
  recovery::clear_recording_lock(bundle);
  bundle_bytes = 0;
  add_dir_size(bundle, bundle_bytes);
  {
    std::lock_guard lock(telemetry.mu);
    telemetry.value.bundle_bytes = bundle_bytes;
    telemetry.value.events = events;
    telemetry.value.screen_frames = screen_count;
    telemetry.value.finished = true;
  }
  LiveSummary summary;
  summary.bundle = bundle;
  summary.duration = std::chrono::milliseconds(duration);
  summary.bundle_bytes = bundle_bytes;
  summary.events = events;
  summary.screen_frames = screen_count;
  summary.camera_frames = camera_count;
  summary.dropped_frames = dropped_frames->load(std::memory_order_relaxed);
  summary.ended_by = failure->first_message();
  {
    std::lock_guard lock(telemetry.mu);
    summary.system_audio_error = telemetry.value.system_audio_error;
  }
  return summary;
}

}  // namespace vexil_app::live
