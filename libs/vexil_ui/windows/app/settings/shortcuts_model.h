// The shortcut slots of the settings window without Qt: the numbering of the 29 configurable
// shortcuts, the normal form that makes two binding texts comparable, the physical chord a slot's
// text stands for (global hotkeys read "cmd" as Super, the program's own keys read it as Ctrl),
// the conflict search, and the recorder that turns key presses into a stored binding.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_app::settings {
struct ShortcutSettings;
}

namespace vexil_ui::windows::app::settings {

using ShortcutSlot = uint8_t;
inline constexpr ShortcutSlot kSlotCount = 29;
inline constexpr ShortcutSlot kNoSlot = 29;

// The table ("recording", "editing", "screenshot"), the stored key and the label message of a
// slot.
struct SlotInfo {
  const char* table;
  const char* key;
  const char* label;
};
const SlotInfo& slot_info(ShortcutSlot slot);

// Slots 20 to 26: the global screenshot hotkeys, the only ones that take a modifier double tap.
bool is_shot_hotkey_slot(ShortcutSlot slot);
// The global slots (recording 0 to 7, the screenshot hotkeys): a binding there needs Ctrl, Alt
// or Super (Shift alone is not enough), or is a double tap, so no bare key is taken from other
// programs.
bool needs_chord_modifier(ShortcutSlot slot);
// The binding holds Ctrl, Alt or Super (in either reading), or is a double tap.
bool has_chord_modifier(std::string_view binding);
// Backspace or Delete alone: while recording, they clear the slot.
bool is_clearing_key(std::string_view binding);

// The canonical name of one key or modifier: trimmed, ASCII lower case, the aliases of cmd, alt,
// ctrl and caps_lock mapped.
std::string normalize_key_name(std::string_view text);
// The canonical form of a binding: modifiers in the order fn, ctrl, alt, cmd, shift, then the
// (last) key; "double-" with one normalised modifier; empty when it names no key.
std::string normalize_binding(std::string_view text);

const std::string& app_shortcut(const vexil_app::settings::ShortcutSettings& shortcuts,
                                ShortcutSlot slot);
void set_app_shortcut(vexil_app::settings::ShortcutSettings& shortcuts, ShortcutSlot slot,
                      std::string binding);

// The normalised binding as the keys a user presses, written the way global hotkeys read it
// (cmd = Super, ctrl = Ctrl): in-app slots swap the two.
std::string physical_binding(std::string_view binding, ShortcutSlot slot);
// The chord that quits the program (Ctrl+Q), in the slot's own reading.
bool is_quit_chord(std::string_view binding, ShortcutSlot slot);
// The first other slot, in slot order, whose binding is the same physical chord; none for a
// binding that names no key.
std::optional<ShortcutSlot> find_owner(const vexil_app::settings::ShortcutSettings& shortcuts,
                                       std::string_view binding, ShortcutSlot target);

// The modifiers held with a key, as the keyboard names them.
struct HeldModifiers {
  bool ctrl = false;
  bool alt = false;
  bool super = false;
  bool shift = false;
};
// The binding text of a keystroke for a slot: global slots write Super as cmd and Ctrl as ctrl,
// in-app slots Ctrl as cmd and Super as ctrl; order ctrl, alt, cmd, shift, then the key name.
std::string keystroke_binding(const HeldModifiers& held, std::string_view key, ShortcutSlot slot);
// The binding name of a lone modifier key for a slot ("shift", "alt", "caps_lock", and Super or
// Ctrl read as above).
enum class ModifierKey : uint8_t { Shift, Ctrl, Alt, Super, CapsLock };
std::string modifier_binding_name(ModifierKey key, ShortcutSlot slot);

struct ShortcutConflict {
  std::string binding;  // as captured
  ShortcutSlot target;
  ShortcutSlot owner;  // kNoSlot: another application holds the chord
};

// What the view does after a step of the recorder.
struct RecorderEffects {
  // set_app_shortcut calls to make, in order, then one save.
  std::vector<std::pair<ShortcutSlot, std::string>> writes;
  // The recording is over: the key bindings and global hotkeys go back in.
  bool ended = false;
  // The recording state changed: redraw.
  bool redraw = false;
};

// One recording at a time. The clock is the monotonic clock unless a test gives its own.
class ShortcutRecorder {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit ShortcutRecorder(Clock clock = {});

  // Asked before a global chord is stored: does another program hold it?
  using GrabProbe = std::function<bool(std::string_view binding)>;
  void set_grab_probe(GrabProbe probe) { probe_ = std::move(probe); }
  void set_clock(Clock clock) { clock_ = std::move(clock); }

  ShortcutSlot slot() const { return slot_; }
  bool recording() const { return slot_ != kNoSlot; }
  const std::optional<ShortcutConflict>& conflict() const { return conflict_; }
  // The last key of this recording was refused for want of a modifier.
  bool refused() const { return refused_; }

  // A click on a chip: the recording moves to `slot`, a pending answer is dropped.
  void begin(ShortcutSlot slot);
  // Escape: ends a recording or a question without storing.
  RecorderEffects escape();
  // A lone modifier press (its binding name in the slot's reading).
  RecorderEffects modifier(std::string_view name,
                           const vexil_app::settings::ShortcutSettings& shortcuts);
  // A keystroke's binding text, or a double tap the hotkey listener saw. Backspace or Delete
  // alone clears the slot; a key a global slot cannot take is refused and the recording goes on.
  RecorderEffects commit(std::string_view binding,
                         const vexil_app::settings::ShortcutSettings& shortcuts);
  // Empties `slot` (the clear control of its chip); a recording or question ends.
  RecorderEffects clear(ShortcutSlot slot);
  // The two answers to a conflict.
  RecorderEffects use_here();
  RecorderEffects keep_owner();
  // The window closes or another page shows: ends without storing.
  RecorderEffects cancel();

 private:
  RecorderEffects end(RecorderEffects effects);

  Clock clock_;
  GrabProbe probe_;
  ShortcutSlot slot_ = kNoSlot;
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> pending_tap_;
  std::optional<ShortcutConflict> conflict_;
  bool refused_ = false;
};

// The double-tap window, the limit included.
inline constexpr std::chrono::milliseconds kDoubleTapWindow{500};

}  // namespace vexil_ui::windows::app::settings
