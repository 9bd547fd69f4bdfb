// The camera bubble's main-thread work per 33 ms tick: take a 320 × 180 frame out of the
// session's slot, wrap it in an image and paint the 200 × 150 rounded bubble. Target: p95 ≤ 200 µs.
// Beside it the other way: copying the frame's bytes while holding the slot's lock. The p95 of
// the ticks is reported as the counter "p95_us" (wall) and "p95_cpu_us" (this thread's CPU). Runs
// on the offscreen platform.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/recordings/camera_pip/camera_pip_view.h"

namespace {

using vexil_app::live::CameraPreview;
using Clock = std::chrono::steady_clock;

CameraPreview camera_frame(uint32_t seed) {
  CameraPreview f;
  f.width = 320;
  f.height = 180;
  f.bgra.resize(std::size_t(320) * 180 * 4);
  for (std::size_t i = 0; i < f.bgra.size(); ++i) f.bgra[i] = uint8_t((i * 31 + seed) & 0xFF);
  return f;
}

struct Slot {
  std::mutex mu;
  std::optional<CameraPreview> frame;
};

// This thread's CPU time in microseconds: on a loaded machine the wall time counts other
// processes' turns too.
double thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double p95_us(std::vector<double>& samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

void run_ticks(benchmark::State& state, bool copy_under_lock) {
  vexil_ui::testing::qt_app();
  vexil_ui::testing::ScopedAppState app;
  app->phase = vexil_ui::state::RecordPhase::Recording;
  app->live_camera = true;
  Slot slot;
  vexil_ui::windows::recordings::camera_pip::FrameSource source =
      [&slot, copy_under_lock]() -> std::optional<CameraPreview> {
    std::lock_guard lock(slot.mu);
    if (!slot.frame) return std::nullopt;
    if (copy_under_lock) {
      CameraPreview copy = *slot.frame;  // the bytes copied while the camera side waits
      slot.frame.reset();
      return copy;
    }
    std::optional<CameraPreview> out = std::move(slot.frame);
    slot.frame.reset();
    return out;
  };
  vexil_ui::windows::recordings::camera_pip::CameraPipView view(*app, source);
  view.resize(200, 150);
  QImage target(200, 150, QImage::Format_ARGB32_Premultiplied);
  // Frames made beforehand, as the camera thread would make them.
  std::vector<CameraPreview> pool;
  for (uint32_t i = 0; i < 64; ++i) pool.push_back(camera_frame(i));
  std::vector<double> samples;
  std::vector<double> cpu_samples;
  samples.reserve(100000);
  cpu_samples.reserve(100000);
  uint32_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      std::lock_guard lock(slot.mu);
      slot.frame = pool[n % pool.size()];
    }
    ++n;
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const double c0 = thread_cpu_us();
    view.take_frame();
    {
      QPainter painter(&target);
      view.paint(painter);
    }
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    cpu_samples.push_back(thread_cpu_us() - c0);
  }
  state.counters["p95_us"] = p95_us(samples);
  state.counters["p95_cpu_us"] = p95_us(cpu_samples);
}

void BM_PipTickMoved(benchmark::State& state) { run_ticks(state, false); }
void BM_PipTickCopiedUnderLock(benchmark::State& state) { run_ticks(state, true); }

BENCHMARK(BM_PipTickMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PipTickCopiedUnderLock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
