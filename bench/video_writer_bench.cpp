// The recording movie writer on 300 frames of 1920x1080 screen-like content (a page of text
// scrolling 4 pixels a frame, a moving pointer), against the `ffmpeg` command line encoding the
// same frames from a raw file with the same settings (libx265 ultrafast, Main, BT.709 limited
// range, no B-frames, a key frame every 60 frames, 10 Mbit/s, 2-second fragmented QuickTime, whole
// 32x32 coding units and rate-distortion level 1 where the writer takes them on the processors of
// the run).
//
//   VideoWriter/offline_vs_ffmpeg  frames handed over as fast as the writer takes them (dropping
//                                  off), and the same frames through ffmpeg run by the process
//                                  runner, alternately; "ratio" is the writer's wall time over
//                                  the command line's; the CPU time per frame of each. Under
//                                  `taskset` the command line's libx265 spreads its threads over
//                                  the whole memory node (the writer keeps its own within the
//                                  set), so on a narrowed set the ratio is not like for like:
//                                  CPU time per frame times frames per second shows how many
//                                  processors each used
//   VideoWriter/realtime/60, /30   frames at 60 (30) per second with dropping on, as a capture
//                                  callback hands them over: the frames dropped (target at most
//                                  1 %: at 60 on 8 processors, at 30 on 2 with `taskset -c 0,1`)
//                                  and how long an append takes (wall and the thread's CPU time);
//                                  the process's CPU time per frame encoded; where the drops fall
//                                  (in the first second, while the encoder warms up, and the
//                                  longest run of frames dropped one after another)
//
// Every row reports `processors`, the processors the run may use. One run prints all rows.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "native/video_writer_testing.h"
#include "vexil_capture/encoder/vt_mov_encoder.h"
#include "vexil_core/process.h"

namespace {

namespace stdfs = std::filesystem;
using vexil_capture::VideoFrame;
using vexil_capture::encoder::VtMovEncoder;

constexpr uint32_t kW = 1920;
constexpr uint32_t kH = 1080;
constexpr int kFrames = 300;
constexpr int kScrollPx = 4;
constexpr uint64_t kFrameNs = 16'666'667;

const stdfs::path& work_dir() {
  static const stdfs::path dir = [] {
    stdfs::path d =
        stdfs::temp_directory_path() / ("vexil-venc-bench-" + std::to_string(::getpid()));
    stdfs::create_directories(d);
    return d;
  }();
  return dir;
}

// A white page with lines of dark "words", tall enough to scroll through every frame.
const std::vector<uint8_t>& page() {
  static const std::vector<uint8_t> px = [] {
    const uint32_t h = kH + kFrames * kScrollPx;
    std::vector<uint8_t> p(static_cast<size_t>(kW) * h * 4, 255);
    std::mt19937 rng(21);
    for (uint32_t line = 0; line + 14 < h; line += 22) {
      uint32_t x = 40 + rng() % 30;
      while (x < kW - 200) {
        const uint32_t word = 20 + rng() % 90;
        const uint8_t ink = static_cast<uint8_t>(20 + rng() % 60);
        for (uint32_t y = line + 4; y < line + 16; ++y)
          for (uint32_t xx = x; xx < x + word; ++xx)
            if ((xx + y) % 3 != 0) {
              uint8_t* q = &p[(static_cast<size_t>(y) * kW + xx) * 4];
              q[0] = q[1] = q[2] = ink;
            }
        x += word + 8 + rng() % 6;
      }
    }
    return p;
  }();
  return px;
}

// Frame `i`: the page scrolled by i * 4 pixels with the pointer drawn on top.
void render_frame(int i, std::vector<uint8_t>& out) {
  const auto& p = page();
  const size_t row = static_cast<size_t>(kW) * 4;
  out.resize(row * kH);
  std::copy_n(p.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(i) * kScrollPx * row),
              out.size(), out.begin());
  const uint32_t px = 200 + static_cast<uint32_t>(i) * 5 % 1500;
  const uint32_t py = 150 + static_cast<uint32_t>(i) * 3 % 800;
  for (uint32_t y = 0; y < 24; ++y)
    for (uint32_t x = 0; x <= y / 2 + 1; ++x) {
      uint8_t* q = &out[(static_cast<size_t>(py + y) * kW + px + x) * 4];
      const bool edge = x == 0 || x == y / 2 + 1 || y == 23;
      q[0] = q[1] = q[2] = edge ? 255 : 0;
    }
}

// The raw BGRA file the command line reads, written once.
const stdfs::path& raw_file() {
  static const stdfs::path path = [] {
    stdfs::path p = work_dir() / "frames.bgra";
    std::ofstream out(p, std::ios::binary);
    std::vector<uint8_t> frame;
    for (int i = 0; i < kFrames; ++i) {
      render_frame(i, frame);
      out.write(reinterpret_cast<const char*>(frame.data()),
                static_cast<std::streamsize>(frame.size()));
    }
    return p;
  }();
  return path;
}

