// The screen stream against the Xvfb server of the x11 tests (1920 × 1080, Composite, no window
// manager), with fixture windows made through xcb.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "vexil_capture/still.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/content_provider.h"
#include "vexil_capture/x11/screen_stream.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_core/testing/threads.h"

namespace vexil_capture::x11 {
namespace {

using namespace std::chrono_literals;
using testing::X11Fixture;
using vexil_core::testing::poll_until;

// How fast the stream delivers (frames a second, the move-to-rectangle delay) is the stream
// benchmark's to measure; these tests check what it delivers and wait for conditions.

constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff,
                   kGrey = 0x808080;

uint32_t pixel_at(const VideoFrame& f, uint32_t x, uint32_t y) {
  uint32_t p;
  std::memcpy(&p, &f.bgra[(size_t(y) * f.width + x) * 4], 4);
  return p;
}

// The BGRA word of a 0xRRGGBB colour.
uint32_t opaque(uint32_t rgb) { return 0xff000000u | rgb; }

// Frames the sink received, keeping the newest one whole.
struct Received {
  std::mutex mu;
  size_t count = 0;
  std::vector<uint64_t> times;
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  VideoFrame last;

  FrameSink sink() {
    return [this](VideoFrame f) {
      std::lock_guard lock(mu);
      ++count;
      times.push_back(f.t_ns);
      sizes.emplace_back(f.width, f.height);
      last = std::move(f);
    };
  }
  size_t frames() {
    std::lock_guard lock(mu);
    return count;
  }
  VideoFrame newest() {
    std::lock_guard lock(mu);
    return last;
  }
};

bool capture_rect_is(const X11ScreenCapturer& capturer, Rect want) {
  return capturer.capture_rect() == want;
}

// The real provider, counting how often the window list is read (the window tracker reads it
// once a period): two more reads after a change mean a whole period saw it.
class CountingProvider : public ContentProvider {
 public:
  explicit CountingProvider(ContentProvider& real) : real_(real) {}
  vexil_core::Result<ShareableContent, CaptureError> shareable_content(
      bool on_screen_only) override {
    return real_.shareable_content(on_screen_only);
  }
  std::vector<OnScreenWindow> on_screen_windows() override {
    ++lists_;
    return real_.on_screen_windows();
  }
  std::optional<Point> pointer_location() override { return real_.pointer_location(); }
  std::optional<int32_t> frontmost_pid() override { return real_.frontmost_pid(); }
  int32_t own_pid() const override { return real_.own_pid(); }
  vexil_core::Result<BgraImage, std::string> grab_display(
      const ContentDisplay& display, const PixelRect& area,
      const std::vector<uint64_t>& excluded_windows) override {
    return real_.grab_display(display, area, excluded_windows);
  }
  vexil_core::Result<BgraImage, std::string> grab_window(uint64_t window) override {
    return real_.grab_window(window);
  }
  int lists() const { return lists_.load(); }

 private:
  ContentProvider& real_;
  std::atomic<int> lists_{0};
};

// The stream's grab thread is joined by stop(): gone, it can deliver nothing more.
bool grab_thread_gone() { return vexil_core::testing::threads_named("vexil-screen-stream") == 0; }

class ScreenStream : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  }

  X11ScreenCapturer make(CaptureFilterOptions options = {}) {
    return X11ScreenCapturer({provider_, cache_}, clock::SessionClock::start_now(), options,
                             std::nullopt);
  }

