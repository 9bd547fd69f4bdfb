#include "vexil_capture/x11/keymap.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace vexil_capture::x11::keymap {

namespace {

struct KeysymCode {
  uint32_t keysym;
  uint64_t code;
};

// Keysyms and our codes. The first entry of a code is its main keysym; later entries are other
// keysyms of the same physical key (keypad keys without NumLock, AltGr as the right Option key).
constexpr KeysymCode kKeysyms[] = {
    {XK_a, 0},
    {XK_s, 1},
    {XK_d, 2},
    {XK_f, 3},
    {XK_h, 4},
    {XK_g, 5},
    {XK_z, 6},
    {XK_x, 7},
    {XK_c, 8},
    {XK_v, 9},
    {XK_less, 10},
    {XK_b, 11},
    {XK_q, 12},
    {XK_w, 13},
    {XK_e, 14},
    {XK_r, 15},
    {XK_y, 16},
    {XK_t, 17},
    {XK_1, 18},
    {XK_2, 19},
    {XK_3, 20},
    {XK_4, 21},
    {XK_6, 22},
    {XK_5, 23},
    {XK_equal, 24},
    {XK_9, 25},
    {XK_7, 26},
    {XK_minus, 27},
    {XK_8, 28},
    {XK_0, 29},
    {XK_bracketright, 30},
    {XK_o, 31},
    {XK_u, 32},
    {XK_bracketleft, 33},
    {XK_i, 34},
    {XK_p, 35},
    {XK_Return, 36},
    {XK_l, 37},
    {XK_j, 38},
    {XK_apostrophe, 39},
    {XK_k, 40},
    {XK_semicolon, 41},
    {XK_backslash, 42},
    {XK_comma, 43},
    {XK_slash, 44},
    {XK_n, 45},
    {XK_m, 46},
    {XK_period, 47},
    {XK_Tab, 48},
    {XK_ISO_Left_Tab, 48},
    {XK_space, 49},
    {XK_grave, 50},
    {XK_BackSpace, 51},
    {XK_Escape, 53},
    {XK_Super_R, 54},
    {XK_Super_L, 55},
    {XK_Shift_L, 56},
    {XK_Caps_Lock, 57},
    {XK_Alt_L, 58},
    {XK_Control_L, 59},
    {XK_Shift_R, 60},
    {XK_Alt_R, 61},
    {XK_ISO_Level3_Shift, 61},
    {XK_Control_R, 62},
    {XK_F17, 64},
    {XK_KP_Decimal, 65},
    {XK_KP_Delete, 65},
    {XK_KP_Multiply, 67},
    {XK_KP_Add, 69},
    {XK_Num_Lock, 71},
    {XK_KP_Divide, 75},
    {XK_KP_Enter, 76},
    {XK_KP_Subtract, 78},
    {XK_F18, 79},
    {XK_F19, 80},
    {XK_KP_Equal, 81},
    {XK_KP_0, 82},
    {XK_KP_Insert, 82},
    {XK_KP_1, 83},
    {XK_KP_End, 83},
    {XK_KP_2, 84},
    {XK_KP_Down, 84},
    {XK_KP_3, 85},
    {XK_KP_Next, 85},
    {XK_KP_4, 86},
    {XK_KP_Left, 86},
    {XK_KP_5, 87},
    {XK_KP_Begin, 87},
    {XK_KP_6, 88},
    {XK_KP_Right, 88},
    {XK_KP_7, 89},
    {XK_KP_Home, 89},
    {XK_F20, 90},
    {XK_KP_8, 91},
    {XK_KP_Up, 91},
    {XK_KP_9, 92},
    {XK_KP_Prior, 92},
    {XK_F5, 96},
    {XK_F6, 97},
    {XK_F7, 98},
    {XK_F3, 99},
    {XK_F8, 100},
    {XK_F9, 101},
    {XK_F11, 103},
    {XK_F13, 105},
    {XK_F16, 106},
    {XK_F14, 107},
    {XK_F10, 109},
    {XK_F12, 111},
    {XK_F15, 113},
    {XK_Insert, 114},
    {XK_Help, 114},
    {XK_Home, 115},
    {XK_Prior, 116},
    {XK_Delete, 117},
    {XK_F4, 118},
    {XK_End, 119},
    {XK_F2, 120},
    {XK_Next, 121},
    {XK_F1, 122},
    {XK_Left, 123},
    {XK_Right, 124},
    {XK_Down, 125},
    {XK_Up, 126},
};

}  // namespace

ModifierKey modifier_kind(uint64_t code) {
  switch (code) {
    case 56:
    case 60:
      return ModifierKey::Shift;
    case 59:
    case 62:
      return ModifierKey::Control;
    case 58:
    case 61:
      return ModifierKey::Option;
    case 55:
    case 54:
      return ModifierKey::Command;
    case 63:
      return ModifierKey::Fn;
    case 57:
      return ModifierKey::CapsLock;
    default:
      return ModifierKey::Plain;
  }
}

