// Area-recording export on 10 s of 1280x720 screen-like frames at 15 fps (a page with a line
// being typed, a moving pointer, a click every second, a key every 300 ms), composed once with
// their overlays and kept as a raw file. Each writer runs on those composed frames beside the
// ffmpeg command line on the raw file, in the same run:
//
//   RegionExport/gif_vs_ffmpeg   write_bgra_gif at quality 100 (GIF quality 90) against
//                                ffmpeg's two passes (palettegen to PNG, then paletteuse);
//                                "ratio" = ours / ffmpeg wall time, sizes in kB, mean SSIM of
//                                each file against the raw frames (ffmpeg's ssim filter)
//   RegionExport/mp4_vs_ffmpeg   write_bgra_mp4 against ffmpeg -c:v libx264 -preset veryfast
//                                -profile:v high -bf 0 -g 15 -b:v 2304000
//   RegionExport/webp            write_bgra_webp, time and size only
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screen_like.h"
#include "vexil_app/region_record/export.h"
#include "vexil_core/process.h"

namespace {

namespace stdfs = std::filesystem;
namespace rr = vexil_app::region_record;
namespace rx = vexil_capture::encoder::region_export;

constexpr uint32_t kW = 1280;
constexpr uint32_t kH = 720;
constexpr uint32_t kFps = 15;
constexpr uint32_t kFrames = 150;

const stdfs::path& work_dir() {
  static const stdfs::path dir = [] {
    stdfs::path d =
        stdfs::temp_directory_path() / ("vexil-region-bench-" + std::to_string(::getpid()));
    stdfs::create_directories(d);
    return d;
  }();
  return dir;
}

struct Clip {
  std::vector<rr::PreparedFrame> frames;
  std::vector<rx::ExportFrame> views;
  stdfs::path raw;
};

// The recording as the picker keeps it, composed and scaled as an export at quality 100 does.
const Clip& clip() {
  static const Clip c = [] {
    Clip out;
    const std::vector<uint8_t> base = screen_like(kW, kH, 7);
    std::vector<rr::RegionFrame> frames;
    std::vector<rr::RegionCursorSample> cursor;
    std::vector<rr::RegionClick> clicks;
    std::vector<rr::RegionKeyPress> keys;
    const char* typed = "the quick brown fox jumps over the lazy dog ";
    for (uint32_t i = 0; i < kFrames; ++i) {
      const uint64_t t = uint64_t{i} * 1000 / kFps;
      std::vector<uint8_t> px = base;
      // The line being typed grows by a glyph block every 300 ms.
      const uint32_t chars = static_cast<uint32_t>(t / 300);
      for (uint32_t k = 0; k < chars; ++k) {
        const uint32_t x0 = 260 + (k % 80) * 10;
        const uint32_t y0 = 200 + (k / 80) * 24;
        for (uint32_t y = y0; y < y0 + 12; ++y) {
          for (uint32_t x = x0; x < x0 + 7; ++x) {
            uint8_t* p = &px[(size_t{y} * kW + x) * 4];
            p[0] = p[1] = p[2] = ((x ^ y ^ k) & 3) ? 30 : 120;
          }
        }
      }
      frames.push_back(rr::RegionFrame::from_bgra(t, px, kW, kH).value());
      cursor.push_back({t, 0.2f + 0.6f * static_cast<float>(i) / kFrames,
                        0.3f + 0.2f * static_cast<float>(i % 30) / 30});
    }
    for (uint64_t t = 500; t < 10000; t += 1000) {
      clicks.push_back({t, 0.5f, 0.4f, static_cast<rr::RegionClickKind>((t / 1000) % 3)});
    }
    for (uint64_t t = 0, k = 0; t < 10000; t += 300, ++k) {
      keys.push_back({std::string(1, typed[k % 44] == ' ' ? 'a' : typed[k % 44]), t});
      if (k % 7 == 0) keys.push_back({"command", t});
    }
    rr::RegionOverlayOptions options;
    options.start_ms = 0;
    options.end_ms = 10000;
    options.show_keys = true;
    options.show_progress = true;
    const rr::RegionTracks tracks{{}, {}, cursor, clicks, keys};
    for (const rr::RegionFrame& f : frames) {
      out.frames.push_back(rr::render_frame(f, tracks, options, 100).value());
    }
    out.raw = work_dir() / "frames.bgra";
    std::ofstream raw(out.raw, std::ios::binary);
    for (const auto& f : out.frames) {
      raw.write(reinterpret_cast<const char*>(f.pixels.data()),
                static_cast<std::streamsize>(f.pixels.size()));
      out.views.push_back({f.pixels, f.t_ms, f.width, f.height});
    }
    return out;
  }();
  return c;
}

std::vector<std::string> raw_input() {
  return {"-f",         "rawvideo",
          "-pix_fmt",   "bgra",
          "-s",         std::to_string(kW) + "x" + std::to_string(kH),
          "-framerate", std::to_string(kFps),
          "-i",         clip().raw.string()};
}

bool ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"-hide_banner", "-loglevel", "error", "-y"});
  auto r = vexil_core::process::system_runner().run("ffmpeg", args);
  return r.ok() && r->success();
}

