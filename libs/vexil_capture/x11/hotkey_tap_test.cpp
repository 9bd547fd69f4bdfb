#include <gtest/gtest.h>

#include "vexil_capture/x11/hotkeys.h"
#include "vexil_core/testing/log_capture.h"

namespace vexil_capture::x11::hotkeys {
namespace {

using namespace std::chrono_literals;
using keymap::kFlagCapsLock;
using keymap::kFlagCommand;
using keymap::kFlagControl;
using keymap::kFlagOption;
using keymap::kFlagShift;
using vexil_capture::hotkeys::parse_bindings;

constexpr uint64_t kLeftCmd = 55, kRightCmd = 54, kLeftShift = 56, kLeftAlt = 58, kCaps = 57;
constexpr uint64_t kKey4 = 21, kKeyA = 0;

// Drives tap_callback with key events at instants relative to a fixed start.
class Tap : public ::testing::Test {
 protected:
  void SetUp() override { vexil_core::testing::start_log_capture(); }

  void bind(const BindingTexts& texts, bool consume) {
    state.bindings = parse_bindings(texts);
    state.consume = consume;
  }

  TapVerdict send(KeyEventType type, uint64_t code, uint64_t flags, std::chrono::milliseconds at,
                  bool autorepeat = false) {
    return tap_callback(state, KeyEvent{type, code, flags, autorepeat}, t0 + at, shut_down);
  }
  TapVerdict down(uint64_t code, uint64_t flags, std::chrono::milliseconds at, bool rep = false) {
    return send(KeyEventType::KeyDown, code, flags, at, rep);
  }
  TapVerdict up(uint64_t code, uint64_t flags, std::chrono::milliseconds at) {
    return send(KeyEventType::KeyUp, code, flags, at);
  }
  TapVerdict flags(uint64_t code, uint64_t flags, std::chrono::milliseconds at) {
    return send(KeyEventType::FlagsChanged, code, flags, at);
  }

  std::vector<ShotHotkey> kinds() {
    std::vector<ShotHotkey> out;
    while (auto k = kinds_rx.try_recv()) out.push_back(*k);
    return out;
  }
  std::vector<CaptureMessage> captures() {
    std::vector<CaptureMessage> out;
    while (auto m = captures_rx.try_recv()) out.push_back(*m);
    return out;
  }

  // A tap of a modifier key: down at `at`, up `hold` later. Returns the verdict of the down.
  TapVerdict tap_modifier(uint64_t code, uint64_t flag, std::chrono::milliseconds at,
                          std::chrono::milliseconds hold, uint64_t other = 0) {
    TapVerdict v = flags(code, flag | other, at);
    EXPECT_EQ(flags(code, other, at + hold), TapVerdict::Pass);
    return v;
  }