  void move_resize(xcb_window_t w, int32_t x, int32_t y, uint32_t width, uint32_t height) {
    const uint32_t values[] = {uint32_t(x), uint32_t(y), width, height};
    xcb_configure_window(fx_->conn().raw(), w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    fx_->sync();
  }

  std::unique_ptr<X11Fixture> fx_;
  X11ContentProvider provider_;
  ShareableContentCache cache_{provider_};
};

TEST_F(ScreenStream, DisplayForTwoSecondsOverAnAnimation) {
  fx_->quadrants(100, 100, 400, 200, kRed, kGreen, kBlue, kWhite);
  const xcb_window_t flicker = fx_->window(1600, 800, 200, 200, kGrey);
  fx_->sync();

  Received got;
  X11ScreenCapturer capturer = make();
  ASSERT_TRUE(capturer.warmup().ok());
  ASSERT_TRUE(capturer.start(CaptureTarget::Display{0}, got.sink(), [](CaptureEvent) {}).ok());
  EXPECT_EQ(capturer.capture_rect(), (Rect{0, 0, 1920, 1080}));

  // The fixture window changes its colour every 10 ms while the stream runs.
  std::atomic<bool> animate{true};
  std::thread animator([&] {
    auto conn = Connection::open();
    if (!conn.ok()) return;
    xcb_connection_t* c = conn.value()->raw();
    for (uint32_t i = 0; animate.load(); ++i) {
      const uint32_t colour[] = {(i * 0x010203u) & 0xffffff};
      xcb_change_window_attributes(c, flicker, XCB_CW_BACK_PIXEL, colour);
      xcb_clear_area(c, 0, flicker, 0, 0, 0, 0);
      xcb_flush(c);
      std::this_thread::sleep_for(10ms);
    }
    conn.value()->sync();
  });
  // Thirty frames over the animation, counted from the first (the shared segment is made then).
  ASSERT_TRUE(poll_until([&] { return got.frames() > 0; }, 10s));
  const size_t first = got.frames();
  EXPECT_TRUE(poll_until([&] { return got.frames() >= first + 30; }, 30s));
  ASSERT_TRUE(capturer.stop().ok());
  animate = false;
  animator.join();

  std::lock_guard lock(got.mu);
  for (size_t i = 0; i < got.sizes.size(); ++i) {
    ASSERT_EQ(got.sizes[i], (std::pair<uint32_t, uint32_t>{1920, 1080})) << "frame " << i;
    if (i > 0) {
      ASSERT_GT(got.times[i], got.times[i - 1]) << "frame " << i;
    }
  }
  // Everything left of the animation is static: the stream shows what a still shows.
  auto still = capture_still({provider_, cache_}, CaptureTarget::Area{0, 0, 1500, 1080}, {});
  ASSERT_TRUE(still.ok()) << still.error().message();
  ASSERT_EQ(got.last.bgra.size(), 1920u * 1080 * 4);
  for (uint32_t y = 0; y < 1080; ++y) {
    ASSERT_EQ(std::memcmp(&got.last.bgra[size_t(y) * 1920 * 4],
                          &still->pixels[size_t(y) * 1500 * 4], 1500 * 4),
              0)
        << "row " << y;
  }
  EXPECT_EQ(pixel_at(got.last, 150, 150), opaque(kRed));
  EXPECT_EQ(pixel_at(got.last, 450, 250), opaque(kWhite));
}

TEST_F(ScreenStream, SlowSinkSkipsTicksAndQueuesNothing) {
  X11ScreenCapturer capturer({provider_, cache_}, clock::SessionClock::start_now(), {},
                             std::nullopt);
  std::mutex mu;
  std::vector<uint64_t> stamps_ns;  // when each delivered frame was grabbed
  std::atomic<int> calls{0};
  ASSERT_TRUE(capturer
                  .start(
                      CaptureTarget::Area{0, 0, 320, 240},
                      [&](VideoFrame f) {
                        {
                          std::lock_guard lock(mu);
                          stamps_ns.push_back(f.t_ns);
                        }
                        ++calls;
                        std::this_thread::sleep_for(100ms);
                      },
                      [](CaptureEvent) {})
                  .ok());
  ASSERT_TRUE(poll_until([&] { return calls.load() >= 5; }, 30s));
  ASSERT_TRUE(capturer.stop().ok());
  const int at_stop = calls.load();
  EXPECT_TRUE(grab_thread_gone());
  EXPECT_EQ(calls.load(), at_stop) << "frames arrived after stop";
  std::lock_guard lock(mu);
  // Each frame is grabbed after the sink returned from the one before, which took 100 ms: frames
  // grabbed meanwhile and queued would lie closer together.
  for (size_t i = 1; i < stamps_ns.size(); ++i)
    EXPECT_GE(stamps_ns[i] - stamps_ns[i - 1], 100'000'000u)
        << "frame " << i << " waited in a queue";
}

TEST_F(ScreenStream, WindowIsFollowedAsItMovesResizesAndCloses) {
  const xcb_window_t w = fx_->quadrants(100, 100, 800, 600, kRed, kGreen, kBlue, kWhite);
  fx_->sync();
  Received got;
  CountingProvider counting(provider_);
  X11ScreenCapturer capturer({counting, cache_}, clock::SessionClock::start_now(),
                             {.window_only = true}, std::nullopt);
  ASSERT_TRUE(capturer.start(CaptureTarget::Window{w}, got.sink(), [](CaptureEvent) {}).ok());
  EXPECT_EQ(capturer.capture_rect(), (Rect{100, 100, 800, 600}));
  ASSERT_TRUE(poll_until([&] { return got.frames() >= 3; }));
  VideoFrame first = got.newest();
  ASSERT_EQ(first.width, 800u);
  ASSERT_EQ(first.height, 600u);
  EXPECT_EQ(pixel_at(first, 10, 10), opaque(kRed));
  EXPECT_EQ(pixel_at(first, 790, 590), opaque(kWhite));

  // A move changes the rectangle, not the frames.
  move_resize(w, 300, 200, 800, 600);
  ASSERT_TRUE(poll_until([&] { return capture_rect_is(capturer, {300, 200, 800, 600}); }, 10s));
  EXPECT_EQ(capturer.configuration()->width, 800u);
  EXPECT_EQ(got.newest().width, 800u);

  // A resize to 1000 × 600 gives 1000 × 600 frames.
  move_resize(w, 300, 200, 1000, 600);
  ASSERT_TRUE(poll_until([&] { return got.newest().width == 1000; }, 10s));
  VideoFrame wide = got.newest();
  EXPECT_EQ(wide.height, 600u);
  EXPECT_EQ(capturer.capture_rect(), (Rect{300, 200, 1000, 600}));

  // A closed window keeps the last rectangle.
  fx_->destroy(w);
  fx_->sync();
  const int lists_at_close = counting.lists();
  ASSERT_TRUE(poll_until([&] { return counting.lists() >= lists_at_close + 2; }, 10s));
  EXPECT_EQ(capturer.capture_rect(), (Rect{300, 200, 1000, 600}));
  EXPECT_TRUE(capturer.stop().ok());
  EXPECT_EQ(capturer.capture_rect(), (Rect{300, 200, 1000, 600}));
}

TEST_F(ScreenStream, StopTwiceAndTargetsItCannotStream) {
  X11ScreenCapturer capturer = make();
  EXPECT_TRUE(capturer.stop().ok());  // never started
  EXPECT_FALSE(capturer.capture_rect());

  Received got;
  auto ios = capturer.start(CaptureTarget::IosDevice{"0000-1111"}, got.sink(), [](CaptureEvent) {});
  ASSERT_FALSE(ios.ok());
  EXPECT_EQ(ios.error().kind(), CaptureError::Kind::TargetUnavailable);
  EXPECT_EQ(ios.error().message(),
            "capture target unavailable: iOS device capture does not use ScreenCaptureKit");
  EXPECT_FALSE(capturer.capture_rect());
  EXPECT_FALSE(capturer.configuration());
  EXPECT_FALSE(capturer.input_warning());  // no monitor was started

  ASSERT_TRUE(capturer.start(CaptureTarget::Area{10, 10, 64, 64}, got.sink(), {}).ok());
  ASSERT_TRUE(poll_until([&] { return got.frames() > 0; }));
  EXPECT_TRUE(capturer.stop().ok());
  EXPECT_TRUE(capturer.stop().ok());
  const size_t after = got.frames();
  EXPECT_TRUE(grab_thread_gone());
  EXPECT_EQ(got.frames(), after);
}

TEST_F(ScreenStream, SecondStartReplacesTheRunningStream) {
  Received first, second;
  X11ScreenCapturer capturer = make();
  ASSERT_TRUE(capturer.start(CaptureTarget::Area{0, 0, 100, 100}, first.sink(), {}).ok());
  ASSERT_TRUE(poll_until([&] { return first.frames() > 0; }));
  ASSERT_TRUE(capturer.start(CaptureTarget::Area{0, 0, 200, 100}, second.sink(), {}).ok());
  const size_t first_at_restart = first.frames();
  // The first grab thread was joined before the second started (which names itself once running).
  EXPECT_LE(vexil_core::testing::threads_named("vexil-screen-stream"), 1u);
  ASSERT_TRUE(poll_until([&] { return second.frames() > 2; }, 10s));
  EXPECT_EQ(vexil_core::testing::threads_named("vexil-screen-stream"), 1u);
  EXPECT_EQ(first.frames(), first_at_restart) << "the first grab thread still runs";
  EXPECT_EQ(second.newest().width, 200u);
  EXPECT_TRUE(capturer.stop().ok());
}

TEST_F(ScreenStream, CursorIsDrawnAtThePointerMinusItsHotspot) {
  xcb_connection_t* c = fx_->conn().raw();
  const xcb_window_t area = fx_->window(400, 400, 200, 200, kBlue);
  // A 16 × 16 core cursor, red everywhere, hotspot (3, 5).
  const xcb_pixmap_t bits = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, bits, area, 16, 16);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t one[] = {1};
  xcb_create_gc(c, gc, bits, XCB_GC_FOREGROUND, one);
  const xcb_rectangle_t all{0, 0, 16, 16};
  xcb_poly_fill_rectangle(c, bits, gc, 1, &all);
  const xcb_cursor_t cursor = xcb_generate_id(c);
  xcb_create_cursor(c, cursor, bits, bits, 0xffff, 0, 0, 0, 0, 0, 3, 5);
  const uint32_t cursor_value[] = {cursor};
  xcb_change_window_attributes(c, area, XCB_CW_CURSOR, cursor_value);
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, bits);
  testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  input.move_pointer(500, 500);
  input.sync();
  fx_->sync();

  for (bool shows : {false, true}) {
    Received got;
    X11ScreenCapturer capturer = make();
    capturer.set_tuning({.frames_per_second = 30, .shows_cursor = shows});
    ASSERT_TRUE(capturer.start(CaptureTarget::Area{400, 400, 200, 200}, got.sink(), {}).ok());
    ASSERT_TRUE(poll_until([&] { return got.frames() >= 2; }));
    ASSERT_TRUE(capturer.stop().ok());
    const VideoFrame f = got.newest();
    ASSERT_EQ(f.width, 200u);
    // The pointer is at (100, 100) of the frame; the cursor covers (97, 95) to (112, 110).
    for (uint32_t y = 90; y < 116; ++y) {
      for (uint32_t x = 90; x < 118; ++x) {
        const bool inside = shows && x >= 97 && x < 113 && y >= 95 && y < 111;
        ASSERT_EQ(pixel_at(f, x, y), opaque(inside ? kRed : kBlue))
            << "shows_cursor " << shows << " at " << x << ", " << y;
      }
    }
  }
  xcb_free_cursor(c, cursor);
}

