// The input monitor against Xvfb, driven through XTest.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/input_monitor.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::x11 {
namespace {

using namespace std::chrono_literals;
using testing::FixtureWindow;
using testing::wait_until;
using testing::XTestInput;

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
  XTestInput input;
  Recorder rec;
};

TEST_F(InputMonitorX11, PointerAtRestGivesOneCursorMove) {
  input.move_pointer(300, 200);
  input.sync();
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  EXPECT_FALSE(m.warning().has_value());
  std::this_thread::sleep_for(1s);
  m.stop();
  EXPECT_EQ(rec.events(),
            (std::vector<CaptureEvent>{CursorMove{rec.only<CursorMove>().at(0).t_ms, 300, 200}}));
  EXPECT_LT(rec.only<CursorMove>().at(0).t_ms, 100u);
}

TEST_F(InputMonitorX11, PointerMovesAreSampled) {
  input.move_pointer(10, 10);
  input.sync();
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  ASSERT_TRUE(wait_until([&] { return rec.only<CursorMove>().size() == 1; }));
  input.move_pointer(500, 400);
  input.sync();
  ASSERT_TRUE(wait_until([&] { return rec.only<CursorMove>().size() == 2; }));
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
  ASSERT_TRUE(wait_until([&] { return rec.keys().size() >= 3; }));
  std::this_thread::sleep_for(100ms);  // releases give nothing
  m.stop();
  EXPECT_EQ(rec.keys(), (std::vector<std::string>{"shift", "shift", "a"}));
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
  wait_until([&] { return rec.keys().size() >= 3; });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(rec.keys(), (std::vector<std::string>{"command", "command", "arrow_right"}));
  EXPECT_EQ(pressed_key_names(), (std::vector<std::string>{"command", "right"}));
  input.key_up(XK_Right);
  input.key_up(XK_Super_L);
  input.sync();
  EXPECT_TRUE(pressed_key_names().empty());
  m.stop();
}

TEST_F(InputMonitorX11, WheelButtonsAreNoClicks) {
  input.move_pointer(640, 480);
  input.sync();
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  for (uint8_t b : {4, 5, 6, 7, 1, 3, 2, 8}) input.button(b);
  input.sync();
  ASSERT_TRUE(wait_until([&] { return rec.only<Click>().size() >= 4; }));
  std::this_thread::sleep_for(100ms);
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

TEST_F(InputMonitorX11, OwnerFilterKeepsClicksOnTheOwnersWindows) {
  FixtureWindow mine(100, 100, 200, 200, "recorded", 501);
  FixtureWindow other(400, 100, 200, 200, "other", 502);
  auto m = InputMonitor::start(now_ns(), rec.sink(), 501);
  // The monitor reads where the pointer is when it handles a click: give it human pacing.
  input.move_pointer(450, 150);
  input.sync();
  input.button(1);
  input.sync();
  std::this_thread::sleep_for(50ms);
  input.move_pointer(150, 150);
  input.sync();
  input.button(3);
  input.chord({XK_b});  // no window manager: no active window, so keys pass
  input.sync();
  ASSERT_TRUE(wait_until([&] { return !rec.only<Click>().empty() && !rec.keys().empty(); }));
  std::this_thread::sleep_for(100ms);
  m.stop();
  auto clicks = rec.only<Click>();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].button, MouseButton::Right);
  EXPECT_EQ(clicks[0].x, 150);
  EXPECT_EQ(rec.keys(), std::vector<std::string>{"b"});
}

TEST(InputMonitorNoDisplay, WarnsAndRecordsNothing) {
  const char* saved = std::getenv("DISPLAY");
  std::string display = saved ? saved : "";
  setenv("DISPLAY", ":999", 1);
  Recorder rec;
  auto m = InputMonitor::start(now_ns(), rec.sink(), std::nullopt);
  EXPECT_EQ(m.warning(), InputMonitor::kWarning);
  EXPECT_EQ(InputMonitor::kWarning.size(), 155u);
  EXPECT_TRUE(pressed_key_names().empty());
  m.stop();
  EXPECT_TRUE(rec.events().empty());
  setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace vexil_capture::x11
