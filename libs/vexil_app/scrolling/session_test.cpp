// The scrolling session on a fake desk: a window showing part of a noise page that moves by a
// fixed number of rows per wheel click. Waits are recorded, never slept.
#include "vexil_app/scrolling/session.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "vexil_app/testing/noise_page.h"
#include "vexil_core/testing/log_capture.h"

namespace vexil_app::scrolling {
namespace {

using namespace std::chrono_literals;
using vexil_app::testing::noise_page;
using vexil_app::testing::rows_of;
using vexil_capture::CaptureError;
using vexil_capture::StillImage;
using vexil_capture::sources::scroll_target_pid;
using vexil_capture::sources::ScrollTarget;
using Area = vexil_capture::CaptureTarget::Area;
using vexil_capture::sources::WheelStep;

struct Wheel {
  int32_t amount;
  uint32_t repeat;
  bool negative, horizontal;
  bool operator==(const Wheel&) const = default;
};
// Where a wheel step put the pointer, and the window it had to be over.
struct WheelPoint {
  double x, y;
  uint64_t window;
  bool operator==(const WheelPoint&) const = default;
};

// A page `view` rows long on screen (or wide, sideways) and `width` across. Each wheel click
// moves it `rows_per_click` further, up to its end; captures show where it is.
struct FakeDesk {
  uint32_t width = 64, view = 600, length = 3000, rows_per_click = 40;
  bool sideways = false;
  std::vector<uint8_t> page;
  uint32_t offset = 0;
  // Captures after each scroll that still show the page moving (in steps of 40 rows).
  uint32_t animation = 0;
  uint32_t moving = 0;
  // Captures after each scroll that show the window half drawn: the top of the new position over
  // the rest of the old one, drawn a quarter further each capture.
  uint32_t repaint = 0;
  uint32_t repainting = 0;
  uint32_t drawn = 0;  // the offset the window showed before the scroll
  // Captures after the wheel step numbered by its argument (1-based) that still show the page
  // where it was before it (a program too busy to answer at once); none when unset.
  std::function<uint32_t(std::size_t)> answer_late;
  uint32_t late_left = 0;
  uint32_t late_at = 0;

  bool injection = true;
  int captures = 0;
  std::optional<int> fail_capture;            // this capture (1-based) fails
  std::function<void(FakeDesk&)> on_capture;  // runs before each capture is made
  std::function<void(FakeDesk&)> on_wheel;
  std::function<void(FakeDesk&, std::chrono::milliseconds)> on_sleep;  // runs after it is recorded
  std::optional<StillImage> first_frame;  // in place of the page's first capture
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<Wheel> wheels;
  std::vector<int32_t> activated;
  std::vector<std::pair<double, double>> warps;
  std::vector<WheelPoint> wheel_points;
  bool pointer_held_off = false;  // the pointer cannot be kept over the page
  int button_held = 0;            // wheel steps refused while the user holds a button
  // Columns at the left that stay put while the page scrolls (a side list): noise of their own.
  uint32_t side_columns = 0;
  std::vector<uint8_t> side;
  std::vector<vexil_capture::Rect> shielded;
  std::vector<std::pair<double, double>> shield_open_at;
  int shield_raises = 0, shields_gone = 0;
  std::shared_ptr<ScrollControl> control = std::make_shared<ScrollControl>();

  explicit FakeDesk(uint32_t length_ = 3000, uint32_t width_ = 64)
      : width(width_), length(length_) {
    page = noise_page(width, length, 11);
  }

  // The page rows [top, top + count) as the screen shows them, beside the side panel if any.
  StillImage shot(uint32_t top, const Area& area) const {
    StillImage s;
    s.rect = {double(area.x), double(area.y), double(area.width), double(area.height)};
    s.pixels = rows_of(page, width, top, view);
    for (uint32_t y = 0; y < view && side_columns > 0; ++y)
      std::copy_n(side.begin() + std::ptrdiff_t{y} * side_columns * 4, side_columns * 4,
                  s.pixels.begin() + std::ptrdiff_t{y} * width * 4);
    s.width = width;
    s.height = view;
    if (sideways) {
      s.pixels = transpose_bgra(s.pixels, width, view);
      std::swap(s.width, s.height);
    }
    return s;
  }
  // The window part way through drawing the page at `offset` over the page at `drawn`: the top
  // `part` quarters of it new.
  StillImage half_drawn(const Area& area, uint32_t part) const {
    StillImage s = shot(drawn, area);
    const std::vector<uint8_t> now = shot(offset, area).pixels;
    const size_t bytes = size_t{view} * width * 4 * std::min(part, 3u) / 4;
    std::copy(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(bytes), s.pixels.begin());
    return s;
  }
  // The page rows [0, rows) as the result should show them.
  std::vector<uint8_t> expected(uint32_t rows) const {
    auto r = rows_of(page, width, 0, rows);
    return sideways ? transpose_bgra(r, width, rows) : r;
  }

