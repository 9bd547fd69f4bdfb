#include "vexil_ui/windows/app/settings/shortcuts_model.h"

#include <array>

#include "vexil_app/settings/shortcuts.h"
#include "vexil_capture/hotkeys.h"
#include "vexil_core/ascii.h"
#include "vexil_core/utf8.h"

namespace vexil_ui::windows::app::settings {

using vexil_app::settings::ShortcutSettings;

namespace {

constexpr std::array<SlotInfo, kSlotCount> kSlots{{
    {"recording", "start", "record-start"},
    {"recording", "stop", "common-stop-recording"},
    {"recording", "pause", "common-pause-resume"},
    {"recording", "cancel", "common-cancel-recording"},
    {"recording", "restart", "common-restart"},
    {"recording", "hide", "common-hide-record-bar"},
    {"recording", "settings", "settings-open-settings"},
    {"recording", "new_recording", "common-new-recording"},
    {"editing", "play", "common-play-pause"},
    {"editing", "prev_frame", "settings-prev-frame"},
    {"editing", "next_frame", "settings-next-frame"},
    {"editing", "split_before", "common-split-before"},
    {"editing", "split", "common-split-at-playhead"},
    {"editing", "split_after", "common-split-after"},
    {"editing", "undo", "common-undo"},
    {"editing", "redo", "common-redo"},
    {"editing", "fit", "settings-canvas-fit"},
    {"editing", "actual_size", "settings-canvas-100"},
    {"editing", "export", "common-export"},
    {"editing", "palette", "settings-palette-shortcut"},
    {"screenshot", "area", "shot-menu-area"},
    {"screenshot", "fullscreen", "shot-menu-fullscreen"},
    {"screenshot", "window", "shot-menu-window"},
    {"screenshot", "previous", "shot-menu-previous"},
    {"screenshot", "scrolling", "shot-menu-scrolling"},
    {"screenshot", "ocr", "shot-menu-ocr"},
    {"screenshot", "translate", "shot-menu-translate"},
    {"screenshot", "dwell_ocr_copy", "shot-set-dwell-ocr-copy"},
    {"screenshot", "dwell_pin", "shot-set-dwell-pin"},
}};

std::string* slot_field(ShortcutSettings& s, ShortcutSlot slot) {
  auto& r = s.recording;
  auto& e = s.editing;
  auto& x = s.screenshot;
  std::string* const fields[kSlotCount] = {
      &r.start,      &r.stop,         &r.pause,          &r.cancel,      &r.restart,
      &r.hide,       &r.settings,     &r.new_recording,  &e.play,        &e.prev_frame,
      &e.next_frame, &e.split_before, &e.split,          &e.split_after, &e.undo,
      &e.redo,       &e.fit,          &e.actual_size,    &e.export_,     &e.palette,
      &x.area,       &x.fullscreen,   &x.window,         &x.previous,    &x.scrolling,
      &x.ocr,        &x.translate,    &x.dwell_ocr_copy, &x.dwell_pin,
  };
  return slot < kSlotCount ? fields[slot] : nullptr;
}

}  // namespace

const SlotInfo& slot_info(ShortcutSlot slot) { return kSlots[slot < kSlotCount ? slot : 0]; }

bool is_shot_hotkey_slot(ShortcutSlot slot) { return slot >= 20 && slot <= 26; }

bool needs_chord_modifier(ShortcutSlot slot) { return slot <= 7 || is_shot_hotkey_slot(slot); }

bool has_chord_modifier(std::string_view binding) {
  const std::string normal = normalize_binding(binding);
  if (normal.starts_with("double-")) return true;
  // Every part before the last is a modifier.
  std::string_view rest = normal;
  for (std::size_t dash = rest.find('-'); dash != std::string_view::npos && dash + 1 < rest.size();
       dash = rest.find('-')) {
    const std::string_view part = rest.substr(0, dash);
    if (part == "ctrl" || part == "alt" || part == "cmd") return true;
    rest.remove_prefix(dash + 1);
  }
  return false;
}

bool is_clearing_key(std::string_view binding) {
  const std::string normal = normalize_binding(binding);
  // The recorder names the Delete key "fwd_delete"; "delete" is its name in typed bindings.
  return normal == "backspace" || normal == "delete" || normal == "fwd_delete";
}

std::string normalize_key_name(std::string_view text) {
  const std::string name = vexil_core::ascii::lower(vexil_core::utf8::trim(text));
  if (name == "cmd" || name == "win" || name == "super" || name == "command" || name == "platform")
    return "cmd";
  if (name == "option") return "alt";
  if (name == "control") return "ctrl";
  if (name == "caps" || name == "capslock") return "caps_lock";
  return name;
}

std::string normalize_binding(std::string_view raw) {
  const std::string_view text = vexil_core::utf8::trim(raw);
  constexpr std::string_view kDouble = "double-";
  if (text.size() >= kDouble.size() &&
      vexil_core::ascii::lower(text.substr(0, kDouble.size())) == kDouble) {
    const std::string_view rest = vexil_core::utf8::trim(text.substr(kDouble.size()));
    if (rest.empty() || rest.find('-') != std::string_view::npos) return {};
    return std::string(kDouble) + normalize_key_name(rest);
  }
  bool fn = false, ctrl = false, alt = false, cmd = false, shift = false;
  std::string key;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t dash = std::min(text.find('-', start), text.size());
    const std::string piece =
        vexil_core::ascii::lower(vexil_core::utf8::trim(text.substr(start, dash - start)));
    start = dash + 1;
    if (piece.empty()) continue;
    if (piece == "fn")
      fn = true;
    else if (piece == "cmd" || piece == "win" || piece == "super" || piece == "command" ||
             piece == "platform")
      cmd = true;
    else if (piece == "alt" || piece == "option")
      alt = true;
    else if (piece == "ctrl" || piece == "control")
      ctrl = true;
    else if (piece == "shift")
      shift = true;
    else
      key = piece;  // the last key wins
  }
  if (key.empty()) return {};
  return std::string(fn ? "fn-" : "") + (ctrl ? "ctrl-" : "") + (alt ? "alt-" : "") +
         (cmd ? "cmd-" : "") + (shift ? "shift-" : "") + key;
}

