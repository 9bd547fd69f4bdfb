#include "vexil_ui/windows/recordings/area_recording/toolbar.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vexil_ui::windows::recordings::area_recording {
namespace {

using picker_tools::BarMenu;
using picker_tools::Tool;
using vexil_app::settings::RegionRecordFormat;

constexpr float kPad = 8;
constexpr float kGap = 4;
constexpr float kButton = 32;
constexpr float kRowHeight = 40;
constexpr float kRowPad = 6;
constexpr float kChipHeight = 26;
constexpr float kChipPad = 8;

using picker_actions::PickerActionKind;
constexpr AnnotateAction kToggleColorPanel{PickerActionKind::kTogglePalette, std::nullopt};
constexpr AnnotateAction kUndo{PickerActionKind::kUndo, std::nullopt};
constexpr AnnotateAction kRedo{PickerActionKind::kRedo, std::nullopt};

constexpr AnnotateAction choose_tool(Tool tool) { return {PickerActionKind::kChooseTool, tool}; }

// The drawing tools a recording offers, in its bar's order; their names, icons, letters and tips
// are the tool table's.
constexpr Tool kToolButtons[] = {Tool::select, Tool::pen,         Tool::step,
                                 Tool::text,   Tool::highlighter, Tool::rectangle};

}  // namespace

float region_panel_offset(BarMenu flyout) {
  switch (flyout) {
    case BarMenu::palette:
      return 275;
    case BarMenu::text_style:
      return 419;
    // A tool's variants: the panel steps 36 points a tool in the order arrow, pen, step, text,
    // highlighter, rectangle (of these only arrow and rectangle have variants).
    case BarMenu::arrow:
      return 311;
    case BarMenu::rectangle:
      return 311 + 36 * 5;
    case BarMenu::ellipse:
    case BarMenu::mosaic:
      return 8;
  }
  return 8;
}

bool is_light_colour(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return (299 * r + 587 * g + 114 * b) / 256 >= 625;
}

std::string fps_chip_text(uint32_t fps) {
  return std::to_string(snap_region_fps(RegionRecordFormat::Gif, fps)) + "FPS";
}

namespace {

// Lays the bar's items out left to right, each centred in the bar's height.
class BarRow {
 public:
  BarRow(BarPoint at, std::vector<ToolbarItem>& items) : x_(at.x + kPad), y_(at.y), items_(items) {}

  void add(ToolbarItem item, float width, float height = kButton) {
    item.rect = {x_, y_ + (kToolbarHeight - height) / 2, width, height};
    x_ += width + kGap;
    items_.push_back(std::move(item));
  }

