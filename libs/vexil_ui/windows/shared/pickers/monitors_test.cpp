// Chord text from bindings and the requests the picker monitors raise for keys and clicks.
#include "vexil_ui/windows/shared/pickers/monitors.h"

#include <gtest/gtest.h>

#include "vexil_capture/hotkeys.h"

namespace vexil_ui::windows::picker_monitors {
namespace {

PickerKey key(std::string_view name, bool shift = false, bool cmd = false) {
  PickerKey k;
  k.code = *vexil_capture::hotkeys::key_code_for_name(name);
  k.shift = shift;
  k.cmd = cmd;
  return k;
}

class PickerMonitors : public ::testing::Test {
 protected:
  void SetUp() override {
    remove_event_monitors();
    key_chain().armed = true;
    set_picker_chords("shift-c", "cmd-2");
  }
  void TearDown() override {
    remove_event_monitors();
    set_picker_chords("", "");
  }
};

TEST(PickerChordText, BindingsBecomeChordText) {
  const std::pair<const char*, const char*> cases[] = {
      {"Shift-Cmd-4", "cmd-shift-4"},
      {"control-option-a", "ctrl-alt-a"},
      {"fn-cmd-f5", "cmd-f5"},
      {"cmd-shift", ""},
      {"a-b", "b"},
      {" super - shift - 4 ", "cmd-shift-4"},
      {"", ""},
  };
  for (const auto& [binding, chord] : cases)
    EXPECT_EQ(parse_hotkey_parts(binding), chord) << binding;
}

TEST_F(PickerMonitors, ShiftArrowsStoreTheirCodesPlus256) {
  const std::pair<const char*, uint32_t> arrows[] = {
      {"left", 257}, {"right", 258}, {"up", 259}, {"down", 260}};
  for (const auto& [name, code] : arrows) {
    EXPECT_TRUE(picker_key(key(name, true)));
    EXPECT_EQ(key_chain().nav_key.exchange(0), code) << name;
  }
  EXPECT_TRUE(picker_key(key("tab")));
  EXPECT_EQ(key_chain().nav_key.exchange(0), 7u);
  // Cmd-left is not navigation.
  EXPECT_FALSE(picker_key(key("left", false, true)));
  EXPECT_EQ(key_chain().nav_key.load(), 0u);
}

TEST_F(PickerMonitors, LettersAndTheirLimits) {
  EXPECT_TRUE(picker_key(key("s", true)));
  EXPECT_EQ(key_chain().letter_key.exchange(0), uint32_t('s'));
  EXPECT_FALSE(picker_key(key("x")));
  EXPECT_EQ(key_chain().letter_key.load(), 0u);
}

TEST_F(PickerMonitors, AChordBeatsALetter) {
  // Shift-C is the first chord and would also be the letter c.
  EXPECT_TRUE(picker_key(key("c", true)));
  EXPECT_EQ(key_chain().hotkey_hit.exchange(0), 1u);
  EXPECT_EQ(key_chain().letter_key.load(), 0u);
  EXPECT_TRUE(picker_key(key("2", false, true)));
  EXPECT_EQ(key_chain().hotkey_hit.exchange(0), 2u);
  // The digit's key, not its shifted character, is compared.
  EXPECT_FALSE(match_picker_chord(key("2", true, true)));
}

TEST_F(PickerMonitors, EscapeAndRightClickCancelOnlyWhileArmed) {
  EXPECT_TRUE(picker_key(key("escape")));
  EXPECT_TRUE(key_chain().cancel.exchange(false));
  EXPECT_TRUE(picker_right_click());
  EXPECT_TRUE(key_chain().cancel.exchange(false));
  key_chain().paused = true;
  EXPECT_FALSE(picker_key(key("escape")));
  EXPECT_FALSE(picker_right_click());
  remove_event_monitors();
  EXPECT_FALSE(picker_key(key("escape")));
  EXPECT_FALSE(key_chain().cancel.load());
}

TEST_F(PickerMonitors, RemovalZeroesEveryFlag) {
  picker_key(key("escape"));
  picker_key(key("c", true));
  picker_key(key("q"));
  picker_key(key("up", true));
  key_chain().paused = true;
  remove_event_monitors();
  EXPECT_FALSE(key_chain().armed.load());
  EXPECT_FALSE(key_chain().paused.load());
  EXPECT_FALSE(key_chain().cancel.load());
  EXPECT_EQ(key_chain().hotkey_hit.load(), 0u);
  EXPECT_EQ(key_chain().nav_key.load(), 0u);
  EXPECT_EQ(key_chain().letter_key.load(), 0u);
}

}  // namespace
}  // namespace vexil_ui::windows::picker_monitors
