// The hotkey thread against a real X server (Xvfb, no window manager), driven through XTest.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/hotkeys.h"
#include "vexil_core/testing/log_capture.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::x11::hotkeys {
namespace {

using namespace std::chrono_literals;
using testing::FixtureWindow;
using testing::XTestInput;
using vexil_core::testing::poll_until;

const BindingTexts kScreenshotDefaults = {
    {"shift-cmd-4", ShotHotkey::Area},
    {"shift-cmd-3", ShotHotkey::Fullscreen},
    {"shift-cmd-5", ShotHotkey::Window},
    {"shift-cmd-6", ShotHotkey::PreviousArea},
    {"shift-alt-cmd-4", ShotHotkey::Scrolling},
    {"shift-cmd-2", ShotHotkey::Ocr},
    {"", ShotHotkey::Translate},
};

bool log_has(const std::string& line) {
  auto log = vexil_core::testing::captured_log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

// The `count` hotkeys sent first (each given a few seconds to come), then whatever else is queued
// right now.
std::vector<ShotHotkey> take(GlobalHotkeys::KindReceiver& rx, size_t count) {
  std::vector<ShotHotkey> out;
  while (out.size() < count) {
    auto k = rx.recv_timeout(5s);
    if (!k) return out;
    out.push_back(*k);
  }
  while (auto k = rx.try_recv()) out.push_back(*k);
  return out;
}

// What is queued right now; only meaningful once a marker shows the sender has handled the keys.
std::vector<ShotHotkey> queued(GlobalHotkeys::KindReceiver& rx) { return take(rx, 0); }

// Shift+Super, the modifiers of the chords below, as a grab asks for them.
constexpr uint16_t kShiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

class HotkeysX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!input.ok()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    vexil_core::testing::start_log_capture();
  }

  // Every thread started has ended (they are detached when their owner goes; one must not still
  // log while the process exits).
  void TearDown() override {
    EXPECT_TRUE(poll_until([] { return running() == count("hotkey tap thread exiting"); }));
  }

  static long count(const std::string& line) {
    auto log = vexil_core::testing::captured_log();
    return std::count(log.begin(), log.end(), line);
  }
  static long running() {
    return count("hotkey tap running (listen_only=false)") +
           count("hotkey tap running (listen_only=true)");
  }

  // Starts the hotkeys and waits until the new thread watches the keyboard.
  auto start(const BindingTexts& texts, bool consume) {
    long before = running();
    auto started = GlobalHotkeys::start(texts, consume);
    EXPECT_TRUE(poll_until([&] { return running() > before; }));
    return started;
  }

  void press_shift_super(uint32_t key) {
    input.chord({XK_Shift_L, XK_Super_L, key});
    input.sync();
  }

  XTestInput input;
};

TEST_F(HotkeysX11, ConsumedChordSendsOneAreaAndTheFocusedWindowNeverSeesTheKey) {
  FixtureWindow fixture(100, 100, 300, 200, "fixture", 4242);
  fixture.focus();
  auto [kinds, hotkeys, captures] = start({{"shift-cmd-4", ShotHotkey::Area}}, true);
  EXPECT_FALSE(hotkeys.listen_only());
  EXPECT_FALSE(hotkeys.dead());
  press_shift_super(XK_4);
  EXPECT_EQ(take(kinds, 1), std::vector<ShotHotkey>{ShotHotkey::Area});
  fixture.drain();
  const auto& keys = fixture.key_presses();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_4)), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_Shift_L)), 1);
  EXPECT_TRUE(log_has("hotkey tap: Area (keycode 21)"));
  // The chord's key is not stuck: the next plain 4 reaches the window.
  input.chord({XK_4});
  input.sync();
  fixture.drain();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_4)), 1);
  // With NumLock on, the chord is still grabbed.
  input.chord({XK_Num_Lock});
  press_shift_super(XK_4);
  input.chord({XK_Num_Lock});
  input.sync();
  EXPECT_EQ(take(kinds, 1), std::vector<ShotHotkey>{ShotHotkey::Area});
  fixture.drain();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_4)), 1);
}

