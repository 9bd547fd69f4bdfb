#include <gtest/gtest.h>

#include <set>

#include "vexil_capture/x11/input_monitor.h"

namespace vexil_capture::x11 {
namespace {

using keymap::KeyEvent;
using keymap::KeyEventType;
using Names = std::vector<std::string>;

TEST(InputEvents, KeyNameTable) {
  struct Case {
    uint64_t code;
    const char* name;
  } cases[] = {
      {0, "a"},
      {9, "v"},
      {10, "keycode:10"},
      {11, "b"},
      {17, "t"},
      {22, "6"},
      {24, "="},
      {27, "-"},
      {29, "0"},
      {30, "]"},
      {36, "return"},
      {39, "'"},
      {42, "\\"},
      {47, "."},
      {48, "tab"},
      {50, "`"},
      {51, "delete"},
      {52, "keycode:52"},
      {53, "escape"},
      {54, "command"},
      {55, "command"},
      {56, "shift"},
      {57, "caps_lock"},
      {58, "option"},
      {59, "control"},
      {60, "shift"},
      {61, "option"},
      {62, "control"},
      {63, "fn"},
      {64, "keycode:64"},
      {95, "keycode:95"},
      {96, "f5"},
      {99, "f3"},
      {102, "keycode:102"},
      {103, "f11"},
      {105, "keycode:105"},
      {109, "f10"},
      {111, "f12"},
      {114, "keycode:114"},
      {115, "home"},
      {117, "fwd_delete"},
      {121, "page_down"},
      {122, "f1"},
      {123, "arrow_left"},
      {126, "arrow_up"},
      {127, "keycode:127"},
      {65636, "keycode:65636"},
  };
  for (const auto& c : cases) EXPECT_EQ(key_name(c.code), c.name) << c.code;
}

TEST(InputEvents, ModifierNames) {
  for (const char* name : {"fn", "shift", "option", "command", "control", "caps_lock"})
    EXPECT_TRUE(is_modifier_name(name)) << name;
  for (const char* name : {"cmd", "alt", "a", "", "Shift"}) EXPECT_FALSE(is_modifier_name(name));
  EXPECT_EQ(modifier_name_flag("command"), keymap::kFlagCommand);
  EXPECT_EQ(modifier_name_flag("caps_lock"), keymap::kFlagCapsLock);
}

TEST(InputEvents, PressesOfOneKeyEvent) {
  using keymap::kFlagCapsLock;
  using keymap::kFlagCommand;
  using keymap::kFlagControl;
  using keymap::kFlagOption;
  using keymap::kFlagShift;
  struct Case {
    const char* what;
    KeyEvent event;
    Names want;
  } cases[] = {
      {"command-c", {KeyEventType::KeyDown, 8, kFlagCommand, false}, {"command", "c"}},
      {"all four, in their order",
       {KeyEventType::KeyDown, 0, kFlagCommand | kFlagShift | kFlagOption | kFlagControl, false},
       {"control", "option", "shift", "command", "a"}},
      {"caps lock on adds nothing", {KeyEventType::KeyDown, 0, kFlagCapsLock, false}, {"a"}},
      {"auto-repeat", {KeyEventType::KeyDown, 0, 0, true}, {}},
      {"key up", {KeyEventType::KeyUp, 0, kFlagShift, false}, {}},
      {"shift goes down", {KeyEventType::FlagsChanged, 56, kFlagShift, false}, {"shift"}},
      {"right shift goes down", {KeyEventType::FlagsChanged, 60, kFlagShift, false}, {"shift"}},
      {"shift comes up", {KeyEventType::FlagsChanged, 56, 0, false}, {}},
      {"caps lock on", {KeyEventType::FlagsChanged, 57, kFlagCapsLock, false}, {"caps_lock"}},
      {"caps lock off", {KeyEventType::FlagsChanged, 57, 0, false}, {}},
      {"F13", {KeyEventType::KeyDown, 105, 0, false}, {"keycode:105"}},
      {"a key without a code of ours",
       {KeyEventType::KeyDown, keymap::kUnmappedBase + 100, kFlagShift, false},
       {"shift", "keycode:65636"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_press_names(c.event), c.want) << c.what;
    // The key-down watch keeps the key that went down alone: its modifiers went down before it.
    const std::optional<std::string> alone =
        c.want.empty() ? std::nullopt : std::optional<std::string>(c.want.back());
    EXPECT_EQ(key_down_name(c.event), alone) << c.what;
  }
}

TEST(InputEvents, PressedKeyNamesTable) {
  std::set<uint64_t> down = {124, 55};
  EXPECT_EQ(pressed_names_from([&](uint64_t c) { return down.count(c) > 0; }),
            (Names{"command", "right"}));
  // Right-hand modifiers, caps lock, punctuation other than = and -, and function keys are not
  // reported; arrows are "left", "right", "down", "up".
  down = {54, 60, 57, 30, 33, 96, 115, 24, 27, 123, 125, 126};
  EXPECT_EQ(pressed_names_from([&](uint64_t c) { return down.count(c) > 0; }),
            (Names{"=", "-", "left", "down", "up"}));
  int asked = 0;
  pressed_names_from([&](uint64_t) {
    ++asked;
    return false;
  });
  EXPECT_EQ(asked, 51);
}

TEST(InputEvents, OwnerFilter) {
  struct Case {
    std::optional<int32_t> owner;
    int32_t event_pid, frontmost;
    bool passes;
  } cases[] = {
      {std::nullopt, 502, 502, true},
      {0, 502, 7, true},
      {501, 502, 501, false},
      {501, 501, 7, true},
      {501, 0, 501, true},
      {501, 0, 0, true},
      {501, -1, 502, false},
      {501, 0, 502, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(owner_filter_passes(c.owner, c.event_pid, c.frontmost), c.passes)
        << c.owner.value_or(-99) << " " << c.event_pid << " " << c.frontmost;
}

TEST(InputEvents, ClickButtons) {
  EXPECT_EQ(click_button(1), MouseButton::Left);
  EXPECT_EQ(click_button(3), MouseButton::Right);
  EXPECT_EQ(click_button(2), MouseButton::Middle);
  EXPECT_EQ(click_button(8), MouseButton::Middle);
  for (uint32_t wheel : {4u, 5u, 6u, 7u}) EXPECT_FALSE(click_button(wheel).has_value());
}

TEST(InputEvents, CursorFilterReportsMovesOfHalfAPoint) {
  CursorFilter f;
  EXPECT_TRUE(f.accept(100, 100));
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(f.accept(100, 100));  // at rest: nothing more
  EXPECT_FALSE(f.accept(100.3, 100));
  EXPECT_FALSE(f.accept(100.4, 99.6));
  EXPECT_TRUE(f.accept(100.5, 100));
  EXPECT_FALSE(f.accept(100.9, 100));  // compared with the last one reported, not the last read
  EXPECT_TRUE(f.accept(100.5, 99.5));
}

TEST(InputEvents, StampsAreNonDecreasingMillisecondsOnTheRecordingClock) {
  std::vector<CaptureEvent> got;
  int64_t now = 0;
  EventSinkState s(
      1'000'000'000, [&](CaptureEvent e) { got.push_back(std::move(e)); }, [&] { return now; });
  now = 500'000'000;  // before the start: 0
  s.emit_cursor(1, 2);
  now = 1'000'000'000 + 5'999'999;
  s.emit_click(3, 4, MouseButton::Right);
  now = 1'000'000'000 + 4'000'000;  // the clock read earlier than the last event: keeps its time
  s.emit_keys({"shift", "a"});
  now = 1'000'000'000 + 7'000'000;
  s.emit_keys({});
  s.emit_click(5, 6, MouseButton::Left);
  s.emit_click(5, 6, MouseButton::Left);  // two clicks in the same millisecond
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], CaptureEvent(CursorMove{0, 1, 2}));
  EXPECT_EQ(got[1], CaptureEvent(Click{5, 3, 4, MouseButton::Right}));
  EXPECT_EQ(got[2], CaptureEvent(KeyPress{5, "shift"}));
  EXPECT_EQ(got[3], CaptureEvent(KeyPress{5, "a"}));
  EXPECT_EQ(got[4], CaptureEvent(Click{7, 5, 6, MouseButton::Left}));
  EXPECT_EQ(got[5], CaptureEvent(Click{7, 5, 6, MouseButton::Left}));
}

}  // namespace
}  // namespace vexil_capture::x11