  struct Shield : vexil_capture::sources::ClickShield {
    explicit Shield(FakeDesk& desk) : desk(desk) {}
    ~Shield() override { ++desk.shields_gone; }
    void keep_on_top() override { ++desk.shield_raises; }
    FakeDesk& desk;
  };

  ScrollServices services() {
    ScrollServices s;
    s.input_injection_available = [this] { return injection; };
    s.capture = [this](const Area& area) -> StillResult {
      ++captures;
      if (fail_capture && captures == *fail_capture)
        return vexil_core::Err{CaptureError::target_unavailable("gone")};
      if (on_capture) on_capture(*this);
      if (captures == 1 && first_frame) return *first_frame;
      if (late_left > 0) {
        --late_left;
        return shot(late_at, area);
      }
      uint32_t top = offset;
      if (moving > 0) top -= 40 * moving--;
      if (repainting > 0) return half_drawn(area, repaint - --repainting);
      drawn = offset;
      return shot(top, area);
    };
    s.focus_target = [](double, double) {
      scroll_target_pid().store(4242);
      return std::optional<ScrollTarget>(ScrollTarget{77, 4242, {}});
    };
    s.bundle_id_for_pid = [](int32_t pid) {
      return pid == 4242 ? std::optional<std::string>("org.example.reader") : std::nullopt;
    };
    s.post_scroll_wheel_at = [this](double x, double y, uint64_t window, int32_t amount,
                                    uint32_t repeat, bool negative, bool horizontal) {
      wheel_points.push_back({x, y, window});
      if (pointer_held_off) return WheelStep::OffPage;
      if (button_held > 0) {
        --button_held;
        return WheelStep::ButtonHeld;
      }
      wheels.push_back({amount, repeat, negative, horizontal});
      const uint32_t before = offset;
      offset = std::min(offset + repeat * rows_per_click, length - view);
      moving = std::min(animation, (offset - before) / 40);
      repainting = repaint;
      if (answer_late) {
        late_left = answer_late(wheels.size());
        late_at = before;
      }
      if (on_wheel) on_wheel(*this);
      return WheelStep::Scrolled;
    };
    s.activate_pid = [this](int32_t pid) { activated.push_back(pid); };
    s.shield_area = [this](const vexil_capture::Rect& area, double x, double y) {
      shielded.push_back({area.x, area.y, area.width, area.height});
      shield_open_at.emplace_back(x, y);
      return std::make_unique<Shield>(*this);
    };
    s.warp_pointer = [this](double x, double y) { warps.emplace_back(x, y); };
    s.sleep = [this](std::chrono::milliseconds d) {
      sleeps.push_back(d);
      if (on_sleep) on_sleep(*this, d);
    };
    return s;
  }

  ScrollCaptureParams params(ScrollMode mode = ScrollMode::Auto, uint32_t max_px = 32768) const {
    return {Area{10, 20, 800, 600}, control, nullptr, max_px, sideways, mode};
  }
};

std::vector<std::string> lines_with(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& l : vexil_core::testing::captured_log())
    if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

class ScrollSession : public ::testing::Test {
 protected:
  void SetUp() override {
    vexil_core::testing::start_log_capture();
    scroll_target_pid().store(0);
  }
};

TEST_F(ScrollSession, RefusesWithoutInjectionOrWhenAlreadyStopped) {
  FakeDesk no_xtest;
  no_xtest.injection = false;
  auto a = ScrollCaptureSession::begin(no_xtest.params(), no_xtest.services());
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().kind(), ScrollError::Kind::AccessibilityRequired);
  EXPECT_EQ(a.error().message(), "scrolling capture needs Accessibility permission");
  EXPECT_EQ(no_xtest.captures, 0);
  EXPECT_TRUE(no_xtest.shielded.empty());

  FakeDesk stopped;
  stopped.control->stop = true;
  auto b = ScrollCaptureSession::begin(stopped.params(), stopped.services());
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().kind(), ScrollError::Kind::Cancelled);
  EXPECT_EQ(stopped.captures, 0);
  EXPECT_TRUE(stopped.shielded.empty());
}

