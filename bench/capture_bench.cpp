// Still capture on X11: the whole display and an 800 × 600 area through capture_still (MIT-SHM),
// beside a plain xcb_get_image and a plain xcb_shm_get_image of the whole root window in the same
// run. Every row is timed 200 times, one capture a repetition, after warm-up captures that touch
// every buffer; compare the medians (the p95 shows the spread). The display's own size is used:
//   DISPLAY=:99 bench/capture_bench            (bench/capture_bench.sh starts the servers itself)
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <vector>

#include "vexil_capture/still.h"
#include "vexil_capture/x11/connection.h"

namespace {

using vexil_capture::CaptureTarget;
using vexil_capture::x11::Connection;

constexpr int kWarmUp = 5;

double p95(const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95))];
}

// A caller that captures again and again: the buffer of each still is handed back to the next
// capture and kept in `kept` between repetitions; without `kept` every capture gets a new buffer,
// as a one-off capture does.
void run_still(benchmark::State& state, const CaptureTarget& target, std::vector<uint8_t>* kept) {
  std::vector<uint8_t> buffer = kept ? std::move(*kept) : std::vector<uint8_t>{};
  for (int i = 0; i < kWarmUp; ++i) {
    auto warm = vexil_capture::capture_still(target, {}, std::move(buffer));
    if (!warm.ok()) {
      state.SkipWithError(warm.error().message().c_str());
      return;
    }
    if (kept) buffer = std::move(warm->pixels);
  }
  for (auto _ : state) {
    auto still = vexil_capture::capture_still(target, {}, std::move(buffer));
    if (!still.ok()) {
      state.SkipWithError(still.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(still->pixels.data());
    if (kept) buffer = std::move(still->pixels);
  }
  if (kept) *kept = std::move(buffer);
}

void BM_CaptureStillDisplay(benchmark::State& state) {
  static std::vector<uint8_t> kept;
  run_still(state, CaptureTarget::Display{0}, &kept);
}

void BM_CaptureStillDisplayNewBuffer(benchmark::State& state) {
  run_still(state, CaptureTarget::Display{0}, nullptr);
}

void BM_CaptureStillArea800x600(benchmark::State& state) {
  static std::vector<uint8_t> kept;
  run_still(state, CaptureTarget::Area{100, 100, 800, 600}, &kept);
}

const Connection* connection() {
  static auto conn = Connection::open();
  return conn.ok() ? conn.value().get() : nullptr;
}

// The reference: one GetImage of the whole root window, reply read and freed.
void BM_PlainXcbGetImageDisplay(benchmark::State& state) {
  const Connection* c = connection();
  if (!c) {
    state.SkipWithError("no X server");
    return;
  }
  const xcb_screen_t& s = c->screen();
  auto grab = [&] {
    return vexil_capture::x11::reply(
        xcb_get_image_reply, c->raw(),
        xcb_get_image(c->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, c->root(), 0, 0, s.width_in_pixels,
                      s.height_in_pixels, ~0u));
  };
  for (int i = 0; i < kWarmUp; ++i) grab();
  for (auto _ : state) {
    auto image = grab();
    if (!image) {
      state.SkipWithError("GetImage failed");
      return;
    }
    benchmark::DoNotOptimize(xcb_get_image_data(image.get()));
  }
}

// The floor of the shared-memory road: the server writes the root window into an attached
// segment; nothing is copied out.
void BM_PlainXcbShmGetImageDisplay(benchmark::State& state) {
  const Connection* c = connection();
  if (!c || !c->has_extension(&xcb_shm_id)) {
    state.SkipWithError("no X server with MIT-SHM");
    return;
  }
  const xcb_screen_t& s = c->screen();
  const size_t bytes = size_t(s.width_in_pixels) * s.height_in_pixels * 4;
  static uint32_t seg = 0;
  if (seg == 0) {
    const int fd = memfd_create("capture-bench", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) {
      state.SkipWithError("no shared memory");
      return;
    }
    seg = xcb_generate_id(c->raw());
    xcb_shm_attach_fd(c->raw(), seg, fd, 0);  // xcb closes the descriptor
  }
  auto grab = [&] {
    return vexil_capture::x11::reply(
        xcb_shm_get_image_reply, c->raw(),
        xcb_shm_get_image(c->raw(), c->root(), 0, 0, s.width_in_pixels, s.height_in_pixels, ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0));
  };
  for (int i = 0; i < kWarmUp; ++i) grab();
  for (auto _ : state) {
    auto image = grab();
    if (!image) {
      state.SkipWithError("ShmGetImage failed");
      return;
    }
    benchmark::DoNotOptimize(image->size);
  }
}

void runs(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(200)
      ->ComputeStatistics("p95", p95)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_CaptureStillDisplay)->Apply(runs);
BENCHMARK(BM_CaptureStillDisplayNewBuffer)->Apply(runs);
BENCHMARK(BM_CaptureStillArea800x600)->Apply(runs);
BENCHMARK(BM_PlainXcbGetImageDisplay)->Apply(runs);
BENCHMARK(BM_PlainXcbShmGetImageDisplay)->Apply(runs);

}  // namespace

BENCHMARK_MAIN();
