// The start of a take: the disk check, the bundle and its event database, then the capturers in
// their fixed order (camera, screen warm-up and stage, input events, microphone, the computer's
// sound, the picture), each step timed, and the ready reply.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <variant>
#include <vector>

#include "vexil_app/library.h"
#include "vexil_app/live/take.h"
#include "vexil_app/recovery.h"

namespace vexil_app::live {

namespace {

namespace fs = std::filesystem;
namespace vc = vexil_capture;
using session_store::SessionError;
using vexil_core::Err;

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

using Step = vexil_core::Result<void, vc::CaptureError>;

// Disk, folder, event database, marker, the room kept aside.
Step make_bundle(Take& t) {
  const LiveConfig& cfg = t.cfg;
  auto free = t.services.free_disk_space(cfg.bundle);
  if (!free.ok())
    return t.reply_failed(vc::CaptureError::other(SessionError::io(free.error()).message()));
  const uint64_t need = required_disk_bytes(
      recording_bytes_per_second(cfg.screen || t.ios ? std::optional(cfg.video_size) : std::nullopt,
                                 t.audio_tracks),
      cfg.max_duration);
  if (need > free.value())
    return t.reply_failed(
        vc::CaptureError::other(SessionError::not_enough_disk(need, free.value()).message()));
  auto made = create_bundle(cfg.bundle, cfg.keep_title);
  if (!made.ok())
    return t.reply_failed(vc::CaptureError::other(SessionError::io(made.error()).message()));
  t.bundle = made.value();
  library::set_running_bundle(t.bundle);
  auto created = session_store::EventWriter::create(t.bundle);
  if (!created.ok()) return t.reply_failed(store_error(created.error()));
  t.writer.emplace(std::move(created.value()), t.bundle);
  (void)recovery::write_recording_lock(t.bundle);
  t.reserve.emplace(t.bundle / recovery::kReserveName);
  t.watch.mark("writer");

  auto [event_tx, event_rx] = vexil_core::channel<vc::CaptureEvent>();
  auto [sample_tx, sample_rx] = vexil_core::channel<vc::SampleTime>();
  t.events_tx.emplace(std::move(event_tx));
  t.event_rx.emplace(std::move(event_rx));
  t.sample_tx.emplace(std::move(sample_tx));
  t.sample_rx.emplace(std::move(sample_rx));
  t.screen_cell->writer.emplace(t.bundle / "screen.mov", kScreenFps);
  t.camera_cell->writer.emplace(t.bundle / "camera.mov", kCameraFps);
  (void)t.writer->events().set_track_meta("screen", kScreenFps, std::nullopt, std::nullopt);
  return {};
}

void start_camera(Take& t) {
  if (t.cfg.camera) {
    (void)t.writer->events().set_track_meta("camera", kCameraFps, std::nullopt, std::nullopt);
    t.camera = t.services.make_camera(t.cfg.camera_index,
                                      std::max<uint32_t>(t.cfg.camera_max_size.first, 2),
                                      std::max<uint32_t>(t.cfg.camera_max_size.second, 2));
    auto started = t.camera->start(
        camera_frame_handler(*t.sample_tx, t.camera_on, t.ctx.preview, t.camera_cell, t.failure));
    if (!started.ok()) {
      t.camera_failed(started.error().message());
      t.camera.reset();
    }
  }
  t.watch.mark("camera");
}

// The screen's content warmed up, then the desktop staged for a display take.
Step warm_up_screen(Take& t) {
  t.options.include_menu_bar = t.cfg.include_menu_bar;
  t.options.window_only = t.window;
  if (t.ios) {
    return t.fail_started(
        vc::CaptureError::target_unavailable("iOS devices cannot be recorded on this system"));
  }
  if (t.cfg.screen || t.cfg.system_audio) {
    // The computer's sound opens first (the warmup runs meanwhile): in step at the clock's start.
    if (t.sys && t.services.prime_system_audio) t.services.prime_system_audio(t.cfg.audio_app);
    auto warm = t.services.make_screen(vc::clock::SessionClock(t.services.monotonic_now_ns()),
                                       t.options, std::nullopt);
    auto warmed = warm->warmup();
    warm.reset();
    if (!warmed.ok()) return t.fail_started(warmed.error());
    if (t.sys && t.services.await_system_audio) t.services.await_system_audio();
    t.watch.mark("screen warmup");
    if (t.display) {
      if (t.services.apply_stage) t.services.apply_stage(t.cfg.stage);
      t.watch.mark("stage apply");
    }
  }
  return {};
}

// The take's clock starts; the screen capturer is made on it and its input events attached.
Step attach_screen(Take& t) {
  const int64_t t0 = t.services.monotonic_now_ns();
  t.clock = vc::clock::SessionClock(t0);
  if (t.camera) t.camera->begin(t0);
  if (t.cfg.screen || t.sys) {
    std::optional<int32_t> owner;
    if (t.cfg.screen && t.window && t.services.window_owner_pid) {
      owner =
          t.services.window_owner_pid(std::get<vc::CaptureTarget::Window>(t.cfg.target.value).id);
      if (owner && *owner <= 0) owner.reset();
    }
    t.screen = t.services.make_screen(t.clock, t.options, owner);
    auto attached = t.screen->attach_events(event_handler(*t.events_tx, t.cfg.record_keystrokes));
    if (!attached.ok()) return t.fail_started(attached.error());
    t.watch.mark("attach events");
  }
  return {};
}

Step start_mic(Take& t) {
  if (t.cfg.mic) {
    t.mic =
        t.services.make_mic(AudioParams{t.bundle / "audio_mic.wav", t.clock, t.mic_muted,
                                        *t.sample_tx, t.cfg.screen ? t.picture_start : nullptr});
    auto started = t.mic->start();
    if (!started.ok()) {
      t.mic.reset();
      return t.fail_started(started.error());
    }
    if (auto format = t.mic->format())
      (void)t.writer->events().set_track_meta("mic", std::nullopt, format->first, format->second);
  }
  t.watch.mark("mic");
  return {};
}

// Alone, the computer's sound that cannot be had fails the start; beside other tracks it is
// dropped and told.
bool others_record(const Take& t) { return t.cfg.screen || t.cfg.mic || t.camera; }

Step start_system_audio(Take& t) {
  t.sys_running = t.sys;
  if (t.sys) {
    (void)t.writer->events().set_track_meta("sys", std::nullopt, 48000, 2);
    auto sink = t.services.make_system_audio(AudioParams{t.bundle / "audio_sys.wav", t.clock,
                                                         t.sys_muted, *t.sample_tx,
                                                         t.cfg.screen ? t.picture_start : nullptr});
    auto started = sink->start();
    if (!started.ok()) {
      if (!others_record(t)) {
        t.stop_audio();
        return t.fail_started(started.error());
      }
      t.drop_system_audio(started.error().message());
    } else {
      std::lock_guard lock(t.sys_cell->mu);
      t.sys_cell->sink = std::move(sink);
    }
  }
  t.watch.mark("sys audio");
  return {};
}

Step start_capture(Take& t) {
  if (t.screen) {
    // The picture starts first; the sound joins it, so a sound that fails leaves the picture.
    if (t.cfg.screen) {
      auto started =
          t.screen->start(t.cfg.target,
                          screen_frame_handler(*t.sample_tx, t.screen_cell, t.screen_frames,
                                               t.failure, t.dropped_frames, t.picture_start),
                          [](vc::CaptureEvent) {});
      if (!started.ok()) {
        t.stop_audio();
        return t.fail_started(started.error());
      }
    }
    if (t.sys_running) {
      t.screen->set_audio_sink(system_audio_handler(t.sys_cell));
      t.screen->set_audio_app(t.cfg.audio_app);
      auto started = t.screen->start_audio_only(t.cfg.target);
      if (!started.ok()) {
        if (!others_record(t)) {
          t.stop_audio();
          return t.fail_started(started.error());
        }
        t.drop_system_audio(started.error().message());
      }
    }
  }
  t.watch.mark("capture start");
  // The audio writers create their files with the process's mask; a bundle holds what was said
  // and heard, so its files are the user's alone.
  for (const char* name : {"audio_mic.wav", "audio_sys.wav"})
    (void)::chmod((t.bundle / name).c_str(), 0600);
  return {};
}

void announce_ready(Take& t) {
  t.screen_video = t.screen && t.cfg.screen;
  std::optional<std::string> input_warning = t.screen ? t.screen->input_warning() : std::nullopt;
  if (input_warning) stderr_line("warning: ", *input_warning);
  {
    std::lock_guard lock(t.telemetry.mu);
    t.telemetry.value.input_warning = input_warning;
    t.telemetry.value.camera_failed = t.cfg.camera && !t.camera;
    t.telemetry.value.configured_fps = t.screen_video ? kScreenFps : 0;
  }
  t.watch.mark("ready");
  if (t.ctx.ready) t.ctx.ready->send(ReadyReply{std::nullopt, t.bundle});
  t.ctx.ready.reset();
  t.sample_tx.reset();
  t.events_tx.reset();
}

}  // namespace

void stderr_line(const char* prefix, const std::string& text) {
  std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

Reserve::Reserve(fs::path path) : path_(std::move(path)) {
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

void Reserve::release() {
  if (made_) ::unlink(path_.c_str());
  made_ = false;
}

Take::Take(ThreadContext& context)
    : ctx(context),
      services(context.services),
      cfg(context.config),
      telemetry(*context.telemetry),
      watch("live::start", context.services.monotonic_now_ns) {
  ios = std::holds_alternative<vc::CaptureTarget::IosDevice>(cfg.target.value);
  display = std::holds_alternative<vc::CaptureTarget::Display>(cfg.target.value);
  window = std::holds_alternative<vc::CaptureTarget::Window>(cfg.target.value);
  sys = cfg.system_audio && !ios;
  audio_tracks = (cfg.mic ? 1u : 0u) + (sys ? 1u : 0u);
}

vexil_core::Err<vc::CaptureError> Take::reply_failed(vc::CaptureError error) {
  if (ctx.ready) ctx.ready->send(ReadyReply{error, {}});
  ctx.ready.reset();
  return Err{std::move(error)};
}

vexil_core::Err<vc::CaptureError> Take::fail_started(vc::CaptureError error) {
  if (camera) (void)camera->stop();
  if (screen) (void)screen->stop();
  camera.reset();
  screen.reset();
  for (auto* cell : {screen_cell.get(), camera_cell.get()}) {
    std::lock_guard lock(cell->mu);
    cell->writer.reset();
  }
  writer->events().close();
  library::set_running_bundle(std::nullopt);
  if (cfg.keep_title)
    (void)library::clear_recording_keep_title(bundle);
  else
    (void)library::remove_bundle(bundle.parent_path(), bundle);
  return reply_failed(std::move(error));
}

void Take::camera_failed(const std::string& error) {
  stderr_line("camera not started (the other tracks go on): ", error);
  std::lock_guard lock(telemetry.mu);
  telemetry.value.warning = "camera did not open: " + error;
  telemetry.value.camera_failed = true;
}

void Take::stop_audio() {
  {
    std::lock_guard lock(sys_cell->mu);
    if (sys_cell->sink) (void)sys_cell->sink->stop();
    sys_cell->sink.reset();
  }
  if (mic) (void)mic->stop();
  mic.reset();
}

void Take::drop_system_audio(const std::string& error) {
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
}

vexil_core::Result<void, vc::CaptureError> start_take(Take& t) {
  if (auto done = make_bundle(t); !done.ok()) return done;
  start_camera(t);
  for (Step (*step)(Take&) :
       {warm_up_screen, attach_screen, start_mic, start_system_audio, start_capture}) {
    if (auto done = step(t); !done.ok()) return done;
  }
  announce_ready(t);
  return {};
}

}  // namespace vexil_app::live