// The recording session's use: warmup, events, start with a frame sink that takes the encoder
// only when it is free and drops the frame otherwise, the rectangle read while recording, stop.
TEST_F(ScreenStream, SessionOrderWithATryLockFrameSink) {
  X11ScreenCapturer capturer = make();
  std::mutex encoder;
  std::atomic<int> written{0}, dropped{0};
  auto on_frame = [&](VideoFrame f) {
    std::unique_lock lock(encoder, std::try_to_lock);
    if (lock.owns_lock() && f.bgra.size() == size_t(f.width) * f.height * 4) {
      ++written;
    } else {
      ++dropped;
    }
  };
  ASSERT_TRUE(capturer.warmup().ok());
  ASSERT_TRUE(capturer.attach_events([](CaptureEvent) {}).ok());
  ASSERT_TRUE(capturer
                  .start(CaptureTarget::Area{0, 0, 640, 360}, on_frame,
                         [](CaptureEvent) {
                           ADD_FAILURE() << "the monitor of attach_events takes the events";
                         })
                  .ok());
  EXPECT_EQ(capturer.capture_rect(), (Rect{0, 0, 640, 360}));
  ASSERT_TRUE(poll_until([&] { return written.load() > 3; }, 10s));
  {
    // The encoder is busy: frames keep coming and are dropped, so the stream never waits on it.
    std::lock_guard busy(encoder);
    ASSERT_TRUE(poll_until([&] { return dropped.load() > 3; }, 10s));
  }
  const int written_after_busy = written.load();
  ASSERT_TRUE(poll_until([&] { return written.load() > written_after_busy; }, 10s));
  ASSERT_TRUE(capturer.stop().ok());
}

}  // namespace
}  // namespace vexil_capture::x11

