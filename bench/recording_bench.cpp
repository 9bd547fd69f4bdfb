// A full recording of a 1920 × 1080 display while a window animates at 60 fps: 10 s of
// LiveSession (screen only, 60 fps) with the frames it dropped, the lowest rate it chose to keep up
// (`lowest_fps`, 60 when it never lowered it) and the CPU seconds it spent per recorded second,
// beside ffmpeg's x11grab of the same display with the writer's settings (libx265
// ultrafast, no B-frames, a key frame every 60 frames, 10 Mbit/s, 2 s fragments) in the same run.
// ffmpeg keeps the frames as grabbed (no duplicates to fill a constant rate), so its count shows
// what it dropped; its row carries the ratio of the two CPU figures. Both rows print in one run.
// The session's row also carries the CPU time per recorded frame of the grabbing thread and of
// the encoder's threads. `processors` is what the run may use (`taskset`). Needs $DISPLAY (an
// Xvfb of 1920 × 1080) and ffmpeg/ffprobe.
//
// BM_FirstFrameWithSound: ten short takes of the display with one application's sound (paplay,
// already well into a tone when each take starts): the recording time of the movie's first frame
// and of the sound file's first sample after the clock's start (median and worst, ms), and in how
// many takes the sound file holds the tone from its first 10 ms. Needs the sound server of
// scripts/test as well.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/live/session.h"
#include "vexil_capture/testing/audio_signal.h"
#include "vexil_core/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr double kSeconds = 10;

// The session's CPU seconds per recorded second, for the ratio on ffmpeg's row; 0 until measured.
double g_live_cpu_s_per_s = 0;

double usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// CPU seconds (user and system) of this process's threads whose name starts with `prefix` (the
// kernel keeps 15 characters of a name).
double thread_cpu_seconds(const std::string& prefix) {
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  double total = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind(prefix, 0) != 0) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the name in parentheses: state is the 3rd, utime the 14th, stime the 15th.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
      if (i == 14) utime = std::atof(field.c_str());
      if (i == 15) {
        stime = std::atof(field.c_str());
        break;
      }
    }
    total += (utime + stime) / tick;
  }
  return total;
}

double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A 1200 × 800 window whose colour and bars change 60 times a second, on its own connection.
class Animation {
 public:
  Animation() {
    thread_ = std::thread([this] {
      xcb_connection_t* c = xcb_connect(nullptr, nullptr);
      if (xcb_connection_has_error(c)) return;
      xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
      const xcb_window_t w = xcb_generate_id(c);
      const uint32_t values[] = {s->black_pixel, 1};
      xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, 300, 100, 1200, 800, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
      xcb_map_window(c, w);
      const xcb_gcontext_t gc = xcb_generate_id(c);
      xcb_create_gc(c, gc, w, 0, nullptr);
      const auto start = std::chrono::steady_clock::now();
      for (uint32_t i = 0; !stop_; ++i) {
        const uint32_t colour = (i * 0x050301u) & 0xffffffu;
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t r{0, 0, 1200, 800};
        xcb_poly_fill_rectangle(c, w, gc, 1, &r);
        const uint32_t bar = ~colour & 0xffffffu;
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &bar);
        const xcb_rectangle_t b{static_cast<int16_t>((i * 17) % 1100), 0, 100, 800};
        xcb_poly_fill_rectangle(c, w, gc, 1, &b);
        xcb_flush(c);
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (i + 1));
      }
      xcb_disconnect(c);
    });
    std::this_thread::sleep_for(300ms);
  }
  ~Animation() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_LiveSession(benchmark::State& state) {
  Animation animation;
  for (auto _ : state) {
    const fs::path dir = fs::temp_directory_path() / "vexil-recording-bench";
    fs::remove_all(dir);
    vexil_app::live::LiveConfig config;
    config.bundle = dir / "Bench.quorrel";
    config.target = vexil_capture::CaptureTarget::Display{0};
    auto started = vexil_app::live::LiveSession::start(config);
    if (!started.ok()) {
      state.SkipWithError(started.error().message().c_str());
      return;
    }
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    // The lowest rate the session chose to keep up (60 when it never had to lower it).
    uint32_t lowest_fps = 60;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSeconds);
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(100ms);
      if (auto lowered = started.value().telemetry().lowered_fps)
        lowest_fps = std::min(lowest_fps, *lowered);
    }
    // The grabbing thread (pixels in, converted into the writer's buffers) and the encoder's
    // threads, read while they still run.
    const double grab_cpu = thread_cpu_seconds("vexil-screen-st");
    const double encode_cpu = thread_cpu_seconds("vexil-venc");
    auto summary = std::move(started.value()).stop();
    const double cpu = cpu_seconds(RUSAGE_SELF) - cpu0;
    if (!summary.ok()) {
      state.SkipWithError(summary.error().message().c_str());
      return;
    }
    const double secs = static_cast<double>(summary.value().duration.count()) / 1000.0;
    const double expected = 60.0 * secs;
    state.counters["frames"] = static_cast<double>(summary.value().screen_frames);
    state.counters["drop_pct"] =
        100.0 * std::max(0.0, expected - static_cast<double>(summary.value().screen_frames)) /
        expected;
    state.counters["cpu_s_per_s"] = cpu / secs;
    const double frames = std::max(1.0, static_cast<double>(summary.value().screen_frames));
    state.counters["grab_cpu_ms_per_frame"] = grab_cpu / frames * 1e3;
    state.counters["encode_cpu_ms_per_frame"] = encode_cpu / frames * 1e3;
    state.counters["lowest_fps"] = lowest_fps;
    state.counters["processors"] = usable_processors();
    g_live_cpu_s_per_s = cpu / secs;
    fs::remove_all(dir);
  }
}