TEST_F(HotkeysX11, ChordNotConsumedReachesTheFocusedWindow) {
  FixtureWindow fixture(100, 100, 300, 200, "fixture", 4242);
  fixture.focus();
  auto [kinds, hotkeys, captures] = start({{"shift-cmd-4", ShotHotkey::Area}}, false);
  press_shift_super(XK_4);
  EXPECT_EQ(take(kinds, 1), std::vector<ShotHotkey>{ShotHotkey::Area});
  fixture.drain();
  const auto& keys = fixture.key_presses();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_4)), 1);
}

TEST_F(HotkeysX11, ChordGrabbedByAnotherClientGivesListenOnlyAndStillFires) {
  // Another client holds Shift+Super+4 (without NumLock and CapsLock).
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  auto cookie = xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4,
                                     input.keycode(XK_4), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  ASSERT_EQ(xcb_request_check(other, cookie), nullptr);

  auto [kinds, hotkeys, captures] =
      start({{"shift-cmd-4", ShotHotkey::Area}, {"shift-cmd-5", ShotHotkey::Fullscreen}}, true);
  EXPECT_TRUE(log_has("hotkey tap running (listen_only=true)"));
  EXPECT_TRUE(hotkeys.listen_only());
  // The held key is named, and only that one.
  EXPECT_GE(hotkeys.grabs_done(), 1u);
  EXPECT_EQ(hotkeys.refused(), std::vector<ShotHotkey>{ShotHotkey::Area});
  press_shift_super(XK_4);
  EXPECT_EQ(take(kinds, 1), std::vector<ShotHotkey>{ShotHotkey::Area});
  xcb_disconnect(other);
}

TEST_F(HotkeysX11, UpdateLogsTheNewTableAndRegrabs) {
  FixtureWindow fixture(100, 100, 300, 200, "fixture", 4242);
  fixture.focus();
  auto [kinds, hotkeys, captures] = start({}, false);
  hotkeys.update(kScreenshotDefaults, true);
  EXPECT_TRUE(log_has("hotkey bindings updated: 6 entries, consume=true"));
  EXPECT_FALSE(log_has("hotkey tap respawn (dead=false thread_gone=false upgrade=false)"));
  // The thread grabs at its next slice.
  ASSERT_TRUE(poll_until([&] { return input.key_grabbed_elsewhere(kShiftSuper, XK_3); }));
  ASSERT_TRUE(poll_until([&] { return input.key_grabbed_elsewhere(kShiftSuper, XK_2); }));
  press_shift_super(XK_3);
  press_shift_super(XK_2);
  input.chord({XK_Shift_L, XK_Alt_L, XK_Super_L, XK_4});
  input.sync();
  EXPECT_EQ(take(kinds, 3), (std::vector<ShotHotkey>{ShotHotkey::Fullscreen, ShotHotkey::Ocr,
                                                     ShotHotkey::Scrolling}));
  fixture.drain();
  const auto& keys = fixture.key_presses();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_3)), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_4)), 0);
  // Not consumed any more: the grabs go.
  hotkeys.update(kScreenshotDefaults, false);
  EXPECT_TRUE(log_has("hotkey bindings updated: 6 entries, consume=false"));
  ASSERT_TRUE(poll_until([&] { return !input.key_grabbed_elsewhere(kShiftSuper, XK_3); }));
  press_shift_super(XK_3);
  EXPECT_EQ(take(kinds, 1), std::vector<ShotHotkey>{ShotHotkey::Fullscreen});
  fixture.drain();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_3)), 1);
}

