// The input monitor against Xvfb, driven through XTest.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "vexil_capture/testing/scoped_display.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/displays.h"
#include "vexil_capture/x11/input_monitor.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::x11 {
namespace {

using namespace std::chrono_literals;
using testing::FixtureWindow;
using testing::XTestInput;
using vexil_core::testing::poll_until;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t t_ms_of(const CaptureEvent& e) {
  return std::visit([](const auto& v) { return v.t_ms; }, e);
}

class Recorder {
 public:
  EventSink sink() {
    return [this](CaptureEvent e) {
      std::lock_guard lock(mu_);
      events_.push_back(std::move(e));
    };
  }
  std::vector<CaptureEvent> events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  template <class T>
  std::vector<T> only() {
    std::vector<T> out;
    for (const auto& e : events())
      if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
    return out;
  }
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const auto& k : only<KeyPress>()) out.push_back(k.key);
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<CaptureEvent> events_;
};

class InputMonitorX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!input.ok()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  }
  // Types Z and waits until the monitor reports it: it handles events in order, so everything
  // sent before has been handled (and recorded, or left out) by then.
  void await_marker() {
    const size_t before = rec.keys().size();
    input.chord({XK_z});
    input.sync();
    ASSERT_TRUE(poll_until(
        [&] {
          auto keys = rec.keys();
          return keys.size() > before && keys.back() == "z";
        },
        10s));
  }

  XTestInput input;
  Recorder rec;
};

TEST_F(InputMonitorX11, PointerAtRestGivesOneCursorMove) {
  input.move_pointer(300, 200);
  input.sync();
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  EXPECT_FALSE(m.warning().has_value());
  // The first sample comes while the pointer rests.
  ASSERT_TRUE(poll_until([&] { return !rec.events().empty(); }, 10s));
  std::this_thread::sleep_for(300ms);  // the pointer rests over several samples
  // A move afterwards: once it is seen, every sample of the resting pointer has been taken.
  input.move_pointer(310, 200);
  input.sync();
  ASSERT_TRUE(poll_until([&] { return rec.only<CursorMove>().size() >= 2; }, 10s));
  m.stop();
  auto moves = rec.only<CursorMove>();
  EXPECT_EQ(rec.events(), (std::vector<CaptureEvent>{CursorMove{moves.at(0).t_ms, 300, 200},
                                                     CursorMove{moves.at(1).t_ms, 310, 200}}));
}

TEST_F(InputMonitorX11, PointerMovesAreSampled) {
  input.move_pointer(10, 10);
  input.sync();
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  ASSERT_TRUE(poll_until([&] { return rec.only<CursorMove>().size() == 1; }));
  input.move_pointer(500, 400);
  input.sync();
  ASSERT_TRUE(poll_until([&] { return rec.only<CursorMove>().size() == 2; }));
  m.stop();
  auto moves = rec.only<CursorMove>();
  EXPECT_EQ(moves[1].x, 500);
  EXPECT_EQ(moves[1].y, 400);
}

TEST_F(InputMonitorX11, ShiftAGivesShiftShiftAInNonDecreasingTime) {
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  ASSERT_FALSE(m.warning().has_value());
  input.chord({XK_Shift_L, XK_a});
  input.sync();
  await_marker();  // releases give nothing
  m.stop();
  EXPECT_EQ(rec.keys(), (std::vector<std::string>{"shift", "shift", "a", "z"}));
  uint64_t last = 0;
  for (const auto& e : rec.events()) {
    EXPECT_GE(t_ms_of(e), last);
    last = t_ms_of(e);
  }
}

TEST_F(InputMonitorX11, HeldKeyIsOnePressAndCommandArrowNamesBoth) {
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  input.key_down(XK_Super_L);
  input.key_down(XK_Right);
  input.key_down(XK_Right);  // the server reports a second press of a held key as a repeat
  input.sync();
  ASSERT_TRUE(poll_until([&] { return rec.keys().size() >= 3; }, 10s));
  EXPECT_EQ(pressed_key_names(), (std::vector<std::string>{"command", "right"}));
  input.key_up(XK_Right);
  input.key_up(XK_Super_L);
  input.sync();
  EXPECT_TRUE(pressed_key_names().empty());
  await_marker();
  m.stop();
  EXPECT_EQ(rec.keys(), (std::vector<std::string>{"command", "command", "arrow_right", "z"}));
}