  std::pair<vexil_core::Channel<ShotHotkey>::Sender, vexil_core::Channel<ShotHotkey>::Receiver>
      kinds_ch = vexil_core::channel<ShotHotkey>();
  std::pair<vexil_core::Channel<CaptureMessage>::Sender,
            vexil_core::Channel<CaptureMessage>::Receiver>
      captures_ch = vexil_core::channel<CaptureMessage>();
  vexil_core::Channel<ShotHotkey>::Receiver& kinds_rx = kinds_ch.second;
  vexil_core::Channel<CaptureMessage>::Receiver& captures_rx = captures_ch.second;
  HotkeyTapState state{kinds_ch.first, captures_ch.first};
  std::atomic<bool> shut_down{false};
  Instant t0 = Instant{} + 1000s;
};

TEST_F(Tap, ConsumedChordSendsOnceAndSwallowsOnlyTheKeyDown) {
  bind({{"shift-cmd-4", ShotHotkey::Area}}, true);
  uint64_t held = kFlagShift | kFlagCommand;
  EXPECT_EQ(flags(kLeftShift, kFlagShift, 0ms), TapVerdict::Pass);
  EXPECT_EQ(flags(kLeftCmd, held, 10ms), TapVerdict::Pass);
  EXPECT_EQ(down(kKey4, held, 20ms), TapVerdict::Consume);
  EXPECT_EQ(down(kKey4, held, 60ms, /*autorepeat=*/true), TapVerdict::Pass);
  EXPECT_EQ(up(kKey4, held, 90ms), TapVerdict::Pass);
  EXPECT_EQ(kinds(), std::vector<ShotHotkey>{ShotHotkey::Area});
  EXPECT_EQ(vexil_core::testing::captured_log(),
            std::vector<std::string>{"hotkey tap: Area (keycode 21)"});
  // Control held as well: the modifiers must match exactly.
  EXPECT_EQ(down(kKey4, held | kFlagControl, 200ms), TapVerdict::Pass);
  // Caps Lock on does not take part in the comparison.
  EXPECT_EQ(down(kKey4, held | kFlagCapsLock, 300ms), TapVerdict::Consume);
  EXPECT_EQ(kinds(), std::vector<ShotHotkey>{ShotHotkey::Area});
}

TEST_F(Tap, ChordNotConsumedPasses) {
  bind({{"shift-cmd-4", ShotHotkey::Area}}, false);
  EXPECT_EQ(down(kKey4, kFlagShift | kFlagCommand, 0ms), TapVerdict::Pass);
  EXPECT_EQ(kinds(), std::vector<ShotHotkey>{ShotHotkey::Area});
}

TEST_F(Tap, FirstOfTwoEqualChordsWins) {
  bind({{"cmd-f5", ShotHotkey::Ocr}, {"command-f5", ShotHotkey::Window}, {"f5", ShotHotkey::Area}},
       true);
  EXPECT_EQ(down(96, kFlagCommand, 0ms), TapVerdict::Consume);
  EXPECT_EQ(down(96, 0, 100ms), TapVerdict::Consume);  // plain f5 only without modifiers
  EXPECT_EQ(kinds(), (std::vector<ShotHotkey>{ShotHotkey::Ocr, ShotHotkey::Area}));
}

TEST_F(Tap, DoubleTapTimings) {
  struct Case {
    const char* name;
    std::chrono::milliseconds first_hold, gap_after_release;
    uint64_t second_code, other_held;
    bool fires;
  } cases[] = {
      {"down, up after 100 ms, down 200 ms later", 100ms, 200ms, kLeftCmd, 0, true},
      {"left then right Command", 100ms, 200ms, kRightCmd, 0, true},
      {"first press held 300 ms", 300ms, 100ms, kLeftCmd, 0, false},
      {"second press 30 ms after the first", 10ms, 20ms, kLeftCmd, 0, false},
      {"second press 40 ms after the first", 10ms, 30ms, kLeftCmd, 0, true},
      {"second press 501 ms after the release", 50ms, 501ms, kLeftCmd, 0, false},
      {"second press 500 ms after the release", 50ms, 500ms, kLeftCmd, 0, true},
      {"first press held exactly 280 ms", 280ms, 100ms, kLeftCmd, 0, true},
      {"taps while Shift is held", 100ms, 200ms, kLeftCmd, kFlagShift, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HotkeyTapState fresh{kinds_ch.first, captures_ch.first};
    fresh.bindings = parse_bindings({{"double-cmd", ShotHotkey::Ocr}});
    fresh.consume = true;
    auto at = [&](std::chrono::milliseconds ms) { return t0 + ms; };
    auto ev = [&](uint64_t code, uint64_t flags, std::chrono::milliseconds ms) {
      return tap_callback(fresh, KeyEvent{KeyEventType::FlagsChanged, code, flags, false}, at(ms),
                          shut_down);
    };
    auto first_release = c.first_hold;
    auto second = first_release + c.gap_after_release;
    EXPECT_EQ(ev(kLeftCmd, kFlagCommand | c.other_held, 0ms), TapVerdict::Pass);
    EXPECT_EQ(ev(kLeftCmd, c.other_held, first_release), TapVerdict::Pass);
    EXPECT_EQ(ev(c.second_code, kFlagCommand | c.other_held, second),
              c.fires ? TapVerdict::Consume : TapVerdict::Pass);
    EXPECT_EQ(ev(c.second_code, c.other_held, second + 50ms), TapVerdict::Pass);
    EXPECT_EQ(kinds().size(), c.fires ? 1u : 0u);
  }
}

TEST_F(Tap, DoubleTapFiresOnceAndThenStartsOver) {
  bind({{"double-cmd", ShotHotkey::Ocr}}, false);
  EXPECT_EQ(tap_modifier(kLeftCmd, kFlagCommand, 0ms, 50ms), TapVerdict::Pass);
  EXPECT_EQ(tap_modifier(kLeftCmd, kFlagCommand, 100ms, 50ms), TapVerdict::Pass);  // fires
  // A third tap right after is a new first press, a fourth completes the next pair.
  tap_modifier(kLeftCmd, kFlagCommand, 200ms, 50ms);
  EXPECT_EQ(kinds(), std::vector<ShotHotkey>{ShotHotkey::Ocr});
  tap_modifier(kLeftCmd, kFlagCommand, 300ms, 50ms);
  EXPECT_EQ(kinds(), std::vector<ShotHotkey>{ShotHotkey::Ocr});
}

TEST_F(Tap, OtherKeyBetweenTapsResetsTheTracker) {
  bind({{"double-cmd", ShotHotkey::Ocr}}, true);
  tap_modifier(kLeftCmd, kFlagCommand, 0ms, 50ms);
  EXPECT_EQ(down(kKeyA, 0, 80ms), TapVerdict::Pass);
  EXPECT_EQ(up(kKeyA, 0, 100ms), TapVerdict::Pass);
  EXPECT_EQ(tap_modifier(kLeftCmd, kFlagCommand, 150ms, 50ms), TapVerdict::Pass);
  EXPECT_TRUE(kinds().empty());
  // Another modifier going down between the taps resets it too.
  tap_modifier(kLeftCmd, kFlagCommand, 1000ms, 50ms);
  flags(kLeftAlt, kFlagOption, 1080ms);
  flags(kLeftAlt, 0, 1100ms);
  EXPECT_EQ(tap_modifier(kLeftCmd, kFlagCommand, 1150ms, 50ms), TapVerdict::Pass);
  EXPECT_TRUE(kinds().empty());
}

TEST_F(Tap, CapsLockDoubleTapIsTwoLockOnChangesWithin500ms) {
  bind({{"double-caps_lock", ShotHotkey::Window}}, false);
  // Caps Lock reports the lock state: on, off, on again.
  flags(kCaps, kFlagCapsLock, 0ms);
  flags(kCaps, 0, 150ms);
  flags(kCaps, kFlagCapsLock, 300ms);
  EXPECT_EQ(kinds(), std::vector<ShotHotkey>{ShotHotkey::Window});
  // Two lock-on changes more than 500 ms apart do not fire.
  flags(kCaps, kFlagCapsLock, 1000ms);
  flags(kCaps, 0, 1100ms);
  flags(kCaps, kFlagCapsLock, 1501ms);
  EXPECT_TRUE(kinds().empty());
  // The second lock-on change counts even when the lock was off longer than a key hold
  // would be allowed; 40 ms is the least gap.
  DoubleTapTracker t;
  EXPECT_FALSE(t.press(ModifierKey::CapsLock, kCaps, t0));
  EXPECT_FALSE(t.press(ModifierKey::CapsLock, kCaps, t0 + 39ms));
  EXPECT_TRUE(t.press(ModifierKey::CapsLock, kCaps, t0 + 39ms + 450ms));
}

TEST_F(Tap, DoubleTapOfAPlainKeyNeedsTheSameKey) {
  bind({{"double-a", ShotHotkey::Scrolling}}, true);
  EXPECT_EQ(down(kKeyA, 0, 0ms), TapVerdict::Pass);
  EXPECT_EQ(up(kKeyA, 0, 50ms), TapVerdict::Pass);
  EXPECT_EQ(down(kKeyA, 0, 150ms), TapVerdict::Consume);
  EXPECT_EQ(up(kKeyA, 0, 200ms), TapVerdict::Pass);
  EXPECT_EQ(kinds(), std::vector<ShotHotkey>{ShotHotkey::Scrolling});
  // Shift+A twice is no double tap of A.
  down(kKeyA, kFlagShift, 1000ms);
  up(kKeyA, kFlagShift, 1050ms);
  down(kKeyA, kFlagShift, 1150ms);
  EXPECT_TRUE(kinds().empty());
}

TEST_F(Tap, ChordHitResetsAPendingDoubleTap) {
  bind({{"double-cmd", ShotHotkey::Ocr}, {"cmd-4", ShotHotkey::Area}}, true);
  flags(kLeftCmd, kFlagCommand, 0ms);
  EXPECT_EQ(down(kKey4, kFlagCommand, 20ms), TapVerdict::Consume);
  flags(kLeftCmd, 0, 50ms);
  flags(kLeftCmd, kFlagCommand, 150ms);
  EXPECT_EQ(kinds(), std::vector<ShotHotkey>{ShotHotkey::Area});
}

TEST_F(Tap, CaptureModeReportsDoubleTapsAndModifiedChords) {
  bind({{"shift-cmd-4", ShotHotkey::Area}, {"double-alt", ShotHotkey::Ocr}}, true);
  state.capture_generation = 3;
  state.capturing = true;
  tap_modifier(kLeftAlt, kFlagOption, 0ms, 60ms);
  tap_modifier(kLeftAlt, kFlagOption, 150ms, 60ms);
  EXPECT_EQ(captures(), (std::vector<CaptureMessage>{{3, "double-alt"}}));
  // Chords with Ctrl, Alt or Super pass and are reported (another client may hold them).
  EXPECT_EQ(down(kKey4, kFlagShift | kFlagCommand, 500ms), TapVerdict::Pass);
  EXPECT_EQ(down(kKey4, kFlagShift | kFlagCommand, 520ms, true), TapVerdict::Pass);  // repeat
  EXPECT_EQ(down(kKeyA, kFlagShift, 540ms), TapVerdict::Pass);                       // typing
  EXPECT_EQ(captures(), (std::vector<CaptureMessage>{{3, "cmd-shift-4"}}));
  // A double tap of Shift while Command is held is nothing.
  flags(kLeftCmd, kFlagCommand, 1000ms);
  tap_modifier(kLeftShift, kFlagShift, 1010ms, 50ms, kFlagCommand);
  tap_modifier(kLeftShift, kFlagShift, 1100ms, 50ms, kFlagCommand);
  flags(kLeftCmd, 0, 1200ms);
  // A plain key between two taps resets.
  tap_modifier(kLeftCmd, kFlagCommand, 2000ms, 50ms);
  down(kKeyA, 0, 2070ms);
  tap_modifier(kLeftCmd, kFlagCommand, 2100ms, 50ms);
  EXPECT_TRUE(captures().empty());
  EXPECT_TRUE(kinds().empty());
  // Without any binding for it, a double tap of Caps Lock is still captured.
  flags(kCaps, kFlagCapsLock, 3000ms);
  flags(kCaps, 0, 3100ms);
  flags(kCaps, kFlagCapsLock, 3200ms);
  EXPECT_EQ(captures(), (std::vector<CaptureMessage>{{3, "double-caps_lock"}}));
}

TEST_F(Tap, AfterShutDownEverythingPasses) {
  bind({{"shift-cmd-4", ShotHotkey::Area}, {"double-cmd", ShotHotkey::Ocr}}, true);
  shut_down = true;
  EXPECT_EQ(down(kKey4, kFlagShift | kFlagCommand, 0ms), TapVerdict::Pass);
  tap_modifier(kLeftCmd, kFlagCommand, 100ms, 50ms);
  tap_modifier(kLeftCmd, kFlagCommand, 200ms, 50ms);
  EXPECT_TRUE(kinds().empty());
}

}  // namespace
}  // namespace vexil_capture::x11::hotkeys