TEST_F(ScrollSession, FirstFrameErrorsComeBeforeTheAreaIsShielded) {
  FakeDesk failing;
  failing.fail_capture = 1;
  auto a = ScrollCaptureSession::begin(failing.params(), failing.services());
  ASSERT_FALSE(a);
  ASSERT_EQ(a.error().kind(), ScrollError::Kind::Capture);
  EXPECT_EQ(a.error().capture_error()->kind(), CaptureError::Kind::TargetUnavailable);

  FakeDesk empty;
  empty.first_frame = StillImage{};
  auto b = ScrollCaptureSession::begin(empty.params(), empty.services());
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message(), "encode failed: empty first frame");
  EXPECT_TRUE(failing.shielded.empty());
  EXPECT_TRUE(empty.shielded.empty());
}

TEST_F(ScrollSession, LengthCapIsClamped) {
  for (auto [asked, clamped] : {std::pair{1000u, 4096u},
                                {4096u, 4096u},
                                {20000u, 20000u},
                                {32768u, 32768u},
                                {100000u, 32768u},
                                {0u, 4096u}}) {
    FakeDesk desk;
    auto s = ScrollCaptureSession::begin(desk.params(ScrollMode::Auto, asked), desk.services());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->max_px(), clamped) << asked;
  }
}

TEST_F(ScrollSession, AFirstFrameTallerThanTheCapRaisesIt) {
  FakeDesk desk(6000);
  desk.view = 5000;
  desk.rows_per_click = 400;  // one step shows the last 1000 rows
  auto s = ScrollCaptureSession::begin(desk.params(ScrollMode::Auto, 1000), desk.services());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->max_px(), 4096u);
  auto r = std::move(*s).run();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->height, 5000u);  // the first push reached the raised cap
  EXPECT_TRUE(r->full);
  EXPECT_EQ(r->pixels, desk.expected(5000));
  EXPECT_EQ(
      lines_with("auto done"),
      std::vector<std::string>{"scroll.session: auto done reason=full size=64x5000 grew=false"});
}

TEST_F(ScrollSession, APageThatStopsEndsAfterEightMissesWithTheWholePage) {
  FakeDesk desk(3000, 800);
  auto preview = std::make_shared<ScrollPreview>();
  auto params = desk.params(ScrollMode::Auto, 1000);
  params.preview = preview;
  auto s = ScrollCaptureSession::begin(std::move(params), desk.services());
  ASSERT_TRUE(s);
  // The user's clicks are kept off the area, but for the point the wheel goes to; their pointer
  // stays where they have it.
  EXPECT_EQ(desk.shielded, (std::vector<vexil_capture::Rect>{{10, 20, 800, 600}}));
  EXPECT_EQ(desk.shield_open_at, (std::vector<std::pair<double, double>>{{410, 320}}));
  EXPECT_TRUE(desk.warps.empty());
  auto r = std::move(*s).run();
  EXPECT_EQ(desk.shields_gone, 1);  // the area is the user's again when the run ended
  EXPECT_EQ(desk.shield_raises, int(desk.wheels.size()));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width, 800u);
  EXPECT_EQ(r->height, 3000u);
  EXPECT_TRUE(r->grew);
  EXPECT_FALSE(r->full);
  EXPECT_EQ(r->pixels, desk.expected(3000));
  // A first step of three clicks (120 rows) shows how far a click goes; the next ones take seven
  // (280 rows, about half the frame) up to the end, and eight more find nothing new.
  EXPECT_EQ(desk.wheels.size(), 18u);
  EXPECT_EQ(desk.wheels[0], (Wheel{1, 3, true, false}));
  EXPECT_EQ(desk.wheels[1], (Wheel{1, 7, true, false}));
  EXPECT_EQ(desk.activated, (std::vector<int32_t>{4242, 4242}));  // at begin, and with the result

  std::vector<std::string> expected = {
      "scroll.session: begin area=(10, 20, 800, 600) max_px=1000 mode=Auto",
      "scroll.session: target pid=4242 window=77 bundle=org.example.reader inject=(410,320)",
  };
  expected.push_back("scroll.session: Appended delta_px=120");
  for (int i = 0; i < 8; ++i) expected.push_back("scroll.session: Appended delta_px=280");
  expected.push_back("scroll.session: Appended delta_px=40");  // the last 40 rows
  for (int i = 0; i < 8; ++i) expected.push_back("scroll.session: no progress Identical");
  expected.push_back("scroll.session: stop match_not_found after frame=18");
  expected.push_back("scroll.session: auto done reason=match_not_found size=800x3000 grew=true");
  EXPECT_EQ(vexil_core::testing::captured_log(), expected);

  std::lock_guard lock(preview->mu);
  ASSERT_TRUE(preview->thumbnail);
  EXPECT_EQ(preview->thumbnail->generation, 11u);  // the first frame, then every append
  EXPECT_EQ(preview->thumbnail->width, 200u);
  EXPECT_EQ(preview->thumbnail->height, 750u);
}