// The writer on all frames, handed over as fast as it takes them (dropping off).
void encode_with_writer(benchmark::State& state, const stdfs::path& out) {
  VtMovEncoder enc(out, 60);
  VideoFrame frame;
  frame.width = kW;
  frame.height = kH;
  for (int i = 0; i < kFrames; ++i) {
    render_frame(i, frame.bgra);
    frame.t_ns = static_cast<uint64_t>(i) * kFrameNs;
    auto r = enc.write_frame(frame);
    if (!r.ok()) state.SkipWithError(r.error().message().c_str());
    if (i == 0) vexil_vt_encoder_set_drop_when_busy(enc.native_handle(), 0);
  }
  if (!enc.finish().ok()) state.SkipWithError("finish failed");
}

double usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// The command line on the same frames from the raw file, with the writer's settings (whole
// coding units too where the writer uses them on these processors).
void encode_with_ffmpeg(benchmark::State& state, const stdfs::path& out) {
  const bool whole_cus = vexil_vt_encoder_whole_coding_units(
                             static_cast<int32_t>(usable_processors()), 60, kW, kH) != 0;
  const std::vector<std::string> args = {
      "-hide_banner",
      "-loglevel",
      "error",
      "-y",
      "-f",
      "rawvideo",
      "-pix_fmt",
      "bgra",
      "-s",
      "1920x1080",
      "-framerate",
      "60",
      "-i",
      raw_file().string(),
      "-vf",
      "scale=out_color_matrix=bt709:out_range=tv:flags=bilinear",
      "-pix_fmt",
      "yuv420p",
      "-c:v",
      "libx265",
      "-preset",
      "ultrafast",
      "-profile:v",
      "main",
      "-b:v",
      "10M",
      "-g",
      "60",
      "-keyint_min",
      "60",
      "-bf",
      "0",
      "-x265-params",
      std::string("keyint=60:min-keyint=60:scenecut=0:open-gop=0:bframes=0:log-level=error") +
          (whole_cus ? ":min-cu-size=32:rd=1" : ""),
      "-color_primaries",
      "bt709",
      "-color_trc",
      "bt709",
      "-colorspace",
      "bt709",
      "-color_range",
      "tv",
      "-tag:v",
      "hvc1",
      "-movflags",
      "+frag_keyframe+empty_moov+default_base_moof",
      "-min_frag_duration",
      "2000000",
      "-video_track_timescale",
      "90000",
      out.string()};
  auto r = vexil_core::process::system_runner().run("ffmpeg", args);
  if (!r.ok() || !r->success()) state.SkipWithError("ffmpeg failed");
}

// CPU seconds (user and system) of this process, or of its waited-for children.
double cpu_seconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  auto s = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return s(u.ru_utime) + s(u.ru_stime);
}