namespace vexil_capture::x11 {
namespace {

void set_role(const X11Fixture& fx, xcb_window_t w, const std::string& role) {
  xcb_change_property(fx.conn().raw(), XCB_PROP_MODE_REPLACE, w, fx.conn().atom("WM_WINDOW_ROLE"),
                      XCB_ATOM_STRING, 8, uint32_t(role.size()), role.data());
}

uint32_t pixel_of(const BgraImage& image, uint32_t x, uint32_t y) {
  uint32_t p;
  std::memcpy(&p, &image.pixels[(size_t(y) * image.width + x) * 4], 4);
  return p;
}

// Our record bar and notes (known by their roles) over the recorded screen: each frame shows the
// user's window and the desktop where they stand and not one of their pixels; a pinned shot, which
// the user put there, and other programs' windows stay in.
TEST(ScreenStreamOwnWindows, OurWindowsAreLeftOutOfTheFramesOfTheScreen) {
  auto fx = X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  constexpr uint32_t kDesktop = 0x406080, kUser = 0x2050c0, kBar = 0xe02020, kNotes = 0xf0e040,
                     kPin = 0x20c040;
  const auto desktop = fx->window(0, 0, 1920, 1080, kDesktop);
  fx->set_override_redirect(desktop);
  fx->map(desktop);
  fx->window(100, 100, 400, 300, kUser);
  const auto bar = fx->window(300, 200, 300, 60, kBar, false);
  set_role(*fx, bar, "Vexil Record Bar");
  fx->map(bar);
  const auto notes = fx->window(50, 350, 200, 200, kNotes, false);
  set_role(*fx, notes, "Vexil Speaker Notes");
  fx->map(notes);
  const auto pin = fx->window(700, 100, 60, 60, kPin, false);
  set_role(*fx, pin, "Vexil Shot Pin");
  fx->map(pin);
  fx->sync_with_manager();

  auto conn = Connection::open();
  ASSERT_TRUE(conn.ok());
  StreamReader reader(std::move(conn).value(), {});
  const StreamConfiguration config = stream_configuration(800, 600, false);
  std::optional<BgraImage> frame;
  auto count = [&](uint32_t rgb) {
    size_t n = 0;
    for (uint32_t y = 0; y < frame->height; ++y)
      for (uint32_t x = 0; x < frame->width; ++x) n += pixel_of(*frame, x, y) == opaque(rgb);
    return n;
  };
  struct Spot {
    const char* what;
    uint32_t x, y, rgb;
  };
  const Spot spots[] = {
      {"the user's window under the bar", 350, 230, kUser},
      {"the desktop under the bar", 550, 230, kDesktop},
      {"the user's window under the notes", 150, 380, kUser},
      {"the desktop under the notes", 150, 500, kDesktop},
      {"the pin", 730, 130, kPin},
      {"the user's window", 200, 150, kUser},
  };
  // The first frames may come before the windows under ours have drawn their hidden parts.
  const bool clean = poll_until(
      [&] {
        frame = reader.read(config);
        if (!frame || frame->width != 800) return false;
        for (const Spot& s : spots)
          if (pixel_of(*frame, s.x, s.y) != opaque(s.rgb)) return false;
        return count(kBar) == 0 && count(kNotes) == 0;
      },
      5000ms);
  ASSERT_TRUE(frame);
  for (const Spot& s : spots) EXPECT_EQ(pixel_of(*frame, s.x, s.y), opaque(s.rgb)) << s.what;
  EXPECT_EQ(count(kBar), 0u) << "pixels of the record bar";
  EXPECT_EQ(count(kNotes), 0u) << "pixels of the notes";
  EXPECT_TRUE(clean);
  // Still clean a few frames on.
  for (int i = 0; i < 5; ++i) {
    frame = reader.read(config);
    ASSERT_TRUE(frame);
    EXPECT_EQ(count(kBar) + count(kNotes), 0u) << "frame " << i;
  }
}

}  // namespace
}  // namespace vexil_capture::x11
