// The dwell menu as pure layout: where the panel and the OCR flyout sit against the anchor and
// the window edges, their rows, chips and key badges as items with ids and rectangles, and the
// hit tests the picker's pointer handlers use. The picker paints the items and routes a press
// to the action of the item under it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

inline constexpr float kMenuWidth = 268;
inline constexpr float kFlyoutWidth = 236;
inline constexpr float kFlyoutHeight = 172;
inline constexpr float kRowHeight = 32;
inline constexpr float kInset = 6;  // the panels' inner spacing
inline constexpr float kEdgeMargin = 8;
inline constexpr float kBadgeSide = 20;

// The open menu: its anchor in window points, page and flyout.
struct Box {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool contains(float px, float py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
  // Without the right and bottom edges: a point on the line between two rows is in one.
  bool holds(float px, float py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  friend bool operator==(const Box&, const Box&) = default;
};

struct DwellMenu {
  float x = 0;
  float y = 0;
  DwellPage page = kPageMain;
  bool flyout = false;
  // A box the panel and the flyout keep 8 points off (the picker's drawing bar), if any.
  std::optional<Box> keep_clear = std::nullopt;
  friend bool operator==(const DwellMenu&, const DwellMenu&) = default;
};

// The panel's height for its page: main 236, translate 204, delay 140, fixed size
// (presets + 3) × 32 + 12.
float menu_height(DwellPage page, size_t preset_count);

struct Placement {
  Box panel;
  Box flyout;
};
// The panel 16 right of and below the anchor, else 12 to its left or above; the flyout 4 beside
// the panel level with the OCR row; both kept 8 inside a W × V window. A panel that would cover
// the menu's keep-clear box goes 8 below it, else 8 above it, else beside it; a flyout that
// would, above or below it. A sub-page sits where the main page would, over the row of the chip
// that opens it, moved up only to fit.
Placement place_menu(const DwellMenu& menu, size_t preset_count, float view_width,
                     float view_height);

// Whether (px, py) lies on the panel, or on the open flyout or the bridge to it (edges count).
bool point_in_dwell_menu(const DwellMenu& menu, size_t preset_count, float px, float py,
                         float view_width, float view_height);
// Whether (px, py) lies on the OCR row, the flyout or the bridge between them; main page only.
bool point_in_ocr_zone(const DwellMenu& menu, float px, float py, float view_width,
                       float view_height);

// Texts of more than four characters become their first four and "…".
std::string short_label(std::string_view text);

// What the menu shows besides its page: the delay (shown_delay_secs), the scroll axis, the
// default preset's label and the presets' names.
struct MenuInput {
  DwellMenu menu;
  uint32_t delay_secs = 1;
  bool scroll_horizontal = false;
  std::string fixed_label;  // already shortened, or the "None" text
  std::vector<std::string> preset_names;
  TranslateLang translate_lang = TranslateLang::En;  // the target the Translate row uses
  // No target set: the text read decides it, and the row's pill says "Auto".
  bool translate_follows_text = false;
  float view_width = 0;
  float view_height = 0;
  // The pointer, for the hover backgrounds.
  std::optional<std::pair<float, float>> pointer;
  friend bool operator==(const MenuInput&, const MenuInput&) = default;
};

enum class Part : uint8_t {
  Panel,     // "shot-dwell-menu"
  Flyout,    // "dwell-ocr-flyout"
  Row,       // a row: icon, label, then its chip and badge items
  Pill,      // a chip with text and a caret
  Square,    // a 20 × 20 chip button holding an icon
  Annotate,  // the annotate chip
  Badge,     // the key letter
  Chevron,   // the OCR row's caret
};

struct MenuItem {
  std::string id;
  Part part = Part::Row;
  Box rect;
  Box label_box;       // rows: where the label goes, between the icon and the row's chips
  std::string icon;    // asset name of icons/phosphor/<name>.svg
  std::string text;    // a row's label, a pill's text, a badge's letter
  std::string tip;     // the hover tip of a chip
  DwellAction action;  // what a click runs (kNone: nothing)
  bool hovered = false;
  bool chip_background = false;  // squares: the scroll-axis chip has one, the edit button none
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The panel, the flyout (main page, open) and their parts in paint order; labels come from the
// message catalogue.
std::vector<MenuItem> menu_items(const MenuInput& input);
// Lights the rows and chips under `pointer`, and the OCR row while its flyout is open.
// `menu_items` ends with it; a view keeping the items of an unchanged input runs only this on a
// pointer move (the labels come from the catalogue, which costs more than the move's paint).
void set_hover(std::vector<MenuItem>& items, const std::optional<std::pair<float, float>>& pointer,
               bool flyout);
// The item a press at (px, py) belongs to: a chip before its row; none outside the menu.
const MenuItem* item_at(const std::vector<MenuItem>& items, float px, float py);
// The bounds of every item, for repainting what a change touched.
Box menu_bounds(const std::vector<MenuItem>& items);
// When `next` keeps every item of `before` in place (same ids, parts and rectangles), the
// rectangles of the items whose look changed (a hover moving between rows touches two); when one
// only adds items after the other's (the flyout opening or closing), those items' rectangles too,
// a panel's grown by `panel_reach` on every side (its shadow). None when the menu's shape changed
// otherwise and all of it has to be painted again.
std::optional<std::vector<Box>> changed_item_boxes(const std::vector<MenuItem>& before,
                                                   const std::vector<MenuItem>& next,
                                                   float panel_reach = 0);

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
