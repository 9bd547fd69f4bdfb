// One tick of the picker watch over a recording target.
#include "vexil_ui/windows/shared/pickers/watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil_ui/windows/shared/pickers/monitors.h"

namespace vexil_ui::windows::picker_watch {
namespace {

namespace monitors = picker_monitors;

class FakeTarget : public WatchTarget {
 public:
  void cancel_capture() override {
    log.push_back("cancel");
    pickers = 0;
  }
  bool naming_window_open() override { return naming; }
  bool dwell_to_open_pickers(dwell_kinds::DwellKind kind) override {
    using enum dwell_kinds::DwellKind;
    const char* name = kind == kApplyDefaultFixed ? "fixed"
                       : kind == kCapturePin      ? "pin"
                       : kind == kCopyText        ? "copy text"
                       : kind == kScanQr          ? "qr"
                       : kind == kCaptureDefault  ? "capture"
                                                  : "other";
    log.push_back(std::string("dwell ") + name);
    return dwell_takes;
  }
  bool offer_letter(char32_t letter) override {
    log.push_back(std::string("letter ") + char(letter));
    return pickers > 0 && letter_taken;
  }
  bool copy_color_under_cursor() override {
    log.push_back("colour");
    return pickers > 0;
  }
  void navigate(picker_monitors::NavKey key, bool shift) override {
    // Every open picker gets it.
    for (int i = 0; i < pickers; ++i)
      log.push_back("nav " + std::to_string(int(key)) + (shift ? " shift" : "") + " picker " +
                    std::to_string(i));
  }
  bool nothing_left() override { return pickers == 0; }

  std::vector<std::string> log;
  int pickers = 1;
  bool naming = false;
  bool dwell_takes = false;
  bool letter_taken = false;
};

class PickerWatchTick : public ::testing::Test {
 protected:
  void TearDown() override { monitors::remove_event_monitors(); }
  FakeTarget target;
  monitors::KeyChain keys;
};

TEST_F(PickerWatchTick, EscapeWithAPendingLetterClosesAndAnswersTrue) {
  keys.cancel = true;
  keys.letter_key = 'f';
  EXPECT_TRUE(cancel_active_capture(target, keys));
  EXPECT_EQ(target.log, (std::vector<std::string>{"cancel", "dwell fixed", "letter f"}));
  EXPECT_FALSE(keys.cancel.load());
  EXPECT_EQ(keys.letter_key.load(), 0u);
}

TEST_F(PickerWatchTick, NamingWindowDropsLettersAndShortcutsButArrowsPass) {
  target.naming = true;
  keys.letter_key = 's';
  keys.hotkey_hit = 1;
  keys.nav_key = 2 + 256;
  EXPECT_FALSE(cancel_active_capture(target, keys));
  EXPECT_EQ(target.log, (std::vector<std::string>{"nav 2 shift picker 0"}));
  EXPECT_EQ(keys.letter_key.load(), 0u);
  EXPECT_EQ(keys.hotkey_hit.load(), 0u);
  // Escape still cancels.
  keys.cancel = true;
  EXPECT_TRUE(cancel_active_capture(target, keys));
}

TEST_F(PickerWatchTick, ShortcutBeforeLetter) {
  keys.hotkey_hit = 2;
  keys.letter_key = 'q';
  cancel_active_capture(target, keys);
  EXPECT_EQ(target.log, (std::vector<std::string>{"dwell pin"}));
  EXPECT_EQ(keys.letter_key.load(), uint32_t('q'));
  cancel_active_capture(target, keys);
  EXPECT_EQ(target.log, (std::vector<std::string>{"dwell pin", "dwell qr", "letter q"}));
}

TEST_F(PickerWatchTick, CopiesTheColourWhenNobodyTakesC) {
  keys.letter_key = 'C';
  cancel_active_capture(target, keys);
  EXPECT_EQ(target.log, (std::vector<std::string>{"dwell capture", "letter c", "colour"}));
  target.log.clear();
  target.dwell_takes = true;
  keys.letter_key = 'c';
  cancel_active_capture(target, keys);
  EXPECT_EQ(target.log, (std::vector<std::string>{"dwell capture"}));
  // Not a scalar value: ignored.
  target.log.clear();
  keys.letter_key = 0xD800;
  cancel_active_capture(target, keys);
  EXPECT_TRUE(target.log.empty());
}

TEST_F(PickerWatchTick, AnArrowReachesBothPickers) {
  target.pickers = 2;
  keys.nav_key = 1;
  EXPECT_FALSE(cancel_active_capture(target, keys));
  EXPECT_EQ(target.log, (std::vector<std::string>{"nav 1 picker 0", "nav 1 picker 1"}));
}

}  // namespace
}  // namespace vexil_ui::windows::picker_watch