// A page that answers a step late (a busy program, a loaded machine) is waited for: the step
// that found it unchanged is not followed by the next one at once, which with it would carry the
// page past any overlap with the last frame and end the run there. Answered within the wait, the
// run gives the whole page; at its true end the page is still told by the steps that move nothing.
TEST_F(ScrollSession, APageThatAnswersAStepLateIsWaitedForAndComesBackWhole) {
  // Captures the page still shows its old place after the third step: two of them are the
  // step's own settling, the rest the wait's looks (the last of six at 7).
  for (const uint32_t late : {3u, 5u, 7u}) {
    SCOPED_TRACE(late);
    vexil_core::testing::start_log_capture();
    FakeDesk desk(3000, 800);
    desk.answer_late = [late](std::size_t step) { return step == 3 ? late : 0u; };
    auto s = ScrollCaptureSession::begin(desk.params(), desk.services());
    ASSERT_TRUE(s);
    auto r = std::move(*s).run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->height, 3000u);
    EXPECT_EQ(r->lost_at, std::nullopt);
    EXPECT_EQ(r->pixels, desk.expected(3000));
    EXPECT_EQ(lines_with("answered late").size(), 1u);
    EXPECT_EQ(lines_with("auto done"),
              std::vector<std::string>{
                  "scroll.session: auto done reason=match_not_found size=800x3000 grew=true"});
  }
}

// A window held up halfway through drawing a step (a loaded machine) stands still long enough
// to look settled: its new rows above, its old ones still below, where the last frame showed
// them, as a band fixed at the bottom would stand. Joined, its old rows came into the result
// and the next step could not join it; looked at once more, the whole page comes back.
TEST_F(ScrollSession, AWindowHeldUpHalfwayThroughDrawingIsNotJoinedHalfDrawn) {
  for (const uint32_t quarters : {1u, 2u, 3u}) {  // of the window drawn when it was held up
    SCOPED_TRACE(quarters);
    vexil_core::testing::start_log_capture();
    FakeDesk desk(3000, 800);
    auto held = std::make_shared<int>(0);
    desk.on_wheel = [held](FakeDesk& d) {
      if (d.wheels.size() == 3) *held = 2;  // the step's settling captures
    };
    ScrollServices services = desk.services();
    services.capture = [&desk, held, capture = services.capture,
                        quarters](const Area& area) -> StillResult {
      if (*held == 0) return capture(area);
      --*held;
      ++desk.captures;
      return desk.half_drawn(area, quarters);
    };
    auto s = ScrollCaptureSession::begin(desk.params(), std::move(services));
    ASSERT_TRUE(s);
    auto r = std::move(*s).run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->height, 3000u);
    EXPECT_EQ(r->lost_at, std::nullopt);
    EXPECT_TRUE(r->pixels == desk.expected(3000));
    EXPECT_EQ(lines_with("looking again").size(), 1u);
  }
}

TEST_F(ScrollSession, ATargetWithoutAProcessIdScrollsAndNoEarlierTargetIsBroughtForward) {
  // An earlier capture recorded another program; this window carries no _NET_WM_PID.
  scroll_target_pid().store(999);
  FakeDesk desk(3000, 800);
  ScrollServices services = desk.services();
  services.focus_target = [](double, double) {
    return std::optional<ScrollTarget>(ScrollTarget{88, 0, {}});
  };
  auto s = ScrollCaptureSession::begin(desk.params(), std::move(services));
  ASSERT_TRUE(s);
  auto r = std::move(*s).run();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->grew);
  EXPECT_EQ(r->pixels, desk.expected(3000));
  EXPECT_TRUE(desk.activated.empty());  // the window of process 999 may lie over the area
  EXPECT_EQ(
      lines_with("target"),
      std::vector<std::string>{"scroll.session: target pid=0 window=88 bundle= inject=(410,320)"});
}