template <class F>
double seconds_of(F run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration encodes the 300 frames with both, in alternating order, so that both meet the
// same load on a shared machine. The iteration time is the writer's.
void BM_WriterAgainstCommandLine(benchmark::State& state) {
  const stdfs::path writer_out = work_dir() / "writer.mov";
  const stdfs::path ffmpeg_out = work_dir() / "ffmpeg.mov";
  page();
  raw_file();
  double writer_s = 0;
  double ffmpeg_s = 0;
  double writer_cpu_s = 0;
  double ffmpeg_cpu_s = 0;
  bool writer_first = true;
  auto writer_run = [&] {
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    const double s = seconds_of([&] { encode_with_writer(state, writer_out); });
    writer_cpu_s += cpu_seconds(RUSAGE_SELF) - cpu0;
    return s;
  };
  auto ffmpeg_run = [&] {
    const double cpu0 = cpu_seconds(RUSAGE_CHILDREN);
    const double s = seconds_of([&] { encode_with_ffmpeg(state, ffmpeg_out); });
    ffmpeg_cpu_s += cpu_seconds(RUSAGE_CHILDREN) - cpu0;
    return s;
  };
  for (auto _ : state) {
    double w = 0;
    double f = 0;
    if (writer_first) {
      w = writer_run();
      f = ffmpeg_run();
    } else {
      f = ffmpeg_run();
      w = writer_run();
    }
    writer_first = !writer_first;
    state.SetIterationTime(w);
    writer_s += w;
    ffmpeg_s += f;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["writer_fps"] = kFrames * n / writer_s;
  state.counters["ffmpeg_fps"] = kFrames * n / ffmpeg_s;
  state.counters["ffmpeg_ms"] = ffmpeg_s / n * 1e3;
  state.counters["ratio"] = writer_s / ffmpeg_s;  // target at most 1.1
  // CPU per frame, which a loaded machine disturbs far less than wall time.
  state.counters["writer_cpu_ms_per_frame"] = writer_cpu_s / (kFrames * n) * 1e3;
  state.counters["ffmpeg_cpu_ms_per_frame"] = ffmpeg_cpu_s / (kFrames * n) * 1e3;
  state.counters["writer_MB"] = static_cast<double>(stdfs::file_size(writer_out)) / 1e6;
  state.counters["ffmpeg_MB"] = static_cast<double>(stdfs::file_size(ffmpeg_out)) / 1e6;
  state.counters["processors"] = usable_processors();
}
BENCHMARK(BM_WriterAgainstCommandLine)
    ->Name("VideoWriter/offline_vs_ffmpeg")
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Frames at the argument's rate, as a capture callback hands them over; the time of each append.
void BM_VideoWriterRealTime(benchmark::State& state) {
  const int fps = static_cast<int>(state.range(0));
  const uint64_t frame_ns = 1'000'000'000ull / static_cast<uint64_t>(fps);
  const stdfs::path out = work_dir() / "realtime.mov";
  std::vector<std::vector<uint8_t>> frames(8);
  for (size_t i = 0; i < frames.size(); ++i) render_frame(static_cast<int>(i) * 37, frames[i]);
  std::vector<double> append_ms;
  std::vector<double> queued_ms;  // appends that copied the frame (not dropped)
  std::vector<double> cpu_ms;     // the calling thread's CPU time in each append (no preemption)
  double open_ms = 0;
  uint64_t dropped = 0;
  uint64_t dropped_first_s = 0;  // in the first second, while the encoder warms up
  int longest_drop_run = 0;      // consecutive frames dropped: a burst, or a lasting shortfall
  double cpu_s = 0;
  for (auto _ : state) {
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    VtMovEncoder enc(out, fps);
    VideoFrame frame;
    frame.width = kW;
    frame.height = kH;
    const auto start = std::chrono::steady_clock::now();
    int drop_run = 0;
    for (int i = 0; i < kFrames; ++i) {
      std::this_thread::sleep_until(start +
                                    std::chrono::nanoseconds(static_cast<int64_t>(i * frame_ns)));
      frame.bgra = frames[static_cast<size_t>(i) % frames.size()];
      frame.t_ns = static_cast<uint64_t>(i) * frame_ns;
      const double cpu0 = thread_cpu_ms();
      const auto t0 = std::chrono::steady_clock::now();
      auto r = enc.write_frame(frame);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (i != 0) cpu_ms.push_back(thread_cpu_ms() - cpu0);
      // The first append of a run opens the encoder; the rest are the steady state.
      if (i == 0)
        open_ms = std::max(open_ms, ms);
      else
        append_ms.push_back(ms);
      if (!r.ok())
        state.SkipWithError(r.error().message().c_str());
      else if (!r->has_value()) {
        ++dropped;
        if (i < fps) ++dropped_first_s;
        longest_drop_run = std::max(longest_drop_run, ++drop_run);
      } else {
        drop_run = 0;
        if (i != 0) queued_ms.push_back(ms);
      }
    }
    if (!enc.finish().ok()) state.SkipWithError("finish failed");
    cpu_s += cpu_seconds(RUSAGE_SELF) - cpu0;
  }
  auto pct = [](std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
  };
  state.counters["append_p50_ms"] = pct(append_ms, 0.50);
  state.counters["append_p99_ms"] = pct(append_ms, 0.99);
  state.counters["append_max_ms"] = pct(append_ms, 1.0);
  state.counters["queued_p50_ms"] = pct(queued_ms, 0.50);
  state.counters["queued_p99_ms"] = pct(queued_ms, 0.99);
  state.counters["append_cpu_p99_ms"] = pct(cpu_ms, 0.99);
  state.counters["open_ms"] = open_ms;
  state.counters["dropped"] = static_cast<double>(dropped);
  state.counters["dropped_first_s"] = static_cast<double>(dropped_first_s);
  state.counters["longest_drop_run"] = longest_drop_run;
  // The whole process's CPU time (opening, converting, encoding, muxing) per frame encoded.
  const double encoded =
      kFrames * static_cast<double>(state.iterations()) - static_cast<double>(dropped);
  state.counters["cpu_ms_per_frame"] = encoded > 0 ? cpu_s / encoded * 1e3 : 0.0;
  state.counters["drop_pct"] =
      100.0 * static_cast<double>(dropped) / (kFrames * static_cast<double>(state.iterations()));
  state.counters["processors"] = usable_processors();
}
BENCHMARK(BM_VideoWriterRealTime)
    ->Name("VideoWriter/realtime")
    ->Arg(60)
    ->Arg(30)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  stdfs::remove_all(work_dir(), ec);
  return 0;
}