TEST_F(HotkeysX11, CaptureModeReportsADoubleTapOfAltAndChordsAndLetsChordsThrough) {
  FixtureWindow fixture(100, 100, 300, 200, "fixture", 4242);
  fixture.focus();
  auto [kinds, hotkeys, captures] =
      start({{"shift-cmd-4", ShotHotkey::Area}, {"double-alt", ShotHotkey::Ocr}}, true);
  EXPECT_EQ(hotkeys.set_capturing(true), 1u);
  // The grabs go at the next slice.
  ASSERT_TRUE(poll_until([&] { return !input.key_grabbed_elsewhere(kShiftSuper, XK_4); }));
  input.chord({XK_Alt_L});
  std::this_thread::sleep_for(60ms);
  input.chord({XK_Alt_L});
  input.sync();
  auto msg = captures.recv_timeout(5s);
  ASSERT_TRUE(msg.ok());
  EXPECT_EQ(*msg, (CaptureMessage{1, "double-alt"}));
  // The shortcut being recorded reaches the focused window (the settings page), and is reported
  // too, for a recording window that another client's grab keeps it from.
  press_shift_super(XK_4);
  fixture.drain();
  const auto& keys = fixture.key_presses();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_4)), 1);
  msg = captures.recv_timeout(5s);
  ASSERT_TRUE(msg.ok());
  EXPECT_EQ(*msg, (CaptureMessage{1, "cmd-shift-4"}));
  // Back to normal: the next recording carries generation 2.
  EXPECT_EQ(hotkeys.set_capturing(false), 1u);
  EXPECT_EQ(hotkeys.set_capturing(true), 2u);
  input.chord({XK_Alt_R});
  std::this_thread::sleep_for(60ms);
  input.chord({XK_Alt_L});
  input.sync();
  msg = captures.recv_timeout(5s);
  ASSERT_TRUE(msg.ok());
  EXPECT_EQ(*msg, (CaptureMessage{2, "double-alt"}));
  // The thread handles keys in order: the recording that followed it shows the chord recorded
  // earlier was handled, and sent no hotkey.
  EXPECT_TRUE(queued(kinds).empty());
}

TEST_F(HotkeysX11, DroppedHotkeysReleaseTheirGrabsForANewOwner) {
  auto started = start({{"shift-cmd-4", ShotHotkey::Area}}, true);
  { auto gone = std::move(std::get<1>(started)); }
  // The grab is free at once: a second owner gets it without falling back to listen-only.
  auto [kinds, hotkeys, captures] = start({{"shift-cmd-4", ShotHotkey::Area}}, true);
  EXPECT_FALSE(hotkeys.listen_only());
  press_shift_super(XK_4);
  EXPECT_EQ(take(kinds, 1), std::vector<ShotHotkey>{ShotHotkey::Area});
  // Once the first thread has ended it can send nothing more.
  EXPECT_TRUE(poll_until([] { return count("hotkey tap thread exiting") >= 1; }));
  EXPECT_TRUE(queued(std::get<0>(started)).empty());
}

// The quit path's flag is never cleared in the application; the test puts it back so the tests
// after it (in whatever order they run) start hotkeys again.
TEST_F(HotkeysX11, AfterShutDownNothingIsSentAndEnsureAliveStartsNothing) {
  struct ClearShutDown {
    ~ClearShutDown() { hotkeys_shut_down().store(false); }
  } clear_shut_down;
  FixtureWindow fixture(100, 100, 300, 200, "fixture", 4242);
  fixture.focus();
  auto [kinds, hotkeys, captures] = start({{"shift-cmd-4", ShotHotkey::Area}}, true);
  shut_down_hotkeys();
  EXPECT_EQ(active_hotkey_tap().load(), nullptr);
  press_shift_super(XK_4);
  fixture.drain();
  const auto& keys = fixture.key_presses();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_4)), 1);  // grabs released
  // The thread's last line: whatever it would have sent for the chord is queued by now.
  EXPECT_TRUE(poll_until([] { return log_has("hotkey tap thread exiting"); }));
  EXPECT_TRUE(queued(kinds).empty());
  vexil_core::testing::start_log_capture();
  // Both would log a respawn before starting a thread; no thread runs to set the active tap.
  hotkeys.ensure_alive();
  hotkeys.update({{"shift-cmd-4", ShotHotkey::Area}}, true);
  EXPECT_EQ(active_hotkey_tap().load(), nullptr);
  for (const auto& line : vexil_core::testing::captured_log())
    EXPECT_EQ(line.find("respawn"), std::string::npos) << line;
  EXPECT_FALSE(input.key_grabbed_elsewhere(kShiftSuper, XK_4));
  press_shift_super(XK_4);
  fixture.drain();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), input.keycode(XK_4)), 2);
  EXPECT_TRUE(queued(kinds).empty());
}

}  // namespace
}  // namespace vexil_capture::x11::hotkeys
