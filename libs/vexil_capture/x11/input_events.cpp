// The shaping of input events for recordings: key names, the presses one key event gives, the
// owner filter and the time stamps. No X11 here; input_monitor.cpp feeds it.
#include <cmath>

#include "vexil_capture/x11/input_monitor.h"

namespace vexil_capture::x11 {

namespace {

using keymap::KeyEventType;

constexpr std::string_view kNames0To63[64] = {
    "a",      "s",      "d",       "f",       "h",     "g",         "z",      "x",
    "c",      "v",                                                                  // 0-9
    "",       "b",      "q",       "w",       "e",     "r",         "y",      "t",  // 10-17
    "1",      "2",      "3",       "4",       "6",     "5",         "=",      "9",
    "7",      "-",      "8",       "0",                      // 18-29
    "]",      "o",      "u",       "[",       "i",     "p",  // 30-35
    "return", "l",      "j",       "'",       "k",     ";",         "\\",     ",",
    "/",      "n",      "m",       ".",                                                   // 36-47
    "tab",    "space",  "`",       "delete",                                              // 48-51
    "",       "escape", "command", "command", "shift", "caps_lock", "option", "control",  // 52-59
    "shift",  "option", "control", "fn",                                                  // 60-63
};

std::string_view name_above_95(uint64_t code) {
  switch (code) {
    case 96:
      return "f5";
    case 97:
      return "f6";
    case 98:
      return "f7";
    case 99:
      return "f3";
    case 100:
      return "f8";
    case 101:
      return "f9";
    case 103:
      return "f11";
    case 109:
      return "f10";
    case 111:
      return "f12";
    case 115:
      return "home";
    case 116:
      return "page_up";
    case 117:
      return "fwd_delete";
    case 118:
      return "f4";
    case 119:
      return "end";
    case 120:
      return "f2";
    case 121:
      return "page_down";
    case 122:
      return "f1";
    case 123:
      return "arrow_left";
    case 124:
      return "arrow_right";
    case 125:
      return "arrow_down";
    case 126:
      return "arrow_up";
    default:
      return "";
  }
}

struct ModifierName {
  std::string_view name;
  uint64_t flag;
};
constexpr ModifierName kModifierNames[] = {
    {"caps_lock", keymap::kFlagCapsLock}, {"shift", keymap::kFlagShift},
    {"control", keymap::kFlagControl},    {"option", keymap::kFlagOption},
    {"command", keymap::kFlagCommand},    {"fn", keymap::kFlagFn},
};

// Codes of pressed_key_names, by increasing code, and their names where they differ from key_name.
struct PressedKey {
  uint64_t code;
  std::string_view name;
};
constexpr PressedKey kPressedKeys[] = {
    {0, "a"},       {1, "s"},        {2, "d"},      {3, "f"},       {4, "h"},        {5, "g"},
    {6, "z"},       {7, "x"},        {8, "c"},      {9, "v"},       {11, "b"},       {12, "q"},
    {13, "w"},      {14, "e"},       {15, "r"},     {16, "y"},      {17, "t"},       {18, "1"},
    {19, "2"},      {20, "3"},       {21, "4"},     {22, "6"},      {23, "5"},       {24, "="},
    {25, "9"},      {26, "7"},       {27, "-"},     {28, "8"},      {29, "0"},       {31, "o"},
    {32, "u"},      {34, "i"},       {35, "p"},     {36, "return"}, {37, "l"},       {38, "j"},
    {40, "k"},      {45, "n"},       {46, "m"},     {48, "tab"},    {49, "space"},   {51, "delete"},
    {53, "escape"}, {55, "command"}, {56, "shift"}, {58, "option"}, {59, "control"}, {123, "left"},
    {124, "right"}, {125, "down"},   {126, "up"},
};
static_assert(std::size(kPressedKeys) == 51);

}  // namespace

std::string key_name(uint64_t code) {
  std::string_view name;
  if (code < 64)
    name = kNames0To63[code];
  else
    name = name_above_95(code);
  if (name.empty()) return "keycode:" + std::to_string(code);
  return std::string(name);
}

uint64_t modifier_name_flag(std::string_view name) {
  for (const auto& m : kModifierNames)
    if (m.name == name) return m.flag;
  return 0;
}

bool is_modifier_name(std::string_view name) { return modifier_name_flag(name) != 0; }

std::vector<std::string> key_press_names(const keymap::KeyEvent& event) {
  std::string name = key_name(event.key_code);
  if (event.type == KeyEventType::KeyDown) {
    if (event.autorepeat) return {};
    if (is_modifier_name(name)) return {name};
    std::vector<std::string> parts;
    if (event.flags & keymap::kFlagControl) parts.emplace_back("control");
    if (event.flags & keymap::kFlagOption) parts.emplace_back("option");
    if (event.flags & keymap::kFlagShift) parts.emplace_back("shift");
    if (event.flags & keymap::kFlagCommand) parts.emplace_back("command");
    parts.push_back(std::move(name));
    return parts;
  }
  if (event.type == KeyEventType::FlagsChanged) {
    uint64_t flag = modifier_name_flag(name);
    if (flag != 0 && (event.flags & flag) != 0) return {name};
  }
  return {};
}

std::optional<std::string> key_down_name(const keymap::KeyEvent& event) {
  const std::vector<std::string> names = key_press_names(event);
  if (names.empty()) return std::nullopt;
  return names.back();
}

std::vector<std::string> pressed_names_from(const std::function<bool(uint64_t code)>& is_down) {
  std::vector<std::string> out;
  for (const auto& k : kPressedKeys)
    if (is_down(k.code)) out.emplace_back(k.name);
  return out;
}

bool owner_filter_passes(std::optional<int32_t> owner, int32_t event_pid, int32_t frontmost_pid) {
  if (!owner || *owner < 1) return true;
  if (event_pid >= 1) return event_pid == *owner;
  return frontmost_pid < 1 || frontmost_pid == *owner;
}

std::optional<MouseButton> click_button(uint32_t x_button) {
  switch (x_button) {
    case 1:
      return MouseButton::Left;
    case 3:
      return MouseButton::Right;
    case 4:
    case 5:
    case 6:
    case 7:
      return std::nullopt;  // the wheel
    case 0:
      return std::nullopt;
    default:
      return MouseButton::Middle;
  }
}

EventSinkState::EventSinkState(int64_t clock_start_ns, EventSink sink, Now now)
    : sink_(std::move(sink)), start_ns_(clock_start_ns), now_(std::move(now)) {}

uint64_t EventSinkState::stamp_locked() {
  int64_t now = now_();
  uint64_t t_ns = last_ns_;
  if (now >= start_ns_) {
    auto elapsed = static_cast<uint64_t>(now - start_ns_);
    if (elapsed > last_ns_) t_ns = elapsed;
  }
  last_ns_ = t_ns;
  return t_ns / 1'000'000;
}

void EventSinkState::emit_cursor(double x, double y) {
  std::lock_guard lock(mu_);
  sink_(CursorMove{stamp_locked(), x, y});
}

void EventSinkState::emit_click(double x, double y, MouseButton button) {
  std::lock_guard lock(mu_);
  sink_(Click{stamp_locked(), x, y, button});
}

void EventSinkState::emit_keys(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::lock_guard lock(mu_);
  for (const auto& name : names) sink_(KeyPress{stamp_locked(), name});
}

bool CursorFilter::accept(double x, double y) {
  if (last_ && std::abs(x - last_->first) < 0.5 && std::abs(y - last_->second) < 0.5) return false;
  last_ = {x, y};
  return true;
}

}  // namespace vexil_capture::x11