TEST_F(ScrollSession, StepsGrowToHalfAFrameAndEachWaitsForThePageToSettle) {
  FakeDesk desk;
  desk.animation = 2;  // after a scroll, two captures still show the page moving
  auto s = ScrollCaptureSession::begin(desk.params(), desk.services());
  ASSERT_TRUE(s);
  desk.on_wheel = [](FakeDesk& d) {
    if (d.wheels.size() == 2) d.control->stop = true;
  };
  auto r = std::move(*s).run();
  ASSERT_TRUE(r);
  // Three clicks first; one moved the page 40 rows, so the next takes the seven that move it
  // about half of its 600.
  EXPECT_EQ(desk.wheels, (std::vector<Wheel>{{1, 3, true, false}, {1, 7, true, false}}));
  // The first frame settles (12 ms), start, then: the wheel, 50 ms, captures that differ three
  // times (12, 18, 27 ms), the fourth equal, 10 ms. The second step finds the stop flag before
  // its first capture.
  EXPECT_EQ(desk.sleeps, (std::vector<std::chrono::milliseconds>{12ms, 300ms, 50ms, 12ms, 18ms,
                                                                 27ms, 10ms, 50ms, 10ms}));
  EXPECT_EQ(r->height, 720u);  // the first step's rows
  EXPECT_EQ(
      lines_with("auto done"),
      std::vector<std::string>{"scroll.session: auto done reason=cancelled size=64x720 grew=true"});
}

// Every step puts the pointer back on the page before it scrolls; where it cannot be kept there
// (a window in front of the page, the pointer held elsewhere) nothing is scrolled, and after a
// second try the run stops there, says why, and returns what it stitched.
TEST_F(ScrollSession, EveryStepPutsThePointerOnThePageOrTheRunStopsAndSaysWhy) {
  FakeDesk desk(3000, 800);
  auto s = ScrollCaptureSession::begin(desk.params(), desk.services());
  ASSERT_TRUE(s);
  desk.on_wheel = [](FakeDesk& d) {
    if (d.wheels.size() == 3) d.pointer_held_off = true;
  };
  auto r = std::move(*s).run();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->pointer_left);
  EXPECT_EQ(r->height, 600u + 120u + 2 * 280u);
  EXPECT_EQ(r->pixels, desk.expected(600 + 120 + 2 * 280));
  EXPECT_EQ(desk.wheels.size(), 3u);
  // Three steps, then two tries; every one at the centre of the area, over the target window.
  EXPECT_EQ(desk.wheel_points, std::vector<WheelPoint>(5, WheelPoint{410, 320, 77}));
  EXPECT_EQ(desk.sleeps.back(), 50ms);
  EXPECT_EQ(lines_with("stop"),
            std::vector<std::string>{"scroll.session: stop pointer_off_page after frame=3"});
  EXPECT_EQ(lines_with("auto done"),
            std::vector<std::string>{
                "scroll.session: auto done reason=pointer_off_page size=800x1280 grew=true"});
}

// While the user holds a button (on its way to Stop, or a drag) a step waits and takes the pointer
// nowhere; the run goes on once it is let go, and ends as stopped when the press was on Stop.
TEST_F(ScrollSession, AStepWaitsWhileTheUserHoldsAButton) {
  FakeDesk desk(3000, 800);
  desk.button_held = 3;
  auto s = ScrollCaptureSession::begin(desk.params(), desk.services());
  ASSERT_TRUE(s);
  auto r = std::move(*s).run();
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->pointer_left);
  EXPECT_EQ(r->pixels, desk.expected(3000));
  EXPECT_EQ(desk.wheel_points.size(), desk.wheels.size() + 3);
  const std::vector<std::chrono::milliseconds> first(desk.sleeps.begin() + 2,
                                                     desk.sleeps.begin() + 6);
  EXPECT_EQ(first, (std::vector<std::chrono::milliseconds>{50ms, 50ms, 50ms, 50ms}));

  vexil_core::testing::start_log_capture();
  FakeDesk stopping(3000, 800);
  stopping.button_held = 1000;
  auto held = ScrollCaptureSession::begin(stopping.params(), stopping.services());
  ASSERT_TRUE(held);
  stopping.on_sleep = [](FakeDesk& d, std::chrono::milliseconds) {
    if (d.wheel_points.size() == 5) d.control->stop = true;  // the button let go on Stop
  };
  auto stopped = std::move(*held).run();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopping.wheels.empty());
  EXPECT_FALSE(stopped->pointer_left);
  EXPECT_EQ(lines_with("auto done"),
            std::vector<std::string>{
                "scroll.session: auto done reason=cancelled size=800x600 grew=false"});
}

// The bar tells the user to scroll only once this is called: the page's top is in the first frame.
TEST_F(ScrollSession, TheFirstFrameIsAnnouncedOnceSettledAndBeforeAnyScroll) {
  FakeDesk desk;
  int calls = 0, captures_then = 0;
  size_t wheels_then = 99;
  auto params = desk.params();
  params.on_first_frame = [&] {
    ++calls;
    captures_then = desk.captures;
    wheels_then = desk.wheels.size();
  };
  auto s = ScrollCaptureSession::begin(params, desk.services());
  ASSERT_TRUE(s);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(wheels_then, 0u);
  EXPECT_EQ(captures_then, 3);  // the first frame, then two that agree
  desk.on_wheel = [](FakeDesk& d) { d.control->stop = true; };
  ASSERT_TRUE(std::move(*s).run());
  EXPECT_EQ(calls, 1);

  // A session that cannot start announces nothing.
  FakeDesk failing;
  failing.fail_capture = 1;
  auto failing_params = failing.params();
  failing_params.on_first_frame = [&] { ++calls; };
  EXPECT_FALSE(ScrollCaptureSession::begin(failing_params, failing.services()));
  EXPECT_EQ(calls, 1);
}