void BM_FfmpegX11grab(benchmark::State& state) {
  Animation animation;
  const char* display = std::getenv("DISPLAY");
  for (auto _ : state) {
    const fs::path out = fs::temp_directory_path() / "vexil-recording-bench-ffmpeg.mov";
    fs::remove(out);
    const double cpu0 = cpu_seconds(RUSAGE_CHILDREN);
    auto ran =
        vexil_core::process::system_runner().run("ffmpeg", {"-loglevel",
                                                            "error",
                                                            "-y",
                                                            "-f",
                                                            "x11grab",
                                                            "-framerate",
                                                            "60",
                                                            "-video_size",
                                                            "1920x1080",
                                                            "-i",
                                                            display ? display : ":0",
                                                            "-t",
                                                            "10",
                                                            "-fps_mode",
                                                            "passthrough",
                                                            "-c:v",
                                                            "libx265",
                                                            "-preset",
                                                            "ultrafast",
                                                            "-x265-params",
                                                            "bframes=0:keyint=60:log-level=error",
                                                            "-b:v",
                                                            "10M",
                                                            "-movflags",
                                                            "frag_keyframe+empty_moov",
                                                            "-frag_duration",
                                                            "2000000",
                                                            out.string()});
    const double cpu = cpu_seconds(RUSAGE_CHILDREN) - cpu0;
    if (!ran.ok() || !ran.value().success()) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    auto counted = vexil_core::process::system_runner().run(
        "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames:format=duration", "-of", "default=nw=1", out.string()});
    double frames = 0;
    double duration = 0;
    if (counted.ok()) {
      std::istringstream lines(counted.value().stdout_text);
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("nb_read_frames=", 0) == 0) frames = std::atof(line.c_str() + 15);
        if (line.rfind("duration=", 0) == 0) duration = std::atof(line.c_str() + 9);
      }
    }
    const double secs = duration > 0 ? duration : kSeconds;
    const double expected = 60.0 * secs;
    state.counters["frames"] = frames;
    state.counters["drop_pct"] = 100.0 * std::max(0.0, expected - frames) / expected;
    state.counters["cpu_s_per_s"] = cpu / secs;
    state.counters["processors"] = usable_processors();
    if (g_live_cpu_s_per_s > 0 && cpu > 0)
      state.counters["live_cpu_ratio"] = g_live_cpu_s_per_s / (cpu / secs);
    fs::remove(out);
  }
}

// A recording time of the take's timeline in ms, asked for by `query`; negative without one.
double timeline_ms(const fs::path& bundle, const char* query) {
  sqlite3* db = nullptr;
  double ms = -1;
  if (sqlite3_open_v2((bundle / "events.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
      ms = static_cast<double>(sqlite3_column_int64(st, 0)) / 1e6;
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FirstFrameWithSound(benchmark::State& state) {
  namespace vt = vexil_capture::testing;
  if (!vt::sound_server_up()) {
    state.SkipWithError("no sound server");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / "vexil-recording-bench-sound";
  fs::remove_all(dir);
  fs::create_directories(dir);
  vt::write_tone(dir / "tone.wav", 1000, 16384, 120);
  const int before = vt::playback_streams();
  vt::Child player({"paplay", (dir / "tone.wav").string()});
  for (int i = 0; i < 100 && vt::playback_streams() <= before; ++i)
    std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(300ms);
  constexpr int kTakes = 10;
  for (auto _ : state) {
    std::vector<double> frame_ms, sound_ms;
    int sound_from_first_frame = 0;
    for (int take = 0; take < kTakes; ++take) {
      vexil_app::live::LiveConfig config;
      config.bundle = dir / ("Take" + std::to_string(take) + ".quorrel");
      config.target = vexil_capture::CaptureTarget::Display{0};
      config.system_audio = true;
      config.audio_app = "paplay";
      auto started = vexil_app::live::LiveSession::start(config);
      if (!started.ok()) {
        state.SkipWithError(started.error().message().c_str());
        return;
      }
      const fs::path wav_path = config.bundle / "audio_sys.wav";
      for (int i = 0; i < 200 && vt::wav_bytes_written(wav_path) < 48000 * 4 / 2; ++i)
        std::this_thread::sleep_for(20ms);
      auto summary = std::move(started.value()).stop();
      if (!summary.ok()) {
        state.SkipWithError(summary.error().message().c_str());
        return;
      }
      frame_ms.push_back(timeline_ms(
          config.bundle, "SELECT t_ns FROM video_samples WHERE track = 'screen' AND idx = 0"));
      sound_ms.push_back(
          timeline_ms(config.bundle, "SELECT MIN(t_ns) FROM audio_samples WHERE track = 'sys'"));
      if (auto wav = vt::read_wav(wav_path); wav && wav->samples.size() >= 480 * 2) {
        const std::vector<int16_t> head(wav->samples.begin(), wav->samples.begin() + 480 * 2);
        if (vt::rms(vt::channel_of(head, 2, 0)) > 8000) ++sound_from_first_frame;
      }
    }
    state.counters["first_frame_ms_median"] = median(frame_ms);
    state.counters["first_frame_ms_worst"] = *std::max_element(frame_ms.begin(), frame_ms.end());
    state.counters["first_sound_ms_median"] = median(sound_ms);
    state.counters["first_sound_ms_worst"] = *std::max_element(sound_ms.begin(), sound_ms.end());
    state.counters["takes_with_sound_from_first_frame"] = sound_from_first_frame;
    state.counters["takes"] = kTakes;
  }
  fs::remove_all(dir);
}

BENCHMARK(BM_LiveSession)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FfmpegX11grab)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FirstFrameWithSound)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
