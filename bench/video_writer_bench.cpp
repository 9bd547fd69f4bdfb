// The recording movie writer on 300 frames of 1920x1080 screen-like content (a page of text
// scrolling 4 pixels a frame, a moving pointer), against the `ffmpeg` command line encoding the
// same frames from a raw file with the same settings (libx265 ultrafast, Main, BT.709 limited
// range, no B-frames, a key frame every 60 frames, 10 Mbit/s, 2-second fragmented QuickTime).
//
//   VideoWriter/offline    frames handed over as fast as the writer takes them (dropping off)
//   FfmpegCommandLine      the same frames through ffmpeg, run by the process runner
//   VideoWriter/realtime   frames at 60 per second with dropping on: how long append_bgra takes
//
// After the runs the program prints the writer's wall time over the command line's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
    stdfs::path d = stdfs::temp_directory_path() / ("vexil-venc-bench-" + std::to_string(::getpid()));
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
      out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    return p;
  }();
  return path;
}

double g_writer_s = 0;
double g_ffmpeg_s = 0;

// Times each run of `encode_all` (wall clock) and reports frames per second and the movie's
// size; the mean seconds of a run.
template <class F>
double timed_runs(benchmark::State& state, const stdfs::path& movie, F encode_all) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    encode_all();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["fps"] = benchmark::Counter(kFrames * static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
  state.counters["MB"] = static_cast<double>(stdfs::file_size(movie)) / 1e6;
  return total / static_cast<double>(state.iterations());
}

void BM_VideoWriterOffline(benchmark::State& state) {
  const stdfs::path out = work_dir() / "writer.mov";
  page();
  g_writer_s = timed_runs(state, out, [&] {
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
  });
}
BENCHMARK(BM_VideoWriterOffline)->Name("VideoWriter/offline")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FfmpegCommandLine(benchmark::State& state) {
  const stdfs::path in = raw_file();
  const stdfs::path out = work_dir() / "ffmpeg.mov";
  const std::vector<std::string> args = {
      "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
      "-s", "1920x1080", "-framerate", "60", "-i", in.string(),
      "-vf", "scale=out_color_matrix=bt709:out_range=tv:flags=bilinear", "-pix_fmt", "yuv420p",
      "-c:v", "libx265", "-preset", "ultrafast", "-profile:v", "main", "-b:v", "10M",
      "-g", "60", "-keyint_min", "60", "-bf", "0",
      "-x265-params", "keyint=60:min-keyint=60:scenecut=0:open-gop=0:bframes=0:log-level=error",
      "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
      "-color_range", "tv", "-tag:v", "hvc1",
      "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-min_frag_duration", "2000000",
      "-video_track_timescale", "90000", out.string()};
  g_ffmpeg_s = timed_runs(state, out, [&] {
    auto r = vexil_core::process::system_runner().run("ffmpeg", args);
    if (!r.ok() || !r->success()) state.SkipWithError("ffmpeg failed");
  });
}
BENCHMARK(BM_FfmpegCommandLine)->Name("FfmpegCommandLine")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Frames at 60 per second, as a capture callback hands them over; the time of each append.
void BM_VideoWriterRealTime(benchmark::State& state) {
  const stdfs::path out = work_dir() / "realtime.mov";
  std::vector<std::vector<uint8_t>> frames(8);
  for (size_t i = 0; i < frames.size(); ++i) render_frame(static_cast<int>(i) * 37, frames[i]);
  std::vector<double> append_ms;
  std::vector<double> queued_ms;  // appends that copied the frame (not dropped)
  double open_ms = 0;
  uint64_t dropped = 0;
  for (auto _ : state) {
    VtMovEncoder enc(out, 60);
    VideoFrame frame;
    frame.width = kW;
    frame.height = kH;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
      std::this_thread::sleep_until(start + std::chrono::nanoseconds(static_cast<int64_t>(i) * kFrameNs));
      frame.bgra = frames[static_cast<size_t>(i) % frames.size()];
      frame.t_ns = static_cast<uint64_t>(i) * kFrameNs;
      const auto t0 = std::chrono::steady_clock::now();
      auto r = enc.write_frame(frame);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      // The first append of a run opens the encoder; the rest are the steady state.
      if (i == 0)
        open_ms = std::max(open_ms, ms);
      else
        append_ms.push_back(ms);
      if (!r.ok())
        state.SkipWithError(r.error().message().c_str());
      else if (!r->has_value())
        ++dropped;
      else if (i != 0)
        queued_ms.push_back(ms);
    }
    if (!enc.finish().ok()) state.SkipWithError("finish failed");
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
  state.counters["open_ms"] = open_ms;
  state.counters["dropped"] = static_cast<double>(dropped);
}
BENCHMARK(BM_VideoWriterRealTime)->Name("VideoWriter/realtime")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_writer_s > 0 && g_ffmpeg_s > 0)
    std::printf("writer wall time / ffmpeg command line wall time: %.3f (target at most 1.1)\n",
                g_writer_s / g_ffmpeg_s);
  std::error_code ec;
  stdfs::remove_all(work_dir(), ec);
  return 0;
}