TEST_F(ScrollSession, APageThatNeverSettlesGivesNoFrameAfterThirtyCaptures) {
  FakeDesk desk;
  auto s = ScrollCaptureSession::begin(desk.params(), desk.services());
  ASSERT_TRUE(s);
  // Each capture shows one pixel changed: the page never looks the same twice.
  desk.on_capture = [](FakeDesk& d) {
    d.page[size_t{d.offset} * d.width * 4] = static_cast<uint8_t>(d.captures);
  };
  desk.on_wheel = [](FakeDesk& d) { d.control->stop = d.wheels.size() == 2; };
  const size_t sleeps_before = desk.sleeps.size();
  const int before = desk.captures;
  auto r = std::move(*s).run();
  ASSERT_TRUE(r);
  EXPECT_EQ(desk.captures - before, 30);
  const auto first = desk.sleeps.begin() + static_cast<std::ptrdiff_t>(sleeps_before) + 2;
  std::vector<std::chrono::milliseconds> waits(first, first + 29);
  std::vector<std::chrono::milliseconds> expected = {12ms, 18ms, 27ms, 40ms, 60ms, 80ms};
  expected.resize(29, 80ms);
  EXPECT_EQ(waits, expected);
  EXPECT_EQ(*(first + 29), 10ms);
  // The frame still changing is not joined: the step is a miss.
  EXPECT_EQ(r->height, 600u);
  EXPECT_FALSE(r->grew);
  EXPECT_TRUE(lines_with("Appended").empty());
}

// A window caught half drawn (at the start, or after a scroll) must never be joined: only the
// frame it finished drawing is.
TEST_F(ScrollSession, FramesCaughtWhileTheWindowRepaintsAreNeverJoined) {
  struct Case {
    ScrollMode mode;
    bool stale_first;  // the first capture shows the area before the window drew it
    uint32_t repaint;  // captures per scroll that show the window half drawn
    const char* name;
  };
  for (const Case c :
       {Case{ScrollMode::Auto, true, 0, "auto, first frame half drawn"},
        Case{ScrollMode::Auto, false, 2, "auto, half drawn after each step"},
        Case{ScrollMode::Manual, true, 0, "manual, first frame half drawn"},
        Case{ScrollMode::Manual, false, 3, "manual, half drawn after each scroll"}}) {
    SCOPED_TRACE(c.name);
    FakeDesk desk;
    desk.repaint = c.repaint;
    if (c.stale_first) {
      // What lay over the area a moment before: another page under the top quarter drawn.
      const Area area{10, 20, 800, 600};
      StillImage stale = desk.shot(0, area);
      const auto other = noise_page(desk.width, desk.view, 99);
      std::copy(other.begin() + desk.width * 4 * 150, other.end(),
                stale.pixels.begin() + desk.width * 4 * 150);
      desk.first_frame = stale;
    }
    auto s = ScrollCaptureSession::begin(desk.params(c.mode), desk.services());
    ASSERT_TRUE(s);
    if (c.mode == ScrollMode::Manual) {
      // The user scrolls 200 rows at each sample and stops at the end of the page; the window
      // takes `repaint` captures to draw each new position.
      auto ticks = std::make_shared<size_t>(0);
      desk.on_capture = [ticks](FakeDesk& d) {
        if (d.sleeps.empty() || d.sleeps.back() != 140ms || *ticks == d.sleeps.size()) return;
        *ticks = d.sleeps.size();
        if (d.offset == d.length - d.view) {
          d.control->stop = true;
          return;
        }
        d.offset = std::min(d.offset + 200, d.length - d.view);
        d.repainting = d.repaint;
      };
    }
    auto r = std::move(*s).run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->height, 3000u);
    EXPECT_TRUE(r->pixels == desk.expected(3000));
  }
}