template <class F>
double seconds_of(F run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Mean SSIM of a GIF against the raw frames, both resampled to the clip's constant rate.
double ssim_of(const stdfs::path& gif) {
  const stdfs::path log = work_dir() / "ssim.txt";
  std::vector<std::string> args = {"-i", gif.string()};
  for (auto& a : raw_input()) args.push_back(a);
  const std::string rate = std::to_string(kFps);
  args.insert(args.end(),
              {"-lavfi",
               "[0:v]fps=" + rate + ",format=rgb24,setpts=N/" + rate + "/TB[a];[1:v]format=rgb24," +
                   "setpts=N/" + rate + "/TB[b];[a][b]ssim=stats_file=" + log.string(),
               "-f", "null", "-"});
  if (!ffmpeg(args)) return 0;
  std::ifstream in(log);
  double sum = 0;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find("All:");
    if (at == std::string::npos) continue;
    sum += std::stod(line.substr(at + 4));
    ++n;
  }
  return n ? sum / n : 0;
}

const auto go_on = [](uint32_t) { return true; };

void BM_GifAgainstFfmpeg(benchmark::State& state) {
  clip();
  const stdfs::path ours = work_dir() / "ours.gif";
  const stdfs::path theirs = work_dir() / "ffmpeg.gif";
  const stdfs::path palette = work_dir() / "palette.png";
  double ours_s = 0;
  double theirs_s = 0;
  for (auto _ : state) {
    const double o = seconds_of([&] {
      if (!rx::write_bgra_gif(ours, kFps, 90, clip().views, go_on).ok()) {
        state.SkipWithError("gif failed");
      }
    });
    const double f = seconds_of([&] {
      auto pass1 = raw_input();
      pass1.insert(pass1.end(), {"-vf", "palettegen", palette.string()});
      auto pass2 = raw_input();
      pass2.insert(pass2.end(), {"-i", palette.string(), "-lavfi", "paletteuse", theirs.string()});
      if (!ffmpeg(pass1) || !ffmpeg(pass2)) state.SkipWithError("ffmpeg failed");
    });
    state.SetIterationTime(o);
    ours_s += o;
    theirs_s += f;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ffmpeg_ms"] = theirs_s / n * 1e3;
  state.counters["speedup"] = theirs_s / ours_s;  // target at least 1.5
  state.counters["ours_kB"] = static_cast<double>(stdfs::file_size(ours)) / 1e3;
  state.counters["ffmpeg_kB"] = static_cast<double>(stdfs::file_size(theirs)) / 1e3;
  state.counters["ours_ssim"] = ssim_of(ours);
  state.counters["ffmpeg_ssim"] = ssim_of(theirs);
}
BENCHMARK(BM_GifAgainstFfmpeg)
    ->Name("RegionExport/gif_vs_ffmpeg")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_Mp4AgainstFfmpeg(benchmark::State& state) {
  clip();
  const stdfs::path ours = work_dir() / "ours.mp4";
  const stdfs::path theirs = work_dir() / "ffmpeg.mp4";
  double ours_s = 0;
  double theirs_s = 0;
  bool ours_first = true;
  for (auto _ : state) {
    auto run_ours = [&] {
      if (!rx::write_bgra_mp4(ours, kFps, clip().views, go_on).ok()) {
        state.SkipWithError("mp4 failed");
      }
    };
    auto run_theirs = [&] {
      auto args = raw_input();
      args.insert(args.end(), {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast",
                               "-profile:v", "high", "-bf", "0", "-g", "15", "-b:v", "2304000",
                               "-movflags", "+faststart", theirs.string()});
      if (!ffmpeg(args)) state.SkipWithError("ffmpeg failed");
    };
    double o = 0;
    double f = 0;
    if (ours_first) {
      o = seconds_of(run_ours);
      f = seconds_of(run_theirs);
    } else {
      f = seconds_of(run_theirs);
      o = seconds_of(run_ours);
    }
    ours_first = !ours_first;
    state.SetIterationTime(o);
    ours_s += o;
    theirs_s += f;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ffmpeg_ms"] = theirs_s / n * 1e3;
  state.counters["ratio"] = ours_s / theirs_s;  // target at most 1.2
  state.counters["ours_kB"] = static_cast<double>(stdfs::file_size(ours)) / 1e3;
  state.counters["ffmpeg_kB"] = static_cast<double>(stdfs::file_size(theirs)) / 1e3;
}
BENCHMARK(BM_Mp4AgainstFfmpeg)
    ->Name("RegionExport/mp4_vs_ffmpeg")
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

void BM_Webp(benchmark::State& state) {
  clip();
  const stdfs::path out = work_dir() / "ours.webp";
  for (auto _ : state) {
    if (!rx::write_bgra_webp(out, 1000 / kFps, clip().views, go_on).ok()) {
      state.SkipWithError("webp failed");
    }
  }
  state.counters["kB"] = static_cast<double>(stdfs::file_size(out)) / 1e3;
}
BENCHMARK(BM_Webp)->Name("RegionExport/webp")->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
