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
  bool dwell_to_open_pickers(uint8_t kind) override {
    log.push_back("dwell " + std::to_string(kind));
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
  void navigate(uint32_t key, bool shift) override {
    // Every open picker gets it.
    for (int i = 0; i < pickers; ++i)
      log.push_back("nav " + std::to_string(key) + (shift ? " shift" : "") + " picker " +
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
};

TEST_F(PickerWatchTick, EscapeWithAPendingLetterClosesAndAnswersTrue) {
  monitors::PICKER_CANCEL = true;
  monitors::PICKER_LETTER_KEY = 'f';
  EXPECT_TRUE(cancel_active_capture(target));
  EXPECT_EQ(target.log, (std::vector<std::string>{"cancel", "dwell 5", "letter f"}));
  EXPECT_FALSE(monitors::PICKER_CANCEL.load());
  EXPECT_EQ(monitors::PICKER_LETTER_KEY.load(), 0u);
}

TEST_F(PickerWatchTick, NamingWindowDropsLettersAndShortcutsButArrowsPass) {
  target.naming = true;
  monitors::PICKER_LETTER_KEY = 's';
  monitors::PICKER_HOTKEY_HIT = 1;
  monitors::PICKER_NAV_KEY = 2 + 256;
  EXPECT_FALSE(cancel_active_capture(target));
  EXPECT_EQ(target.log, (std::vector<std::string>{"nav 2 shift picker 0"}));
  EXPECT_EQ(monitors::PICKER_LETTER_KEY.load(), 0u);
  EXPECT_EQ(monitors::PICKER_HOTKEY_HIT.load(), 0u);
  // Escape still cancels.
  monitors::PICKER_CANCEL = true;
  EXPECT_TRUE(cancel_active_capture(target));
}

TEST_F(PickerWatchTick, ShortcutBeforeLetter) {
  monitors::PICKER_HOTKEY_HIT = 2;
  monitors::PICKER_LETTER_KEY = 'q';
  cancel_active_capture(target);
  EXPECT_EQ(target.log, (std::vector<std::string>{"dwell 25"}));
  EXPECT_EQ(monitors::PICKER_LETTER_KEY.load(), uint32_t('q'));
  cancel_active_capture(target);
  EXPECT_EQ(target.log, (std::vector<std::string>{"dwell 25", "dwell 23", "letter q"}));
}

TEST_F(PickerWatchTick, CopiesTheColourWhenNobodyTakesC) {
  monitors::PICKER_LETTER_KEY = 'C';
  cancel_active_capture(target);
  EXPECT_EQ(target.log, (std::vector<std::string>{"dwell 0", "letter c", "colour"}));
  target.log.clear();
  target.dwell_takes = true;
  monitors::PICKER_LETTER_KEY = 'c';
  cancel_active_capture(target);
  EXPECT_EQ(target.log, (std::vector<std::string>{"dwell 0"}));
  // Not a scalar value: ignored.
  target.log.clear();
  monitors::PICKER_LETTER_KEY = 0xD800;
  cancel_active_capture(target);
  EXPECT_TRUE(target.log.empty());
}

TEST_F(PickerWatchTick, AnArrowReachesBothPickers) {
  target.pickers = 2;
  monitors::PICKER_NAV_KEY = 1;
  EXPECT_FALSE(cancel_active_capture(target));
  EXPECT_EQ(target.log, (std::vector<std::string>{"nav 1 picker 0", "nav 1 picker 1"}));
}

}  // namespace
}  // namespace vexil_ui::windows::picker_watch
