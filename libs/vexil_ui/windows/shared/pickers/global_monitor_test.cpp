// The global key watch of the pickers: which keys it takes (only those that reached no window
// of ours) and the requests they raise, the right click, and the count of our keyboard grabs.
#include "vexil_ui/windows/shared/pickers/global_monitor.h"

#include <gtest/gtest.h>

#include <QObject>

#include "vexil_capture/hotkeys.h"
#include "vexil_capture/testing/scoped_display.h"
#include "vexil_core/testing/threads.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/x11/key_watch.h"

namespace vexil_ui::windows::picker_monitors {
namespace {

using x11::Modifiers;

x11::WatchedKey down(std::string_view name, Modifiers held = {}, bool repeat = false) {
  x11::WatchedKey e;
  e.down = true;
  e.code = *vexil_capture::hotkeys::key_code_for_name(name);
  e.held = held;
  e.autorepeat = repeat;
  return e;
}

constexpr KeyRoute kElsewhere{false, false};
constexpr KeyRoute kOurGrab{true, false};
constexpr KeyRoute kOurFocus{false, true};

class PickerGlobalMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    remove_event_monitors();
    key_chain().armed = true;
    set_picker_chords("cmd-shift-4", "");
  }
  void TearDown() override {
    remove_event_monitors();
    set_picker_chords("", "");
  }
};

TEST_F(PickerGlobalMonitor, ActsOnlyOnKeysThatReachNoWindowOfOurs) {
  EXPECT_TRUE(global_monitor_acts(kElsewhere));
  EXPECT_FALSE(global_monitor_acts(kOurGrab));
  EXPECT_FALSE(global_monitor_acts(kOurFocus));
  // The local chain took these already: the global watch leaves them.
  EXPECT_FALSE(picker_global_key(down("escape"), kOurGrab));
  EXPECT_FALSE(picker_global_key(down("s"), kOurFocus));
  EXPECT_FALSE(key_chain().cancel);
  EXPECT_EQ(key_chain().letter_key, 0u);
  // A key for another program: Escape cancels.
  EXPECT_TRUE(picker_global_key(down("escape"), kElsewhere));
  EXPECT_TRUE(key_chain().cancel);
}

TEST_F(PickerGlobalMonitor, RaisesTheSameRequestsAsTheLocalChain) {
  // Super or Ctrl with Shift and 4: the first chord, before any letter.
  EXPECT_TRUE(picker_global_key(down("4", {.shift = true, .super = true}), kElsewhere));
  EXPECT_EQ(key_chain().hotkey_hit, 1u);
  key_chain().hotkey_hit = 0;
  EXPECT_TRUE(picker_global_key(down("4", {.shift = true, .ctrl = true}), kElsewhere));
  EXPECT_EQ(key_chain().hotkey_hit, 1u);
  EXPECT_TRUE(picker_global_key(down("s", {.shift = true}), kElsewhere));
  EXPECT_EQ(key_chain().letter_key, uint32_t('s'));
  EXPECT_TRUE(picker_global_key(down("left", {.shift = true}), kElsewhere));
  EXPECT_EQ(key_chain().nav_key, 257u);
  // Ctrl-left is no navigation; x is no letter.
  key_chain().nav_key = 0;
  EXPECT_FALSE(picker_global_key(down("left", {.ctrl = true}), kElsewhere));
  EXPECT_FALSE(picker_global_key(down("x"), kElsewhere));
  EXPECT_EQ(key_chain().nav_key, 0u);
}

TEST_F(PickerGlobalMonitor, KeyUpsRepeatsAndDisarmedMonitorsRaiseNothing) {
  x11::WatchedKey up = down("escape");
  up.down = false;
  EXPECT_FALSE(picker_global_key(up, kElsewhere));
  EXPECT_FALSE(picker_global_key(down("s", {}, true), kElsewhere));  // a held letter repeats
  EXPECT_EQ(key_chain().letter_key, 0u);
  EXPECT_TRUE(picker_global_key(down("down", {}, true), kElsewhere));  // a held arrow keeps going
  EXPECT_EQ(key_chain().nav_key, 4u);
  remove_event_monitors();
  EXPECT_FALSE(picker_global_key(down("escape"), kElsewhere));
  EXPECT_FALSE(picker_global_button(3));
  EXPECT_FALSE(key_chain().cancel);
}

TEST_F(PickerGlobalMonitor, RightClickAnywhereCancels) {
  EXPECT_FALSE(picker_global_button(1));
  EXPECT_FALSE(key_chain().cancel);
  EXPECT_TRUE(picker_global_button(3));
  EXPECT_TRUE(key_chain().cancel);
}

TEST(PickerKeyboardHolds, CountedOncePerWindowUntilItGoes) {
  const int holds = keyboard_holds(), failures = keyboard_grab_failures();
  {
    QObject a, b;
    new QObject(&a);  // other children are no grab marks
    keyboard_grab_result(&a, true);
    keyboard_grab_result(&a, true);  // a retried grab that took again
    EXPECT_EQ(keyboard_holds(), holds + 1);
    keyboard_grab_result(&b, false);
    EXPECT_EQ(keyboard_grab_failures(), failures + 1);
    keyboard_grab_result(&b, true);  // taken after all: moves over
    EXPECT_EQ(keyboard_holds(), holds + 2);
    EXPECT_EQ(keyboard_grab_failures(), failures);
  }
  EXPECT_EQ(keyboard_holds(), holds);
  EXPECT_EQ(keyboard_grab_failures(), failures);
  keyboard_grab_result(nullptr, true);
  EXPECT_EQ(keyboard_holds(), holds);
}

// Without a display the watch starts no thread, not even one that ends at once finding no server:
// such a thread would spend a connection attempt for nothing.
TEST(PickerGlobalWatch, NoThreadWithoutADisplay) {
  vexil_capture::testing::ScopedDisplay no_display("");
  ASSERT_FALSE(global_monitor_started()) << "a watch started before: this test sees nothing";
  start_global_monitor();
  EXPECT_FALSE(global_monitor_started());
  EXPECT_EQ(vexil_core::testing::threads_named("vexil-picker-keys"), 0u);
  EXPECT_FALSE(global_monitor_running());
}

}  // namespace
}  // namespace vexil_ui::windows::picker_monitors