TEST_F(InputMonitorX11, WheelButtonsAreNoClicks) {
  input.move_pointer(640, 480);
  input.sync();
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  for (uint8_t b : {4, 5, 6, 7, 1, 3, 2, 8}) input.button(b);
  input.sync();
  await_marker();
  m.stop();
  auto clicks = rec.only<Click>();
  ASSERT_EQ(clicks.size(), 4u);
  EXPECT_EQ(clicks[0].button, MouseButton::Left);
  EXPECT_EQ(clicks[1].button, MouseButton::Right);
  EXPECT_EQ(clicks[2].button, MouseButton::Middle);
  EXPECT_EQ(clicks[3].button, MouseButton::Middle);
  EXPECT_EQ(clicks[0].x, 640);
  EXPECT_EQ(clicks[0].y, 480);
}

// At a scale of 2 a click is recorded in global points, the space of the recording's rectangle.
TEST_F(InputMonitorX11, AtScaleTwoAClickIsRecordedInPoints) {
  set_monitor_scales({{0, 0, 1920, 1080, 2.0}});
  input.move_pointer(640, 480);
  input.sync();
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  input.button(1);
  input.sync();
  await_marker();
  m.stop();
  set_monitor_scales({});
  auto clicks = rec.only<Click>();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].x, 320);
  EXPECT_EQ(clicks[0].y, 240);
}

TEST_F(InputMonitorX11, OwnerFilterKeepsClicksOnTheOwnersWindows) {
  FixtureWindow mine(100, 100, 200, 200, "recorded", 501);
  // Out of a window manager's hands, so a click on it does not make it the active window.
  FixtureWindow other(400, 100, 200, 200, "other", 502, /*unmanaged=*/true);
  // The owner's window is the active one (the focused one without a window manager): keys pass.
  mine.activate();
  auto m = InputMonitor::start(now_ns(), rec.sink(), 501);
  // The monitor reads where the pointer is when it handles a click: give it human pacing.
  input.move_pointer(450, 150);
  input.sync();
  input.button(1);
  input.sync();
  await_marker();
  input.move_pointer(150, 150);
  input.sync();
  input.button(3);
  input.chord({XK_b});
  await_marker();
  m.stop();
  auto clicks = rec.only<Click>();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].button, MouseButton::Right);
  EXPECT_EQ(clicks[0].x, 150);
  EXPECT_EQ(rec.keys(), (std::vector<std::string>{"z", "b", "z"}));
}

TEST(InputMonitorNoDisplay, WarnsAndRecordsNothing) {
  vexil_capture::testing::ScopedDisplay display(":999");
  Recorder rec;
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  EXPECT_EQ(m.warning(), InputMonitor::kWarning);
  EXPECT_TRUE(pressed_key_names().empty());
  m.stop();
  EXPECT_TRUE(rec.events().empty());
}

// Taps far shorter than any sampling tick: each one is a press of its own, in order; a chord gives
// its modifier and then its key.
TEST_F(InputMonitorX11, KeyDownWatchKeepsEveryShortTap) {
  auto watch = KeyDownWatch::start();
  for (int i = 0; i < 5; ++i) input.chord({XK_a});
  input.chord({XK_Shift_L, XK_b});
  input.sync();
  std::vector<std::string> seen;
  const std::vector<std::string> want{"a", "a", "a", "a", "a", "shift", "b"};
  EXPECT_TRUE(poll_until(
      [&] {
        for (auto& name : watch->take()) seen.push_back(std::move(name));
        return seen.size() >= want.size();
      },
      10s));
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(watch->take().empty()) << "taken once";
}

// Clicks far shorter than any sampling tick are each seen: left, right and middle; the wheel's
// turns are no presses.
TEST_F(InputMonitorX11, KeyDownWatchKeepsEveryShortClick) {
  auto watch = KeyDownWatch::start();
  for (uint8_t wheel : {4, 5}) input.button(wheel);
  struct Case {
    uint8_t button;
    uint8_t bit;
  };
  for (const Case c : {Case{1, 1}, Case{3, 2}, Case{2, 4}}) {
    watch->take_buttons();
    input.button(c.button);
    input.sync();
    uint8_t seen = 0;
    EXPECT_TRUE(poll_until(
        [&] {
          seen |= watch->take_buttons();
          return seen != 0;
        },
        10s))
        << int(c.button);
    EXPECT_EQ(seen, c.bit) << int(c.button);
  }
  EXPECT_EQ(watch->take_buttons(), 0) << "taken once";
}

}  // namespace
}  // namespace vexil_capture::x11