const std::string& app_shortcut(const ShortcutSettings& shortcuts, ShortcutSlot slot) {
  return *slot_field(const_cast<ShortcutSettings&>(shortcuts), slot < kSlotCount ? slot : 0);
}

void set_app_shortcut(ShortcutSettings& shortcuts, ShortcutSlot slot, std::string binding) {
  if (std::string* field = slot_field(shortcuts, slot)) *field = std::move(binding);
}

std::string physical_binding(std::string_view binding, ShortcutSlot slot) {
  std::string normal = normalize_binding(binding);
  if (normal.empty() || is_shot_hotkey_slot(slot)) return normal;
  // In the program's windows cmd is the Control key and ctrl the Super key.
  constexpr std::string_view kDouble = "double-";
  if (normal.starts_with(kDouble)) {
    const std::string_view name = std::string_view(normal).substr(kDouble.size());
    if (name == "cmd") return "double-ctrl";
    if (name == "ctrl") return "double-cmd";
    return normal;
  }
  // The normal form is modifiers then one key, joined by "-"; no piece holds a "-".
  bool fn = false, ctrl = false, alt = false, cmd = false, shift = false;
  std::string_view rest = normal;
  std::size_t dash;
  while ((dash = rest.find('-')) != std::string_view::npos) {
    const std::string_view piece = rest.substr(0, dash);
    fn |= piece == "fn";
    ctrl |= piece == "cmd";
    alt |= piece == "alt";
    cmd |= piece == "ctrl";
    shift |= piece == "shift";
    rest.remove_prefix(dash + 1);
  }
  return std::string(fn ? "fn-" : "") + (ctrl ? "ctrl-" : "") + (alt ? "alt-" : "") +
         (cmd ? "cmd-" : "") + (shift ? "shift-" : "") + std::string(rest);
}

bool is_quit_chord(std::string_view binding, ShortcutSlot slot) {
  return physical_binding(binding, slot) == "ctrl-q";
}

std::optional<ShortcutSlot> find_owner(const ShortcutSettings& shortcuts, std::string_view binding,
                                       ShortcutSlot target) {
  const std::string wanted = physical_binding(binding, target);
  if (wanted.empty()) return std::nullopt;
  for (ShortcutSlot slot = 0; slot < kSlotCount; ++slot) {
    if (slot == target) continue;
    if (physical_binding(app_shortcut(shortcuts, slot), slot) == wanted) return slot;
  }
  return std::nullopt;
}

