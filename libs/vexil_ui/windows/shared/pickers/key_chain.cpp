#include "vexil_ui/windows/shared/pickers/key_chain.h"

#include <QKeyEvent>
#include <atomic>
#include <mutex>
#include <optional>

#include "vexil_capture/hotkeys.h"
#include "vexil_ui/x11/keyboard.h"

namespace vexil_ui::windows::picker_monitors {

namespace {

namespace hotkeys = vexil_capture::hotkeys;

struct Chords {
  std::mutex mu;
  std::string first;
  std::string second;
};
Chords& chords() {
  static Chords c;
  return c;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

uint64_t code_of(std::string_view name) { return hotkeys::key_code_for_name(name).value_or(~0ull); }

bool chord_matches(const std::string& chord, const PickerKey& key) {
  if (chord.empty()) return false;
  const auto parsed = hotkeys::parse_chord(chord);
  if (!parsed || parsed->double_tap) return false;
  const auto code = hotkeys::key_code_for_name(parsed->key);
  return code && *code == key.code && parsed->cmd == key.cmd && parsed->shift == key.shift &&
         parsed->alt == key.alt && parsed->ctrl == key.ctrl;
}

bool plain(const PickerKey& key) { return !key.cmd && !key.alt && !key.ctrl; }

}  // namespace

std::string parse_hotkey_parts(std::string_view binding) {
  bool cmd = false, alt = false, ctrl = false, shift = false;
  std::string key;
  size_t start = 0;
  while (start <= binding.size()) {
    const size_t end = std::min(binding.find('-', start), binding.size());
    const std::string part = lower_ascii(trim(binding.substr(start, end - start)));
    start = end + 1;
    if (part.empty() || part == "fn") continue;
    if (part == "cmd" || part == "command" || part == "win" || part == "super" ||
        part == "platform")
      cmd = true;
    else if (part == "alt" || part == "option")
      alt = true;
    else if (part == "ctrl" || part == "control")
      ctrl = true;
    else if (part == "shift")
      shift = true;
    else
      key = part;
  }
  if (key.empty()) return {};
  return std::string(ctrl ? "ctrl-" : "") + (alt ? "alt-" : "") + (cmd ? "cmd-" : "") +
         (shift ? "shift-" : "") + key;
}

KeyChain& key_chain() {
  static KeyChain chain;
  return chain;
}

void KeyChain::drop_keys() {
  hotkey_hit.store(0, std::memory_order_release);
  nav_key.store(0, std::memory_order_release);
  letter_key.store(0, std::memory_order_release);
}

void KeyChain::reset() {
  armed.store(false, std::memory_order_release);
  cancel.store(false, std::memory_order_release);
  escape_alone.store(false, std::memory_order_release);
  paused.store(false, std::memory_order_release);
  drop_keys();
}

namespace {

std::atomic<void (*)()> g_request_hook{nullptr};

}  // namespace

void set_request_hook(void (*hook)()) { g_request_hook.store(hook, std::memory_order_release); }

void request_stored() {
  if (void (*hook)() = g_request_hook.load(std::memory_order_acquire)) hook();
}

void set_picker_chords(std::string first, std::string second) {
  std::lock_guard lock(chords().mu);
  chords().first = std::move(first);
  chords().second = std::move(second);
}

bool match_picker_chord(const PickerKey& key) {
  std::lock_guard lock(chords().mu);
  if (chord_matches(chords().first, key)) {
    key_chain().hotkey_hit.store(1, std::memory_order_release);
    request_stored();
    return true;
  }
  if (chord_matches(chords().second, key)) {
    key_chain().hotkey_hit.store(2, std::memory_order_release);
    request_stored();
    return true;
  }
  return false;
}

bool match_picker_letter(const PickerKey& key) {
  if (!plain(key)) return false;
  for (const char& letter : kPickerLetters)
    if (key.code == code_of(std::string_view(&letter, 1))) {
      key_chain().letter_key.store(uint32_t(letter), std::memory_order_release);
      request_stored();
      return true;
    }
  return false;
}

bool match_picker_nav(const PickerKey& key) {
  if (!plain(key)) return false;
  for (uint32_t i = 0; i < std::size(kPickerNavNames); ++i)
    if (key.code == code_of(kPickerNavNames[i])) {
      // NavKey counts the names from 1.
      key_chain().nav_key.store((i + 1) + (key.shift ? 256 : 0), std::memory_order_release);
      request_stored();
      return true;
    }
  return false;
}

bool picker_key(const PickerKey& key) {
  if (!key_chain().armed.load(std::memory_order_acquire) ||
      key_chain().paused.load(std::memory_order_acquire))
    return false;
  if (key.code == code_of("escape")) {
    key_chain().cancel.store(true, std::memory_order_release);
    request_stored();
    return true;
  }
  if (key_chain().escape_alone.load(std::memory_order_acquire)) return false;
  return match_picker_chord(key) || match_picker_letter(key) || match_picker_nav(key);
}

bool picker_qt_key(const QKeyEvent& event) {
  const std::optional<uint64_t> code = x11::key_code_of(event.nativeScanCode());
  if (!code) return false;
  PickerKey press;
  press.code = *code;
  const auto mods = event.modifiers();
  press.cmd = mods & (Qt::ControlModifier | Qt::MetaModifier);
  press.shift = mods & Qt::ShiftModifier;
  press.alt = mods & Qt::AltModifier;
  return picker_key(press);
}

std::vector<uint8_t> app_keycodes(std::string_view name) {
  const auto code = hotkeys::key_code_for_name(name);
  if (!code) return {};
  return x11::x_keycodes_of(*code);
}

bool picker_right_click() {
  if (!key_chain().armed.load(std::memory_order_acquire) ||
      key_chain().paused.load(std::memory_order_acquire) ||
      key_chain().escape_alone.load(std::memory_order_acquire))
    return false;
  key_chain().cancel.store(true, std::memory_order_release);
  request_stored();
  return true;
}

}  // namespace vexil_ui::windows::picker_monitors
