#include "vexil_capture/x11/keymap.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>

#include "vexil_capture/hotkeys.h"

namespace vexil_capture::x11::keymap {
namespace {

// A small US-like keyboard mapping: keycode → keysyms by level.
const std::map<uint8_t, std::vector<uint32_t>> kUsMapping = {
    {9, {XK_Escape}},
    {10, {XK_1, XK_exclam}},
    {13, {XK_4, XK_dollar}},
    {38, {XK_a, XK_A}},
    {50, {XK_Shift_L}},
    {62, {XK_Shift_R}},
    {64, {XK_Alt_L, XK_Meta_L}},
    {66, {XK_Caps_Lock}},
    {133, {XK_Super_L}},
    {134, {XK_Super_R}},
    {37, {XK_Control_L}},
    {114, {XK_Right}},
    {79, {XK_KP_Home, XK_KP_7}},
    {191, {XK_F13}},
    {121, {0x1008FF12}} /* XF86AudioMute */,
    {200, {0, XK_4}},  // a layout that puts the digit on the second level
};

KeycodeTable us_table() {
  return build_keycode_table(8, 255, [](uint8_t kc, int level) -> uint32_t {
    auto it = kUsMapping.find(kc);
    if (it == kUsMapping.end() || level >= static_cast<int>(it->second.size())) return 0;
    return it->second[level];
  });
}

TEST(Keymap, KeycodeTableFromTheServerMapping) {
  KeycodeTable t = us_table();
  EXPECT_EQ(t[38], 0u);    // a
  EXPECT_EQ(t[13], 21u);   // 4, not "$"
  EXPECT_EQ(t[200], 21u);  // second level when the first has no code
  EXPECT_EQ(t[133], 55u);  // Super_L is the left Command key
  EXPECT_EQ(t[134], 54u);
  EXPECT_EQ(t[64], 58u);
  EXPECT_EQ(t[66], 57u);
  EXPECT_EQ(t[79], 89u);    // keypad 7
  EXPECT_EQ(t[191], 105u);  // F13
  EXPECT_EQ(t[114], 124u);
  EXPECT_EQ(t[121], kUnmappedBase + 121);  // no code of our own
  EXPECT_EQ(t[3], kUnmappedBase + 3);      // below the server's minimum keycode
  EXPECT_EQ(keycodes_for(t, 21), (std::vector<uint8_t>{13, 200}));
  EXPECT_TRUE(keycodes_for(t, 63).empty());  // fn has no X key
}

TEST(Keymap, EveryBindingKeyNameHasAKeysymThatMapsBack) {
  for (const char* name :
       {"a",     "z",      "0",    "9",          "=",    "]",   "[",      "'",
        ";",     "\\",     ",",    "/",          ".",    "`",   "return", "tab",
        "space", "delete", "esc",  "fwd_delete", "home", "end", "pageup", "pagedown",
        "left",  "right",  "down", "up",         "f1",   "f5",  "f12"}) {
    auto code = vexil_capture::hotkeys::key_code_for_name(name);
    ASSERT_TRUE(code) << name;
    auto sym = keysym_for_code(*code);
    ASSERT_TRUE(sym) << name;
    EXPECT_EQ(code_for_keysym(*sym), code) << name;
  }
  EXPECT_FALSE(keysym_for_code(63).has_value());  // fn
  EXPECT_FALSE(code_for_keysym(0).has_value());
}

TEST(Keymap, ModifierKinds) {
  EXPECT_EQ(modifier_kind(56), ModifierKey::Shift);
  EXPECT_EQ(modifier_kind(60), ModifierKey::Shift);
  EXPECT_EQ(modifier_kind(62), ModifierKey::Control);
  EXPECT_EQ(modifier_kind(61), ModifierKey::Option);
  EXPECT_EQ(modifier_kind(54), ModifierKey::Command);
  EXPECT_EQ(modifier_kind(63), ModifierKey::Fn);
  EXPECT_EQ(modifier_kind(57), ModifierKey::CapsLock);
  EXPECT_EQ(modifier_kind(21), ModifierKey::Plain);
  EXPECT_EQ(modifier_kind(kUnmappedBase + 50), ModifierKey::Plain);
  EXPECT_EQ(own_flag(ModifierKey::Command), kFlagCommand);
  EXPECT_EQ(own_flag(ModifierKey::Plain), 0u);
}

TEST(Keymap, TranslatorTurnsRawKeysIntoEventsWithFlags) {
  KeyTranslator tr(us_table());
  tr.reset(nullptr, false);
  auto ev = [](KeyEventType type, uint64_t code, uint64_t flags, bool rep = false) {
    return KeyEvent{type, code, flags, rep};
  };
  auto same = [](std::optional<KeyEvent> got, KeyEvent want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->type, want.type);
    EXPECT_EQ(got->key_code, want.key_code);
    EXPECT_EQ(got->flags, want.flags);
    EXPECT_EQ(got->autorepeat, want.autorepeat);
  };
  same(tr.press(50), ev(KeyEventType::FlagsChanged, 56, kFlagShift));
  same(tr.press(133), ev(KeyEventType::FlagsChanged, 55, kFlagShift | kFlagCommand));
  EXPECT_FALSE(tr.press(133).has_value());  // a held modifier does not repeat
  same(tr.press(13), ev(KeyEventType::KeyDown, 21, kFlagShift | kFlagCommand));
  same(tr.press(13), ev(KeyEventType::KeyDown, 21, kFlagShift | kFlagCommand, true));
  same(tr.release(13), ev(KeyEventType::KeyUp, 21, kFlagShift | kFlagCommand));
  same(tr.release(50), ev(KeyEventType::FlagsChanged, 56, kFlagCommand));
  same(tr.release(133), ev(KeyEventType::FlagsChanged, 55, 0));
  // Caps Lock toggles on presses; its releases say nothing.
  same(tr.press(66), ev(KeyEventType::FlagsChanged, 57, kFlagCapsLock));
  EXPECT_FALSE(tr.release(66).has_value());
  same(tr.press(38), ev(KeyEventType::KeyDown, 0, kFlagCapsLock));
  tr.release(38);
  same(tr.press(66), ev(KeyEventType::FlagsChanged, 57, 0));
  // Both Shift keys down, one comes up: Shift is still held.
  tr.press(50);
  tr.press(62);
  same(tr.release(62), ev(KeyEventType::FlagsChanged, 60, kFlagShift));
  EXPECT_FALSE(tr.release(62).has_value());  // the same release reported twice
}

TEST(Keymap, TranslatorStartsFromTheKeysAlreadyDown) {
  KeyTranslator tr(us_table());
  uint8_t map[32] = {};
  map[133 / 8] |= 1 << (133 % 8);  // Super_L held before we started
  tr.reset(map, true);
  EXPECT_EQ(tr.flags(), kFlagCommand | kFlagCapsLock);
  auto e = tr.press(114);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->flags, kFlagCommand | kFlagCapsLock);
}

}  // namespace
}  // namespace vexil_capture::x11::keymap
