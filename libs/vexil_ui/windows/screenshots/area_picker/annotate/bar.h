// The annotate bar beside the selection without Qt: where it goes, its buttons in order with
// their x columns, identifiers and actions, and which button a point falls on.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/state.h"
#include "vexil_ui/windows/shared/picker_actions.h"
#include "vexil_ui/windows/shared/picker_tools.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

using picker_actions::PickerActionKind;

inline constexpr float kBarHeight = 44;
inline constexpr float kBarButton = 32;
// Along the bar a button takes 36 points and a separator 5; the tools start after continue in
// editor, the colour and a separator.
inline constexpr float kButtonSlot = 36;
inline constexpr float kSeparatorSlot = 5;
inline constexpr float kFirstTool = 85;

// A tool that opens a group of its own on the bar, after a separator.
constexpr bool starts_group(picker_tools::Tool tool) {
  using picker_tools::Tool;
  return tool == Tool::arrow || tool == Tool::highlighter || tool == Tool::text;
}
// Where the separator after the last tool stands: a folded bar's second row starts there.
constexpr float tools_end() {
  float x = kFirstTool;
  for (std::size_t i = 0; i < picker_tools::kTools.size(); ++i)
    x += (i > 0 && starts_group(picker_tools::kTools[i]) ? kSeparatorSlot : 0) + kButtonSlot;
  return x;
}
inline constexpr float kToolsEnd = tools_end();
// After the tools: record, undo and redo, close, copy and save in three groups, and the margin.
inline constexpr float kBarWidth =
    kToolsEnd + 3 * kSeparatorSlot + 5 * kButtonSlot + kBarButton + 8;
// Folded, the bar holds its tools in one row and record to save in a second below it.
inline constexpr float kFoldedBarWidth = kToolsEnd + 4;
inline constexpr float kFoldedBarHeight = 2 * kBarHeight;

// One element of the bar: a button (with its action) or a 1 × 20 separator.
struct BarButton {
  float x = 0;  // from the bar's left edge
  std::string id;
  PickerActionKind kind = PickerActionKind::kContinueInEditor;  // the picker action it sends
  PickerArg arg;                                                // its tool
  bool separator = false;
  float y = 0;  // the top of its row from the bar's top edge
};

// The bar's elements left to right: continue in editor, colour, the twelve tools in four groups,
// record, undo, redo, close, copy, save. Folded, record to save start a second row.
const std::vector<BarButton>& annotate_bar_buttons(bool folded = false);

// A room narrower than the bar in one row and its margins folds it.
bool bar_folded(const RectF& room);
// The bar's size, folded or in one row.
float annotate_bar_width(bool folded);
float annotate_bar_height(bool folded);
// Where the bar may go on the panel: its monitor's work area, else the whole view.
RectF bar_room(const PickerState& s, float view_width, float view_height);

// What the hover tip of a bar button says: the catalogue id of its name and the key that does the
// same (a tool's letter; Z, X, C and S for undo, redo, copy and save), if any.
struct BarTip {
  std::string_view label_id;
  char key = 0;  // 0: none
  bool operator==(const BarTip&) const = default;
};
std::optional<BarTip> annotate_bar_tip(const BarButton& button);

// The bar's top-left corner for a selection (points) on a viewport: below the selection, else
// above it, else inside near its bottom; centred on it and kept 8 points inside the viewport.
PointF place_annotate_bar(const RectF& selection, float view_width, float view_height);
// The same within `room` (view points), the bar folded when the room is narrower than it.
PointF place_annotate_bar(const RectF& selection, const RectF& room);

// The bar shows while annotation works on a settled selection.
bool annotate_bar_visible(const PickerState& s);

// Whether (x, y) lies on the bar placed at `origin`.
bool in_annotate_bar(PointF origin, PointF at, bool folded = false);
// Whether (x, y) lies on the bar or, while a row is open, on the 46 points the row takes next to
// it (above a bar below the selection, and above a bar with no room below it in the view; below
// it otherwise). The bar never moves for its row.
bool in_annotate_bar(const RectF& selection, std::optional<BarMenu> menu, PointF at,
                     float view_width, float view_height);
bool in_annotate_bar(const RectF& selection, std::optional<BarMenu> menu, PointF at,
                     const RectF& room);

// The row's eight colours, in order.
inline constexpr const char* kRowPalette[] = {"#FFFFFF", "#EF4444", "#F97316", "#EAB308",
                                              "#22C55E", "#06B6D4", "#3B82F6", "#A855F7"};
// "#RRGGBB" of the row's palette, ignoring case; nothing else ("EF4444", "#F00", a blank after).
bool is_palette_colour(std::string_view text);
// Six hex digits after an optional "#" (blanks around ignored) as 0xRRGGBB; 0xEF4444 for other
// text.
uint32_t parse_hex_rgb(std::string_view text);

// One element of the open row: a variant, a swatch, the custom swatch, a text size or bold.
struct RowItem {
  std::string id;
  RectF rect;                                                   // view points
  PickerActionKind kind = PickerActionKind::kContinueInEditor;  // the picker action it sends
  PickerArg arg;                                                // its variant
  uint32_t value = 0;
  std::string text;
  uint32_t rgb = 0;  // swatches: their colour
  bool selected = false;
  bool custom = false;   // the custom swatch
  bool plus = false;     // the custom swatch shows a plus (the colour is a palette one)
  bool divider = false;  // no action: the 1 × 20 line of the text row
};
struct AnnotateRow {
  RectF frame;  // view points, 40 high
  std::vector<RowItem> items;
};
// The row of the open popup (variants of Arrow, Rectangle, Ellipse, Mosaic; colours; text), laid
// out beside the bar at `bar` on the side in_annotate_bar counts; none while no row is open. Its
// offset from the bar's left edge follows the popup: the colour button's for colours, 367 for
// text, the tool's button for variants, kept within the bar.
std::optional<AnnotateRow> annotate_row(const PickerAnnotateState& a, const RectF& selection,
                                        PointF bar, float view_height = INFINITY,
                                        bool folded = false);
// The catalogue id of a row element's hover tip: a variant's name, "Custom color…" or "Bold";
// none for the swatches and sizes, which show what they are.
std::optional<std::string_view> annotate_row_tip(const RowItem& item);
// The row element under (x, y) that sends an action; none elsewhere.
std::optional<RowItem> annotate_row_hit(const AnnotateRow& row, PointF at);
// The button under (x, y) on the bar placed at `origin`; none on a separator or off the bar.
std::optional<BarButton> annotate_bar_hit(PointF origin, PointF at, bool folded = false);

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
