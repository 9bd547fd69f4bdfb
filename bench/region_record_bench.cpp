// The area recorder's frame path on an X server: a grab of a 1280×720 area plus its compression
// into a recorded frame (what one recording tick starts), beside the same grab plus the shot PNG
// encoder in the same run; and the composition of the playback frame at the playhead of a 720p
// recording with pointer, clicks and keys. Counters: p95 in milliseconds (targets: grab and frame
// ≤ 30 ms, playback frame ≤ 12 ms). Needs DISPLAY (an Xvfb of at least 1280×720).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "vexil_app/region_record/region_record.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_capture/still.h"
#include "vexil_ui/windows/recordings/area_recording/state.h"

namespace {

namespace rr = vexil_app::region_record;
namespace srr = vexil_ui::windows::recordings::area_recording;
using Clock = std::chrono::steady_clock;

template <class Body>
void timed(benchmark::State& state, Body body) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!body()) return state.SkipWithError("failed");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

const vexil_capture::CaptureTarget kArea = vexil_capture::CaptureTarget::Area{100, 100, 1280, 720};

void BM_GrabAndFrame(benchmark::State& state) {
  timed(state, [] {
    auto still = vexil_capture::capture_still(kArea);
    if (!still) return false;
    auto frame = rr::RegionFrame::from_bgra(0, still->pixels, still->width, still->height);
    benchmark::DoNotOptimize(frame);
    return frame.ok();
  });
}

void BM_GrabAndShotPng(benchmark::State& state) {
  timed(state, [] {
    auto still = vexil_capture::capture_still(kArea);
    if (!still) return false;
    auto png = vexil_app::screenshot::encode_image(still->pixels, still->width, still->height,
                                                   vexil_app::settings::ShotExportFormat::Png, 90);
    benchmark::DoNotOptimize(png);
    return png.ok();
  });
}

void BM_ComposePlayheadFrame720p(benchmark::State& state) {
  constexpr uint32_t W = 1280, H = 720;
  srr::RegionRecordState s;
  for (uint32_t i = 0; i < 40; ++i) {
    std::vector<uint8_t> px(size_t{W} * H * 4);
    for (size_t k = 0; k < px.size(); ++k) px[k] = uint8_t((k / 4 + i * 13) * 7);
    s.rec.frames.push_back(rr::RegionFrame::from_bgra(i * 125, px, W, H).value());
  }
  for (uint64_t t = 0; t < 5000; t += 50) {
    s.rec.cursor.push_back({t, float(t) / 5000.0f, 0.5f});
    if (t % 500 == 0)
      s.rec.clicks.push_back({t, float(t) / 5000.0f, 0.5f, rr::RegionClickKind::Left});
    if (t % 700 == 0) s.rec.keys.push_back({t % 1400 == 0 ? "command" : "a", t});
  }
  s.options.show_keys = true;
  s.options.progress = true;
  s.elapsed_ms = 5000;
  s.phase = srr::RegionPhase::Recording;
  srr::stop_to_playback(s, Clock::now());
  uint64_t at = 0;
  timed(state, [&] {
    at = (at + 37) % 5000;  // a new playhead every time: no cached frame
    s.playhead_ms = at;
    srr::compose_playhead_frame(s);
    return s.composed != nullptr;
  });
}

}  // namespace

BENCHMARK(BM_GrabAndFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GrabAndShotPng)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ComposePlayheadFrame720p)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
