// Still capture on X11: a full 1920 × 1080 display and an 800 × 600 area through capture_still
// (MIT-SHM), beside a plain xcb_get_image grab of the whole root window in the same run. Each is
// timed 100 times, one capture a run; compare the medians. Needs $DISPLAY (scripts/test's Xvfb).
#include <benchmark/benchmark.h>

#include "vexil_capture/still.h"
#include "vexil_capture/x11/connection.h"

namespace {

using vexil_capture::CaptureTarget;
using vexil_capture::x11::Connection;

void run_still(benchmark::State& state, const CaptureTarget& target) {
  // Warm up: the content cache and the shared memory segment are made once.
  if (auto first = vexil_capture::capture_still(target); !first.ok()) {
    state.SkipWithError(first.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto still = vexil_capture::capture_still(target);
    if (!still.ok()) {
      state.SkipWithError(still.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(still->pixels.data());
  }
}

void BM_CaptureStillDisplay(benchmark::State& state) {
  run_still(state, CaptureTarget::Display{0});
}

void BM_CaptureStillArea800x600(benchmark::State& state) {
  run_still(state, CaptureTarget::Area{100, 100, 800, 600});
}

// The reference: one GetImage of the whole root window, reply read and freed.
void BM_PlainXcbGetImageDisplay(benchmark::State& state) {
  auto conn = Connection::open();
  if (!conn.ok()) {
    state.SkipWithError(conn.error().c_str());
    return;
  }
  const Connection& c = *conn.value();
  const xcb_screen_t& s = c.screen();
  for (auto _ : state) {
    auto image =
        vexil_capture::x11::reply(xcb_get_image_reply, c.raw(),
                                  xcb_get_image(c.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, c.root(), 0, 0,
                                                s.width_in_pixels, s.height_in_pixels, ~0u));
    if (!image) {
      state.SkipWithError("GetImage failed");
      return;
    }
    benchmark::DoNotOptimize(xcb_get_image_data(image.get()));
  }
}

void hundred_runs(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(100)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_CaptureStillDisplay)->Apply(hundred_runs);
BENCHMARK(BM_CaptureStillArea800x600)->Apply(hundred_runs);
BENCHMARK(BM_PlainXcbGetImageDisplay)->Apply(hundred_runs);

}  // namespace

BENCHMARK_MAIN();
