// The recording toolbar beside the selection without Qt: its controls left to right with their
// element ids, places, looks and actions, the row above it (the delay or frame-rate menu, or the
// left offset of the annotation panel), and which control a point falls on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vexil_ui/windows/recordings/area_recording/placement.h"
#include "vexil_ui/windows/recordings/area_recording/state.h"
#include "vexil_ui/windows/shared/picker_actions.h"
#include "vexil_ui/windows/shared/picker_tools.h"

namespace vexil_ui::windows::recordings::area_recording {

// What the picker's annotation offers this render.
struct ToolSummary {
  std::optional<picker_tools::Tool> tool;
  std::optional<picker_tools::BarMenu> flyout;
  uint32_t rgb = 0xEF4444;
  bool can_undo = false;
  bool can_redo = false;
};

// An action of the picker's annotation that the recording toolbar carries (choose a tool, the
// colour panel, undo, redo): its kind among the picker's actions and the tool it chooses, handed
// on through the recorder's annotate hook.
struct AnnotateAction {
  picker_actions::PickerActionKind kind = picker_actions::PickerActionKind::kChooseTool;
  std::optional<picker_tools::Tool> tool;
  friend bool operator==(const AnnotateAction&, const AnnotateAction&) = default;
};
// What a control sends: nothing, an annotation action, a recording action (the recording
// toolbar) or a playback action (the playback bar, its menus, the export dialog).
using BarAction = std::variant<std::monostate, AnnotateAction, RecordActionKind, PlayActionKind>;

// One control of the toolbar or its menu row.
struct ToolbarItem {
  std::string id;    // empty for the divider
  BarRect rect;      // view points
  BarAction action;  // what it sends
  uint8_t arg = 0;
  uint32_t value = 0;
  std::string text;  // chips: their text
  std::string icon;  // buttons: their icon name
  std::string key;   // the key letter in the corner
  std::string tip;   // the tooltip's message id
  bool clickable = true;
  bool active = false;  // accent text or icon on the soft accent
  float opacity = 1;
  bool divider = false;
  bool color_chip = false;
  uint32_t rgb = 0;         // the colour chip's colour
  bool light_ring = false;  // its ring is light grey (a light colour)
  bool on_press = false;    // acts on the press, not the release
};

struct ToolbarLayout {
  BarRect bar;  // 788 × 44
  std::vector<ToolbarItem> items;
  // The menu row (delay or frame rate) when it shows; its frame and its chips.
  std::optional<BarRect> menu_row;
  std::vector<ToolbarItem> menu_items;
  // The annotation panel's left edge (view points) when it shows instead of a menu.
  std::optional<float> panel_x;
  float row_y = 0;  // the top of the row above the bar
};

// The annotation panel's offset from the toolbar's left edge for an open flyout.
float region_panel_offset(picker_tools::BarMenu flyout);
// Light colours get a light grey ring on the colour chip.
bool is_light_colour(uint32_t rgb);
// The frame-rate chip's text: the rate snapped to 8, 10, 12 or 15 and "FPS".
std::string fps_chip_text(uint32_t fps);

// `text_width` measures a menu chip's label (the view's font); `label` gives a message's text.
ToolbarLayout layout_record_toolbar(
    const BarRect& selection, const RegionRecordState& s, const ToolSummary& tools,
    float view_width, float view_height, const std::function<float(const std::string&)>& text_width,
    const std::function<std::string(const std::string& id, uint32_t secs)>& label);

// The clickable control under (x, y), on the bar or its menu row.
std::optional<ToolbarItem> toolbar_hit(const ToolbarLayout& layout, float x, float y);

// A single key while the toolbar shows: the action it sends, if any.
struct KeyAction {
  BarAction action;
};
std::optional<KeyAction> toolbar_key_action(char32_t key);

}  // namespace vexil_ui::windows::recordings::area_recording