TEST_F(ScrollSession, EndlessContentStopsAtTheStepLimitUnlessTheCapComesFirst) {
  struct Case {
    bool sideways;
    uint32_t rows_per_click, max_px, steps;
    const char* reason;
    uint32_t length;
    uint32_t last_clicks;
  };
  // Steps of three clicks, then of as many as move the page 300 rows (at most 40).
  const Case cases[] = {
      {false, 1, 32768, 220, "max_frames", 600 + 3 + 219 * 40, 40},
      {false, 40, 32768, 116, "full", 32768, 7},  // 720 + 115 × 280 passes the cap
      {false, 40, 8100, 28, "full", 8100, 7},     // 720 + 27 × 280 passes 8100
      {true, 1, 32768, 400, "max_frames", 600 + 3 + 399 * 40, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    vexil_core::testing::start_log_capture();
    FakeDesk desk(600 + 400 * 120 + 10);
    desk.sideways = c.sideways;
    desk.rows_per_click = c.rows_per_click;
    auto s = ScrollCaptureSession::begin(desk.params(ScrollMode::Auto, c.max_px), desk.services());
    ASSERT_TRUE(s);
    auto r = std::move(*s).run();
    ASSERT_TRUE(r);
    EXPECT_EQ(desk.wheels.size(), c.steps);
    EXPECT_EQ(desk.wheels.back(), (Wheel{1, c.last_clicks, true, c.sideways}));
    const uint32_t along = c.sideways ? r->width : r->height;
    const uint32_t across = c.sideways ? r->height : r->width;
    EXPECT_EQ(along, c.length);
    EXPECT_EQ(across, 64u);
    EXPECT_EQ(r->pixels, desk.expected(c.length));
    EXPECT_EQ(r->full, std::string(c.reason) == "full");
    const std::string size = std::to_string(r->width) + "x" + std::to_string(r->height);
    EXPECT_EQ(lines_with("auto done"),
              std::vector<std::string>{"scroll.session: auto done reason=" + std::string(c.reason) +
                                       " size=" + size + " grew=true"});
    if (std::string(c.reason) == "full") {
      EXPECT_EQ(lines_with("Full"), std::vector<std::string>{"scroll.session: Full (height cap)"});
    }
  }
}

// Columns beside the page that stay put: wider than a scroll bar (a side list) they are kept once
// beside the page's first screen, their ground below it, never their rows again; as narrow as a
// scroll bar they are left out.
TEST_F(ScrollSession, ASidePanelIsKeptOnceBesideThePage) {
  for (const uint32_t columns : {64u, 16u}) {
    SCOPED_TRACE(columns);
    FakeDesk desk(3000, 400);
    desk.side_columns = columns;
    desk.side = noise_page(columns, desk.view, 5);
    auto preview = std::make_shared<ScrollPreview>();
    auto params = desk.params();
    params.preview = preview;
    auto s = ScrollCaptureSession::begin(std::move(params), desk.services());
    ASSERT_TRUE(s);
    auto r = std::move(*s).run();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->side_left_out);
    {
      // The live preview showed what the run saves: the kept list beside the page.
      std::lock_guard lock(preview->mu);
      ASSERT_TRUE(preview->thumbnail);
      const Thumbnail saved = preview_thumbnail(r->pixels, r->width, r->height, 200, UINT32_MAX, 0);
      EXPECT_EQ(preview->thumbnail->width, saved.width);
      EXPECT_EQ(preview->thumbnail->height, saved.height);
      EXPECT_TRUE(preview->thumbnail->pixels == saved.pixels);
    }
    EXPECT_EQ(r->height, 3000u);
    const uint32_t kept = columns > 32 ? columns : 0;
    ASSERT_EQ(r->width, 400u - columns + kept);
    const auto page = desk.expected(3000);
    const auto at = [&](uint32_t x, uint32_t y) {
      return std::vector<uint8_t>(r->pixels.begin() + (size_t{y} * r->width + x) * 4,
                                  r->pixels.begin() + (size_t{y} * r->width + x + 1) * 4);
    };
    bool page_whole = true, side_once = true, ground_plain = true;
    for (uint32_t y = 0; y < r->height; ++y) {
      page_whole &= std::equal(page.begin() + (size_t{y} * 400 + columns) * 4,
                               page.begin() + (size_t{y} + 1) * 400 * 4,
                               r->pixels.begin() + (size_t{y} * r->width + kept) * 4);
      for (uint32_t x = 0; x < kept; ++x) {
        if (y < desk.view)
          side_once &= std::equal(desk.side.begin() + (size_t{y} * columns + x) * 4,
                                  desk.side.begin() + (size_t{y} * columns + x) * 4 + 4,
                                  r->pixels.begin() + (size_t{y} * r->width + x) * 4);
        else
          ground_plain &= at(x, y) == at(0, desk.view);
      }
    }
    EXPECT_TRUE(page_whole);
    EXPECT_TRUE(side_once) << "the side list beside the first screen";
    EXPECT_TRUE(ground_plain) << "below it one colour, not its rows again";
  }
}

