#include "vexil_capture/hotkeys.h"

#include <gtest/gtest.h>

namespace vexil_capture::hotkeys {
namespace {

struct Chord {
  uint64_t code;
  bool cmd, shift, alt, ctrl;
};

HotkeyBinding chord(Chord c) {
  return HotkeyBinding{{c.code}, c.cmd, c.shift, c.alt, c.ctrl, false, ShotHotkey::Area};
}

HotkeyBinding double_tap(std::vector<uint64_t> codes) {
  return HotkeyBinding{std::move(codes), false, false, false, false, true, ShotHotkey::Area};
}

std::optional<HotkeyBinding> parse(const std::string& text) {
  auto out = parse_bindings({{text, ShotHotkey::Area}});
  if (out.empty()) return std::nullopt;
  EXPECT_EQ(out.size(), 1u);
  return out[0];
}

TEST(HotkeyBindings, AcceptedTexts) {
  struct Case {
    const char* text;
    HotkeyBinding want;
  } cases[] = {
      {"shift-cmd-4", chord({21, true, true, false, false})},
      {"cmd-shift-4", chord({21, true, true, false, false})},
      {" shift - cmd - 4 ", chord({21, true, true, false, false})},
      {"SHIFT-CMD-4", chord({21, true, true, false, false})},
      {"\xE3\x80\x80shift-cmd-4\xC2\xA0", chord({21, true, true, false, false})},  // U+3000, U+00A0
      {"shift-alt-cmd-4", chord({21, true, true, true, false})},
      {"shift-option-command-4", chord({21, true, true, true, false})},
      {"ctrl-control-f", chord({3, false, false, false, true})},
      {"f5", chord({96, false, false, false, false})},
      {"cmd-cmd-4", chord({21, true, false, false, false})},
      {"cmd--4", chord({21, true, false, false, false})},  // empty parts are skipped
      {"ctrl-page_down", chord({121, false, false, false, true})},
      {"alt-`", chord({50, false, false, true, false})},
      {"cmd-\\", chord({42, true, false, false, false})},
      {"double-cmd", double_tap({55, 54})},
      {"double-super", double_tap({55, 54})},
      {"double-command", double_tap({55, 54})},
      {"double-option", double_tap({58, 61})},
      {"double-alt", double_tap({58, 61})},
      {"double-shift", double_tap({56, 60})},
      {"double-control", double_tap({59, 62})},
      {"double-fn", double_tap({63})},
      {"double-caps", double_tap({57})},
      {"double-capslock", double_tap({57})},
      {"double-caps_lock", double_tap({57})},
      {"double-a", double_tap({0})},
      {"Double- CMD ", double_tap({55, 54})},
  };
  for (const auto& c : cases) {
    auto got = parse(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(HotkeyBindings, RejectedTexts) {
  for (const char* text :
       {"", "   ", "shift-cmd", "cmd-", "shift-cmd-4-5", "cmd-fn-4", "cmd-super-4", "cmd-caps-4",
        "double-", "double-   ", "double-shift-cmd", "double-hyper", "double", "cmd-f13",
        "cmd-minus", "cmd-shift", "alt-kp_1", "ctrl-A-B"}) {
    EXPECT_FALSE(parse(text).has_value()) << '"' << text << '"';
  }
}

TEST(HotkeyBindings, RejectedTextsLeaveNoEntryAndOrderIsKept) {
  auto out = parse_bindings({{"shift-cmd-4", ShotHotkey::Area},
                             {"not a binding", ShotHotkey::Window},
                             {"double-cmd", ShotHotkey::Ocr}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, ShotHotkey::Area);
  EXPECT_EQ(out[1].kind, ShotHotkey::Ocr);
  EXPECT_TRUE(out[1].double_tap);
}

TEST(HotkeyBindings, KeyNameTable) {
  struct Case {
    const char* name;
    uint64_t code;
  } cases[] = {
      {"a", 0},    {"m", 46},           {"0", 29},      {"5", 23},       {"=", 24},
      {"'", 39},   {".", 47},           {"return", 36}, {"enter", 36},   {"backspace", 51},
      {"esc", 53}, {"home", 115},       {"end", 119},   {"pageup", 116}, {"fwd_delete", 117},
      {"up", 126}, {"arrow_left", 123}, {"f1", 122},    {"f12", 111},    {"space", 49}};
  for (const auto& c : cases) EXPECT_EQ(key_code_for_name(c.name), c.code) << c.name;
  for (const char* missing : {"-", "f13", "A", "shift", "cmd", "kp_1", ""})
    EXPECT_FALSE(key_code_for_name(missing).has_value()) << missing;
}

TEST(HotkeyBindings, DebugNames) {
  EXPECT_EQ(debug_name(ShotHotkey::Area), "Area");
  EXPECT_EQ(debug_name(ShotHotkey::PreviousArea), "PreviousArea");
  EXPECT_EQ(debug_name(ShotHotkey::Translate), "Translate");
}

TEST(ParseChord, OneTextTakenApart) {
  const struct {
    const char* text;
    std::optional<KeyChord> chord;
  } cases[] = {
      {"shift-cmd-4", KeyChord{true, true, false, false, false, "4"}},
      {" cmd-r\t", KeyChord{true, false, false, false, false, "r"}},
      {"Ctrl-Alt-Page_Up", KeyChord{false, false, true, true, false, "page_up"}},
      {"Double-Shift", KeyChord{false, false, false, false, true, "shift"}},
      {"cmd-shift", std::nullopt},
      {"cmd-a-b", std::nullopt},
      {"cmd-nope", std::nullopt},
      {"double-nope", std::nullopt},
      {"  ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_chord(c.text), c.chord) << c.text;
}

}  // namespace
}  // namespace vexil_capture::hotkeys