uint64_t own_flag(ModifierKey kind) {
  switch (kind) {
    case ModifierKey::Shift:
      return kFlagShift;
    case ModifierKey::Control:
      return kFlagControl;
    case ModifierKey::Option:
      return kFlagOption;
    case ModifierKey::Command:
      return kFlagCommand;
    case ModifierKey::Fn:
      return kFlagFn;
    case ModifierKey::CapsLock:
      return kFlagCapsLock;
    case ModifierKey::Plain:
      return 0;
  }
  return 0;
}

std::optional<uint64_t> code_for_keysym(uint32_t keysym) {
  if (keysym == 0) return std::nullopt;
  for (const auto& k : kKeysyms)
    if (k.keysym == keysym) return k.code;
  return std::nullopt;
}

std::optional<uint32_t> keysym_for_code(uint64_t code) {
  for (const auto& k : kKeysyms)
    if (k.code == code) return k.keysym;
  return std::nullopt;
}

KeycodeTable build_keycode_table(uint8_t min_keycode, uint8_t max_keycode,
                                 const std::function<uint32_t(uint8_t, int)>& keysym_at) {
  KeycodeTable table;
  for (size_t kc = 0; kc < table.size(); ++kc) table[kc] = kUnmappedBase + kc;
  for (unsigned kc = min_keycode; kc <= max_keycode; ++kc) {
    auto keycode = static_cast<uint8_t>(kc);
    for (int level = 0; level < 2; ++level) {
      if (auto code = code_for_keysym(keysym_at(keycode, level))) {
        table[kc] = *code;
        break;
      }
    }
  }
  return table;
}

std::vector<uint8_t> keycodes_for(const KeycodeTable& table, uint64_t code) {
  std::vector<uint8_t> out;
  for (size_t kc = 0; kc < table.size(); ++kc)
    if (table[kc] == code) out.push_back(static_cast<uint8_t>(kc));
  return out;
}

std::optional<KeycodeTable> read_keycode_table(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const uint8_t min = setup->min_keycode, max = setup->max_keycode;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
      xcb_get_keyboard_mapping_reply(
          c, xcb_get_keyboard_mapping(c, min, static_cast<uint8_t>(max - min + 1)), nullptr),
      &std::free);
  if (!reply) return std::nullopt;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
  const int per = reply->keysyms_per_keycode;
  return build_keycode_table(min, max, [&](uint8_t keycode, int level) -> uint32_t {
    return level < per ? syms[(keycode - min) * per + level] : 0;
  });
}

void KeyTranslator::reset(const uint8_t* keys_down_map, bool caps_lock_on) {
  down_.reset();
  for (size_t kc = 0; kc < 256; ++kc)
    if (keys_down_map && (keys_down_map[kc / 8] >> (kc % 8)) & 1) down_[kc] = true;
  caps_on_ = caps_lock_on;
}

uint64_t KeyTranslator::flags() const {
  uint64_t flags = caps_on_ ? kFlagCapsLock : 0;
  for (size_t kc = 0; kc < 256; ++kc) {
    if (!down_[kc]) continue;
    ModifierKey kind = modifier_kind(table_[kc]);
    if (kind != ModifierKey::CapsLock) flags |= own_flag(kind);
  }
  return flags;
}

std::optional<KeyEvent> KeyTranslator::press(uint8_t keycode) {
  uint64_t code = table_[keycode];
  ModifierKey kind = modifier_kind(code);
  if (down_[keycode]) {
    // Modifiers do not repeat as flag changes; plain keys repeat as key downs.
    if (kind != ModifierKey::Plain) return std::nullopt;
    return KeyEvent{KeyEventType::KeyDown, code, flags(), true};
  }
  down_[keycode] = true;
  if (kind == ModifierKey::CapsLock) caps_on_ = !caps_on_;
  if (kind != ModifierKey::Plain) return KeyEvent{KeyEventType::FlagsChanged, code, flags(), false};
  return KeyEvent{KeyEventType::KeyDown, code, flags(), false};
}

std::optional<KeyEvent> KeyTranslator::release(uint8_t keycode) {
  uint64_t code = table_[keycode];
  ModifierKey kind = modifier_kind(code);
  if (!down_[keycode]) return std::nullopt;  // already reported
  down_[keycode] = false;
  if (kind == ModifierKey::CapsLock) return std::nullopt;  // the lock changes on presses only
  if (kind != ModifierKey::Plain) return KeyEvent{KeyEventType::FlagsChanged, code, flags(), false};
  return KeyEvent{KeyEventType::KeyUp, code, flags(), false};
}

}  // namespace vexil_capture::x11::keymap