TEST_F(ScrollSession, SidewaysResultIsAsLongAsStitchedAndAsHighAsTheArea) {
  FakeDesk desk(1500);
  desk.sideways = true;
  auto s = ScrollCaptureSession::begin(desk.params(), desk.services());
  ASSERT_TRUE(s);
  auto r = std::move(*s).run();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width, 1500u);
  EXPECT_EQ(r->height, 64u);
  EXPECT_EQ(r->pixels, desk.expected(1500));
}

TEST_F(ScrollSession, AFailedCaptureFailsTheRun) {
  FakeDesk desk;
  auto s = ScrollCaptureSession::begin(desk.params(), desk.services());
  ASSERT_TRUE(s);
  desk.fail_capture = desk.captures + 5;
  auto r = std::move(*s).run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ScrollError::Kind::Capture);
  EXPECT_EQ(desk.shields_gone, 1);
  EXPECT_TRUE(lines_with("auto done").empty());
}

TEST_F(ScrollSession, ASizeChangeIsAMissInAuto) {
  FakeDesk desk;
  auto s = ScrollCaptureSession::begin(desk.params(), desk.services());
  ASSERT_TRUE(s);
  desk.view = 500;  // the window was resized
  auto r = std::move(*s).run();
  ASSERT_TRUE(r);
  EXPECT_EQ(desk.wheels.size(), 8u);
  EXPECT_TRUE(lines_with("no progress").empty());
  EXPECT_EQ(r->height, 600u);
  EXPECT_FALSE(r->grew);
}

TEST_F(ScrollSession, ManualModeFollowsTheUserUntilStopped) {
  FakeDesk none;
  auto params = none.params(ScrollMode::Manual);
  params.control = nullptr;
  auto s = ScrollCaptureSession::begin(std::move(params), none.services());
  ASSERT_TRUE(s);
  auto r = std::move(*s).run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "encode failed: manual scroll session requires ctl");

  FakeDesk desk;
  auto manual = ScrollCaptureSession::begin(desk.params(ScrollMode::Manual), desk.services());
  ASSERT_TRUE(manual);
  // The user scrolls 200 rows before each sample and stops at the end of the page; each sample
  // takes the area once two captures 12 ms apart agree.
  desk.on_capture = [](FakeDesk& d) {
    if (d.sleeps.empty() || d.sleeps.back() != 140ms) return;
    d.offset = std::min(d.offset + 200, d.length - d.view);
    if (d.offset == d.length - d.view) d.control->stop = true;
  };
  desk.sleeps.clear();
  vexil_core::testing::start_log_capture();
  auto done = std::move(*manual).run();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->height, 3000u);
  EXPECT_EQ(done->pixels, desk.expected(3000));
  EXPECT_TRUE(desk.wheels.empty());
  std::vector<std::chrono::milliseconds> samples;
  for (int i = 0; i < 12; ++i) samples.insert(samples.end(), {140ms, 12ms});
  samples.push_back(12ms);  // the look at where the user stopped
  EXPECT_EQ(desk.sleeps, samples);
  // Each join is logged, as in an automatic run: what a user scrolled shows in the log.
  EXPECT_EQ(vexil_core::testing::captured_log(),
            std::vector<std::string>(12, "scroll.session: Appended delta_px=200"));

  // The user scrolls to the end and presses Done before the next sample: the end is in the result.
  FakeDesk quick;
  auto m1 = ScrollCaptureSession::begin(quick.params(ScrollMode::Manual), quick.services());
  ASSERT_TRUE(m1);
  quick.on_sleep = [](FakeDesk& d, std::chrono::milliseconds slept) {
    if (slept != 140ms) return;
    d.offset = std::min(d.offset + 300, d.length - d.view);
    if (d.offset == d.length - d.view) d.control->stop = true;
  };
  auto whole = std::move(*m1).run();
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->height, 3000u);
  EXPECT_EQ(whole->pixels, quick.expected(3000));

  // A size change ends it too.
  FakeDesk resized;
  auto m2 = ScrollCaptureSession::begin(resized.params(ScrollMode::Manual), resized.services());
  ASSERT_TRUE(m2);
  resized.on_capture = [](FakeDesk& d) { d.view = 400; };
  auto r2 = std::move(*m2).run();
  ASSERT_TRUE(r2);
  EXPECT_EQ(r2->height, 600u);
  EXPECT_EQ(resized.captures, 4);  // the first frame and its settling, then the resized one
}

}  // namespace
}  // namespace vexil_app::scrolling