 private:
  float x_;
  float y_;
  std::vector<ToolbarItem>& items_;
};

ToolbarItem button(std::string id, std::string icon, std::string key, std::string tip,
                   BarAction action) {
  ToolbarItem b;
  b.id = std::move(id);
  b.icon = std::move(icon);
  b.key = std::move(key);
  b.tip = std::move(tip);
  b.action = action;
  return b;
}

// The clock and frame-rate chips (menus before the take starts), start/stop, pause and the
// input switch, then a divider.
void add_take_controls(BarRow& row, const RegionRecordState& s) {
  const bool before_start = s.phase == RegionPhase::Idle || s.phase == RegionPhase::Countdown;
  const bool running = s.phase == RegionPhase::Recording || s.phase == RegionPhase::Paused;
  ToolbarItem clock;
  clock.id = "region-clock";
  clock.text = record_clock_text(s);
  clock.key = "W";
  clock.tip = "shot-region-record-time";
  clock.action = kToggleDelayMenu;
  clock.clickable = before_start;
  row.add(std::move(clock), 56);
  ToolbarItem fps;
  fps.id = "region-fps";
  fps.text = fps_chip_text(s.options.fps);
  fps.key = "F";
  fps.tip = "shot-region-record-fps";
  fps.action = kToggleFpsMenu;
  fps.clickable = before_start;
  row.add(std::move(fps), 54);

  ToolbarItem rec =
      button("region-rec", running ? "stop" : "record", "\u2423",
             running ? "shot-region-record-stop" : "shot-region-record-start", kStartStop);
  rec.active = s.phase == RegionPhase::Recording;
  row.add(std::move(rec), kButton);
  ToolbarItem pause = button(
      "region-pause", "pause", "P",
      s.phase == RegionPhase::Paused ? "shot-region-record-resume" : "shot-region-record-pause",
      kPauseResume);
  pause.clickable = running;
  pause.opacity = running ? 1.0f : 0.35f;
  pause.active = s.phase == RegionPhase::Paused;
  row.add(std::move(pause), kButton);
  ToolbarItem input =
      button("region-input", "keyboard", "I", "shot-region-record-input", kToggleRecordInput);
  input.active = s.record_input;
  row.add(std::move(input), kButton);
  ToolbarItem divider;
  divider.divider = true;
  divider.clickable = false;
  row.add(std::move(divider), 1, 20);
}

// The annotation tools, the colour chip after the first of them.
void add_tools(BarRow& row, const ToolSummary& tools) {
  for (size_t i = 0; i < std::size(kToolButtons); ++i) {
    const Tool tool = kToolButtons[i];
    const vexil_app::draw_tools::ToolSpec& spec = vexil_app::draw_tools::spec(tool);
    ToolbarItem b = button("region-tool-" + std::string(spec.name), std::string(spec.icon),
                           std::string(1, char(spec.letter - 'a' + 'A')),
                           std::string(spec.label_key), choose_tool(tool));
    b.active = tools.tool == tool;
    row.add(std::move(b), kButton);
    if (i == 0) {
      ToolbarItem chip =
          button("picker-annotate-color", "", "", "shot-props-color", kToggleColorPanel);
      chip.color_chip = true;
      chip.rgb = tools.rgb & 0xFFFFFF;
      chip.light_ring = is_light_colour(chip.rgb);
      row.add(std::move(chip), kButton);
    }
  }
}

// Undo and redo, moving the box, closing and recording again.
void add_edit_controls(BarRow& row, const RegionRecordState& s, const ToolSummary& tools) {
  ToolbarItem undo = button("region-undo", "arrow-u-up-left", "Z", "common-undo", kUndo);
  undo.clickable = tools.can_undo;
  undo.opacity = tools.can_undo ? 1.0f : 0.35f;
  row.add(std::move(undo), kButton);
  ToolbarItem redo = button("region-redo", "arrow-u-up-right", "X", "common-redo", kRedo);
  redo.clickable = tools.can_redo;
  redo.opacity = tools.can_redo ? 1.0f : 0.35f;
  row.add(std::move(redo), kButton);
  ToolbarItem move =
      button("region-move", "arrows-out-line-horizontal", "", "shot-region-record-move", kMoveBox);
  move.active = s.moving;
  move.on_press = true;
  row.add(std::move(move), kButton);
  row.add(button("region-close", "x", "", "shot-region-record-close", kExitRegionRecording),
          kButton);
  row.add(button("region-rerecord", "arrows-clockwise", "N", "shot-region-record-rerecord",
                 kRecordAgain),
          kButton);
}

// The delay or frame-rate chips in the row above the bar.
void layout_menu_row(ToolbarLayout& out, BarPoint at, const RegionRecordState& s,
                     const std::function<float(const std::string&)>& text_width,
                     const std::function<std::string(const std::string&, uint32_t)>& label) {
  const bool delay = s.open_menu == RegionMenu::Delay;
  static constexpr uint32_t kDelays[] = {0, 3, 5, 10};
  static constexpr uint32_t kRates[] = {8, 10, 12, 15};
  const uint32_t* values = delay ? kDelays : kRates;
  const uint32_t selected =
      delay ? s.delay_secs : snap_region_fps(RegionRecordFormat::Gif, s.options.fps);
  float cx = at.x + kRowPad;
  for (int i = 0; i < 4; ++i) {
    const uint32_t v = values[i];
    ToolbarItem chip;
    chip.id = (delay ? "delay-" : "fps-") + std::to_string(v);
    chip.text =
        delay ? label(v == 0 ? "shot-region-record-delay-none" : "shot-region-record-delay", v)
              : std::to_string(v);
    chip.action = delay ? kSetDelay : kSetFps;
    chip.value = v;
    chip.active = v == selected;
    const float w = text_width(chip.text) + 2 * kChipPad;
    chip.rect = {cx, out.row_y + (kRowHeight - kChipHeight) / 2, w, kChipHeight};
    cx += w + kGap;
    out.menu_items.push_back(std::move(chip));
  }
  out.menu_row = BarRect{at.x, out.row_y, cx - kGap + kRowPad - at.x, kRowHeight};
}

}  // namespace

ToolbarLayout layout_record_toolbar(
    const BarRect& selection, const RegionRecordState& s, const ToolSummary& tools, float vw,
    float vh, const std::function<float(const std::string&)>& text_width,
    const std::function<std::string(const std::string&, uint32_t)>& label) {
  ToolbarLayout out;
  const BarPoint at = place_bar_near_selection(selection, vw, vh, kToolbarWidth, kToolbarHeight);
  out.bar = {at.x, at.y, kToolbarWidth, kToolbarHeight};
  out.row_y = at.y - kPopoverRise;
  BarRow row(at, out.items);
  add_take_controls(row, s);
  add_tools(row, tools);
  add_edit_controls(row, s, tools);

  // The row above: the annotation panel wins over a menu.
  if (tools.flyout)
    out.panel_x = at.x + region_panel_offset(*tools.flyout);
  else if (s.open_menu == RegionMenu::Delay || s.open_menu == RegionMenu::Fps)
    layout_menu_row(out, at, s, text_width, label);
  return out;
}

std::optional<ToolbarItem> toolbar_hit(const ToolbarLayout& layout, float x, float y) {
  for (const auto* list : {&layout.menu_items, &layout.items})
    for (const auto& item : *list)
      if (item.clickable && !item.divider && item.rect.contains(x, y)) return item;
  return std::nullopt;
}

std::optional<KeyAction> toolbar_key_action(char32_t key) {
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  switch (key) {
    case 'w':
      return KeyAction{kToggleDelayMenu};
    case 'f':
      return KeyAction{kToggleFpsMenu};
    case ' ':
      return KeyAction{kStartStop};
    case 'p':
      return KeyAction{kPauseResume};
    case 'i':
      return KeyAction{kToggleRecordInput};
    case 'z':
      return KeyAction{kUndo};
    case 'x':
      return KeyAction{kRedo};
    case 'n':
      return KeyAction{kRecordAgain};
    case 'v':
      return KeyAction{choose_tool(Tool::select)};
    case 'a':
      return KeyAction{choose_tool(Tool::arrow)};
    case 'r':
      return KeyAction{choose_tool(Tool::rectangle)};
    case 'h':
      return KeyAction{choose_tool(Tool::highlighter)};
    case 't':
      return KeyAction{choose_tool(Tool::text)};
    case 'b':
      return KeyAction{choose_tool(Tool::step)};
    case 'd':
      return KeyAction{choose_tool(Tool::pen)};
    default:
      return std::nullopt;
  }
}

}  // namespace vexil_ui::windows::recordings::area_recording