std::string keystroke_binding(const HeldModifiers& held, std::string_view key, ShortcutSlot slot) {
  const bool global = is_shot_hotkey_slot(slot);
  const bool ctrl = global ? held.ctrl : held.super;
  const bool cmd = global ? held.super : held.ctrl;
  return std::string(ctrl ? "ctrl-" : "") + (held.alt ? "alt-" : "") + (cmd ? "cmd-" : "") +
         (held.shift ? "shift-" : "") + std::string(key);
}

std::string modifier_binding_name(ModifierKey key, ShortcutSlot slot) {
  const bool global = is_shot_hotkey_slot(slot);
  switch (key) {
    case ModifierKey::Shift:
      return "shift";
    case ModifierKey::Alt:
      return "alt";
    case ModifierKey::CapsLock:
      return "caps_lock";
    case ModifierKey::Ctrl:
      return global ? "ctrl" : "cmd";
    case ModifierKey::Super:
      return global ? "cmd" : "ctrl";
  }
  return {};
}

ShortcutRecorder::ShortcutRecorder(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

void ShortcutRecorder::begin(ShortcutSlot slot) {
  refused_ = false;
  pending_tap_.reset();
  conflict_.reset();
  slot_ = slot < kSlotCount ? slot : kNoSlot;
}

RecorderEffects ShortcutRecorder::end(RecorderEffects effects) {
  slot_ = kNoSlot;
  refused_ = false;
  pending_tap_.reset();
  conflict_.reset();
  effects.ended = true;
  effects.redraw = true;
  return effects;
}

RecorderEffects ShortcutRecorder::escape() {
  if (!recording() && !conflict_) return {};
  return end({});
}

RecorderEffects ShortcutRecorder::cancel() { return escape(); }

RecorderEffects ShortcutRecorder::modifier(std::string_view name,
                                           const ShortcutSettings& shortcuts) {
  if (conflict_ || !recording() || !is_shot_hotkey_slot(slot_)) return {};
  std::string text = "double-" + normalize_key_name(name);
  const auto now = clock_();
  if (pending_tap_ && pending_tap_->first == text &&
      now - pending_tap_->second <= kDoubleTapWindow) {
    pending_tap_.reset();
    return commit(text, shortcuts);
  }
  pending_tap_.emplace(std::move(text), now);
  return {};
}

RecorderEffects ShortcutRecorder::commit(std::string_view binding,
                                         const ShortcutSettings& shortcuts) {
  if (conflict_ || !recording()) return {};
  const bool double_tap = normalize_binding(binding).starts_with("double-");
  if (!double_tap) pending_tap_.reset();
  if (is_clearing_key(binding)) return clear(slot_);
  // A double tap only for the screenshot hotkeys; nothing the hotkey parser refuses; never quit.
  if (vexil_core::utf8::trim(binding).empty() || (double_tap && !is_shot_hotkey_slot(slot_)) ||
      !vexil_capture::hotkeys::parse_chord(binding) || is_quit_chord(binding, slot_))
    return {};
  if (needs_chord_modifier(slot_) && !has_chord_modifier(binding)) {
    refused_ = true;
    RecorderEffects refused;
    refused.redraw = true;
    return refused;
  }
  refused_ = false;
  std::optional<ShortcutSlot> owner = find_owner(shortcuts, binding, slot_);
  if (!owner && !double_tap && is_shot_hotkey_slot(slot_) && probe_ && probe_(binding))
    owner = kNoSlot;
  if (owner) {
    conflict_ = ShortcutConflict{std::string(binding), slot_, *owner};
    RecorderEffects asked;
    asked.redraw = true;
    return asked;
  }
  RecorderEffects effects;
  effects.writes.emplace_back(slot_, std::string(binding));
  return end(std::move(effects));
}

RecorderEffects ShortcutRecorder::clear(ShortcutSlot slot) {
  if (slot >= kSlotCount) return {};
  RecorderEffects effects;
  effects.writes.emplace_back(slot, std::string());
  // Ending puts the key bindings and hotkeys back in, now without this slot's.
  return end(std::move(effects));
}

RecorderEffects ShortcutRecorder::use_here() {
  if (!conflict_) return {};
  RecorderEffects effects;
  if (conflict_->owner != kNoSlot) effects.writes.emplace_back(conflict_->owner, std::string());
  effects.writes.emplace_back(conflict_->target, conflict_->binding);
  return end(std::move(effects));
}

RecorderEffects ShortcutRecorder::keep_owner() {
  if (!conflict_) return {};
  return end({});
}

}  // namespace vexil_ui::windows::app::settings
