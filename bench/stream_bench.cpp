// The screen stream on X11 at 1920 × 1080: the frames a second it delivers at 30 and 60 fps over
// 2 s from its first frame ("fps" counter), and the cost of one frame of the stream's reader with
// the pointer left out and drawn in, beside a plain xcb_shm_get_image (reply only, nothing copied
// out) and a plain xcb_get_image of the same size in the same run. Needs $DISPLAY (an Xvfb of 1920
// × 1080). The frame's cost with our record bar and speaker notes over the screen, painted out of
// it, beside the cost without them.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "vexil_capture/clock.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/content_provider.h"
#include "vexil_capture/x11/screen_stream.h"

namespace {

using namespace vexil_capture;
using x11::Connection;

constexpr uint32_t kWidth = 1920, kHeight = 1080;

void run_stream(benchmark::State& state, uint32_t fps, bool cursor) {
  x11::X11ContentProvider provider;
  ShareableContentCache cache(provider);
  for (auto _ : state) {
    x11::X11ScreenCapturer capturer({provider, cache}, clock::SessionClock::start_now(), {},
                                    std::nullopt);
    capturer.set_tuning({.frames_per_second = fps, .shows_cursor = cursor});
    std::atomic<int> frames{0};
    auto started = capturer.start(CaptureTarget::Display{0},
                                  [&](VideoFrame f) {
                                    if (f.width == kWidth && f.height == kHeight) ++frames;
                                  },
                                  {});
    if (!started.ok()) {
      state.SkipWithError(started.error().message().c_str());
      return;
    }
    // Two seconds from the first frame (the shared segment is made for it).
    while (frames.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int first = frames.load();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    state.counters["fps"] = (frames.load() - first) / 2.0;
    (void)capturer.stop();
  }
}

void BM_Stream60(benchmark::State& state) { run_stream(state, 60, false); }
void BM_Stream30(benchmark::State& state) { run_stream(state, 30, false); }
void BM_Stream60Cursor(benchmark::State& state) { run_stream(state, 60, true); }

void frame_cost(benchmark::State& state, bool cursor) {
  auto conn = Connection::open();
  if (!conn.ok()) {
    state.SkipWithError(conn.error().c_str());
    return;
  }
  x11::StreamReader reader(std::move(conn).value(), {});
  StreamConfiguration config = stream_configuration(kWidth, kHeight, false);
  config.shows_cursor = cursor;
  if (!reader.read(config)) {
    state.SkipWithError("the root window cannot be read");
    return;
  }
  for (auto _ : state) {
    auto image = reader.read(config);
    benchmark::DoNotOptimize(image->pixels.data());
  }
}

// A record bar and speaker notes of ours (by their roles) over a desktop window, on a connection
// of their own, while the frame's cost is measured.
void frame_over_our_windows(benchmark::State& state) {
  auto conn = Connection::open();
  if (!conn.ok()) {
    state.SkipWithError(conn.error().c_str());
    return;
  }
  xcb_connection_t* c = conn.value()->raw();
  const xcb_screen_t& screen = conn.value()->screen();
  auto window = [&](int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t pixel,
                    const char* role) {
    const xcb_window_t id = xcb_generate_id(c);
    const uint32_t values[] = {pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen.root, x, y, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (role != nullptr)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, conn.value()->atom("WM_WINDOW_ROLE"),
                          XCB_ATOM_STRING, 8, uint32_t(std::strlen(role)), role);
    xcb_map_window(c, id);
  };
  window(0, 0, uint16_t(kWidth), uint16_t(kHeight), 0x406080, nullptr);
  window(660, 996, 600, 56, 0xe02020, "Vexil Record Bar");
  window(1272, 692, 280, 360, 0xf0e040, "Vexil Speaker Notes");
  conn.value()->sync();
  frame_cost(state, false);
}

void BM_FrameCursorOff(benchmark::State& state) { frame_cost(state, false); }
void BM_FrameOverOurWindows(benchmark::State& state) { frame_over_our_windows(state); }
void BM_FrameCursorOn(benchmark::State& state) { frame_cost(state, true); }

// The server's side alone: the image lands in a shared segment and is left there.
void BM_PlainShmGetImage(benchmark::State& state) {
  auto conn = Connection::open();
  if (!conn.ok()) {
    state.SkipWithError(conn.error().c_str());
    return;
  }
  xcb_connection_t* c = conn.value()->raw();
  const size_t size = size_t(kWidth) * kHeight * 4;
  const int fd = memfd_create("bench-shm", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
    state.SkipWithError("no shared memory");
    return;
  }
  void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const uint32_t seg = xcb_generate_id(c);
  xcb_shm_attach_fd(c, seg, fd, 0);
  auto grab = [&] {
    return x11::reply(xcb_shm_get_image_reply, c,
                      xcb_shm_get_image(c, conn.value()->root(), 0, 0, kWidth, kHeight, ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0));
  };
  grab();  // the segment's pages are touched once, as the reader's are
  for (auto _ : state) {
    if (!grab()) {
      state.SkipWithError("ShmGetImage failed");
      break;
    }
    benchmark::DoNotOptimize(mem);
  }
  xcb_shm_detach(c, seg);
  conn.value()->sync();
  munmap(mem, size);
}

void BM_PlainXcbGetImage(benchmark::State& state) {
  auto conn = Connection::open();
  if (!conn.ok()) {
    state.SkipWithError(conn.error().c_str());
    return;
  }
  xcb_connection_t* c = conn.value()->raw();
  for (auto _ : state) {
    auto image = x11::reply(xcb_get_image_reply, c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, conn.value()->root(), 0, 0,
                                          kWidth, kHeight, ~0u));
    if (!image) {
      state.SkipWithError("GetImage failed");
      break;
    }
    benchmark::DoNotOptimize(xcb_get_image_data(image.get()));
  }
}

void two_seconds(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}
// 10 runs of 20 frames each (after one warm-up frame); compare the medians.
void ten_runs(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Stream30)->Apply(two_seconds);
BENCHMARK(BM_Stream60)->Apply(two_seconds);
BENCHMARK(BM_Stream60Cursor)->Apply(two_seconds);
BENCHMARK(BM_FrameCursorOff)->Apply(ten_runs);
BENCHMARK(BM_FrameCursorOn)->Apply(ten_runs);
BENCHMARK(BM_FrameOverOurWindows)->Apply(ten_runs);
BENCHMARK(BM_PlainShmGetImage)->Apply(ten_runs);
BENCHMARK(BM_PlainXcbGetImage)->Apply(ten_runs);

}  // namespace

BENCHMARK_MAIN();
