// The fixed-size editor without Qt: the box's position, size and delay as the card edits them,
// the five numeric fields with their typing, commits and steps, presets loaded into it, the
// rectangle it resolves against the selection and the draft preset it saves. Numbers are global
// points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/settings/screenshot.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

using vexil_app::settings::FixedSizePreset;

// The editor's numeric fields.
enum class Field : uint8_t { kX, kY, kWidth, kHeight, kDelay };
using enum Field;

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct FixedSizeEditor {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 1;
  uint32_t height = 1;
  float delay_secs = 0;
  float aspect = 1;  // width / height when the lock was last set from the size
  bool use_size = true;
  bool use_position = false;
  bool use_delay = false;
  bool lock_aspect = false;
  bool presets_open = false;
  std::optional<std::string> preset_id;
  std::string text;             // the active field's text being typed
  std::optional<Field> active;  // none while no field is typed in
  // The selection in `text` (byte indices; the fields hold ASCII): typing replaces it.
  size_t anchor = 0;
  size_t caret = 0;
  // Where the dwell menu stood when the editor came from it; Escape brings it back there.
  bool reopen_dwell_menu = false;
  float dwell_x = 0;
  float dwell_y = 0;
};

// An editor on the selection: its origin and size (each at least 1), no delay.
FixedSizeEditor editor_from_selection(const Rect& selection);
// Fills an open editor from `preset` (its active field committed first); the position falls back
// to (x, y) where the preset has none.
void load_preset_into_editor(FixedSizeEditor& editor, const FixedSizePreset& preset, int32_t x,
                             int32_t y);

// The field's value as text: integers in decimal, the delay as the shortest text that reads
// back as the same float (3, 2.5).
std::string field_text(const FixedSizeEditor& editor, Field field);
// Makes `field` active with its value as the text, the caret at its end; another active field is
// committed first.
void begin_field(FixedSizeEditor& editor, Field field);
// Puts the active field's caret at `index` (capped at the text's end); `extend` keeps the anchor
// (a drag or Shift), else the selection collapses there.
void place_field_caret(FixedSizeEditor& editor, size_t index, bool extend);
// Selects the active field's whole text (a double click, Ctrl+A).
void select_field_text(FixedSizeEditor& editor);
// Leaves the active field, storing its text when it parses (else the value stays).
void commit_field(FixedSizeEditor& editor);
// One step of the field: 1 point, half a second for the delay; the lock keeps the ratio.
void step_field(FixedSizeEditor& editor, Field field, int delta);
// A key while a field is active: digits, "-" and "." replace the selection at the caret; left,
// right, home and end move the caret (with `shift` they extend the selection); backspace and
// delete remove the selection or the character before or after the caret; Ctrl+A selects all;
// up and down commit and step; tab, enter and return commit; escape leaves without committing.
// False when the key is not the editor's (other modifiers, no active field, other keys).
bool handle_key(FixedSizeEditor& editor, std::string_view key, bool command, bool control, bool alt,
                bool shift = false);

// The parsers of the fields; none for text outside their grammar.
std::optional<int32_t> parse_signed(std::string_view text);
std::optional<uint32_t> parse_unsigned(std::string_view text);
// Decimal notation only: digits with at most one point, an optional sign and exponent.
std::optional<float> parse_decimal(std::string_view text);

// The box the editor asks for against the selection (none: a 500 × 500 square at 0, 0 when
// `loading`, else nothing).
std::optional<Rect> resolve_rect(const FixedSizeEditor& editor,
                                 const std::optional<Rect>& selection, bool loading);

// Apply: the box and the delay of a timed shot (whole seconds, 1 to 60) when one is asked for.
struct Applied {
  Rect rect;
  std::optional<uint32_t> delay_secs;
  friend bool operator==(const Applied&, const Applied&) = default;
};
std::optional<Applied> apply_editor(FixedSizeEditor& editor, const std::optional<Rect>& selection);

// The preset the naming window stores: id "fs-<hex ms>" (the next free value when taken),
// the untitled name, the position and delay only when used.
FixedSizePreset draft_preset(const FixedSizeEditor& editor, uint64_t now_ms,
                             std::string untitled_name,
                             const std::vector<FixedSizePreset>& existing);

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
