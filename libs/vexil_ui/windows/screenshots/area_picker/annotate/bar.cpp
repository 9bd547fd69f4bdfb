#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vexil_ui/windows/screenshots/area_picker/actions.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/annotation.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

namespace {

constexpr float kMargin = 8;

std::vector<BarButton> make_buttons() {
  std::vector<BarButton> out;
  auto button = [&](float x, std::string id, PickerActionKind kind, PickerArg arg = {}) {
    out.push_back(BarButton{x, std::move(id), kind, arg, false});
  };
  auto separator = [&](float x) { out.push_back(BarButton{x, {}, {}, {}, true}); };
  button(8, "picker-annotate-edit", PickerActionKind::kContinueInEditor);
  button(44, "picker-annotate-color", PickerActionKind::kTogglePalette);
  separator(80);
  // From the first tool on, each element takes its slot after the one before.
  float x = kFirstTool;
  auto next_button = [&](std::string id, PickerActionKind kind, PickerArg arg = {}) {
    button(x, std::move(id), kind, arg);
    x += kButtonSlot;
  };
  auto next_separator = [&] {
    separator(x);
    x += kSeparatorSlot;
  };
  for (std::size_t i = 0; i < picker_tools::kTools.size(); ++i) {
    const Tool tool = picker_tools::kTools[i];
    if (i > 0 && starts_group(tool)) next_separator();
    next_button("picker-tool-" + std::string(vexil_app::draw_tools::spec(tool).name),
                PickerActionKind::kChooseTool, tool);
  }
  next_separator();
  next_button("picker-annotate-record", PickerActionKind::kRecordArea);
  next_separator();
  next_button("picker-annotate-undo", PickerActionKind::kUndo);
  next_button("picker-annotate-redo", PickerActionKind::kRedo);
  next_separator();
  next_button("picker-annotate-close", PickerActionKind::kClose);
  next_button("picker-annotate-copy", PickerActionKind::kCopy);
  next_button("picker-annotate-save", PickerActionKind::kSave);
  return out;
}

// Record and what follows it move to a second row under the first, from its left edge.
std::vector<BarButton> fold(std::vector<BarButton> buttons) {
  constexpr float kSecondRow = kToolsEnd;  // the separator before record
  std::erase_if(buttons, [](const BarButton& b) { return b.separator && b.x == kSecondRow; });
  for (BarButton& b : buttons) {
    if (b.x < kSecondRow) continue;
    b.x -= kSecondRow - 3;
    b.y = kBarHeight;
  }
  return buttons;
}

constexpr float kRowHeight = 40;
constexpr float kRowGap = 6;
constexpr float kRowPad = 6;
constexpr float kItemGap = 4;
constexpr float kSwatch = 20;
constexpr float kSizeButton = 28;

// The row goes on the selection's side of the bar: above a bar below the selection. A bar above
// or inside the selection has it below, unless the view ends there (a selection reaching the
// bottom edge keeps its bar inside, 8 points from that edge), when it goes above too.
bool row_above(const RectF& selection, PointF bar, float view_height, bool folded) {
  return bar.y + 1 >= selection.y + selection.height ||
         bar.y + annotate_bar_height(folded) + kRowGap + kRowHeight > view_height;
}

// The variants of a tool's row with the one the style has marked.
std::vector<std::pair<PickerVariant, bool>> variants(const PickerAnnotateState& a, BarMenu menu) {
  using V = PickerVariant;
  const ToolStyle& st = a.style;
  switch (menu) {
    case BarMenu::arrow:
      return {{V::arrow, st.arrow_style != 0 && !st.curved},
              {V::curved_arrow, st.curved},
              {V::straight, st.arrow_style == 0 && !st.curved}};
    case BarMenu::rectangle: {
      const bool rounded = st.shape == 1;
      return {{V::rectangle, !rounded && !st.second_switch},
              {V::filled_rectangle, !rounded && st.second_switch},
              {V::rounded, rounded && !st.second_switch},
              {V::filled_rounded, rounded && st.second_switch}};
    }
    case BarMenu::ellipse: {
      const bool circle = st.shape == 0;
      return {{V::ellipse, !circle && !st.second_switch},
              {V::filled_ellipse, !circle && st.second_switch},
              {V::circle, circle && !st.second_switch},
              {V::filled_circle, circle && st.second_switch}};
    }
    default: {
      std::vector<std::pair<PickerVariant, bool>> out;
      for (const V v :
           {V::mosaic_classic, V::mosaic_dots, V::mosaic_stripes, V::mosaic_frost, V::mosaic_brick,
            V::mosaic_solid, V::mosaic_blur_smooth, V::mosaic_blur_secure})
        out.push_back({v, variant_mosaic_style(v) == st.mosaic_style});
      return out;
    }
  }
}

// Where the row starts from the bar's left edge, by the button that opened it.
float row_offset(BarMenu menu) {
  const auto under_tool = [](Tool tool) {
    for (const BarButton& b : annotate_bar_buttons())
      if (b.kind == PickerActionKind::kChooseTool && b.arg == PickerArg(tool)) return b.x;
    return 0.0f;
  };
  switch (menu) {
    case BarMenu::palette:
      return 44;
    case BarMenu::text_style:
      // The style row is wider than the text button: it starts a little left of it.
      return under_tool(Tool::text) - 57;
    case BarMenu::mosaic:
      return under_tool(Tool::mosaic);
    case BarMenu::arrow:
      return under_tool(Tool::arrow);
    case BarMenu::rectangle:
      return under_tool(Tool::rectangle);
    case BarMenu::ellipse:
      return under_tool(Tool::ellipse);
  }
  return 0;
}

void add_swatches(std::vector<RowItem>& items, const std::string& prefix, PickerActionKind kind,
                  const std::string& colour, bool custom_selected_by_dialog) {
  const bool member = is_palette_colour(colour);
  for (const char* hex : kRowPalette) {
    RowItem it;
    it.id = prefix + hex;
    it.kind = kind;
    it.text = hex;
    it.rgb = parse_hex_rgb(hex);
    it.selected = member && parse_hex_rgb(colour) == it.rgb;
    it.rect = {0, 0, kSwatch, kSwatch};
    items.push_back(std::move(it));
  }
  RowItem custom;
  custom.id = prefix + "custom";
  custom.kind = PickerActionKind::kOpenColorDialog;
  custom.custom = true;
  custom.plus = member;
  custom.rgb = parse_hex_rgb(colour);
  custom.selected = !member || custom_selected_by_dialog;
  custom.rect = {0, 0, kSwatch, kSwatch};
  items.push_back(std::move(custom));
}

}  // namespace

bool is_palette_colour(std::string_view text) {
  if (text.size() != 7) return false;
  for (const char* hex : kRowPalette) {
    bool same = true;
    for (std::size_t i = 0; i < 7 && same; ++i) {
      char c = text[i];
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      same = c == hex[i];
    }
    if (same) return true;
  }
  return false;
}

uint32_t parse_hex_rgb(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return 0xEF4444;
  uint32_t out = 0;
  for (char c : text) {
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = uint32_t(c - 'A' + 10);
    else
      return 0xEF4444;
    out = out << 4 | d;
  }
  return out;
}

std::optional<AnnotateRow> annotate_row(const PickerAnnotateState& a, const RectF& selection,
                                        PointF bar, float view_height, bool folded) {
  if (!a.menu) return std::nullopt;
  std::vector<RowItem> items;
  if (a.menu == BarMenu::palette) {
    add_swatches(items, "picker-hue-", PickerActionKind::kPickColor, a.style.color,
                 a.color_dialog != kDialogClosed);
  } else if (a.menu == BarMenu::text_style) {
    static constexpr uint16_t kSizes[] = {14, 24, 40};
    static constexpr const char* kLabels[] = {"S", "M", "L"};
    for (int i = 0; i < 3; ++i) {
      RowItem it;
      it.id = "picker-text-size-" + std::to_string(kSizes[i]);
      it.kind = PickerActionKind::kSetTextSize;
      it.value = kSizes[i];
      it.text = kLabels[i];
      it.selected = std::fabs(a.style.size - float(kSizes[i])) < 0.5f;
      it.rect = {0, 0, kSizeButton, kSizeButton};
      items.push_back(std::move(it));
    }
    RowItem bold;
    bold.id = "picker-text-bold";
    bold.kind = PickerActionKind::kToggleBold;
    bold.text = "B";
    bold.selected = a.style.second_switch;
    bold.rect = {0, 0, kSizeButton, kSizeButton};
    items.push_back(std::move(bold));
    RowItem divider;
    divider.divider = true;
    divider.rect = {0, 0, 1, 20};
    items.push_back(std::move(divider));
    add_swatches(items, "picker-text-hue-", PickerActionKind::kPickTextColor, a.style.color, false);
  } else {
    for (const auto& [variant, current] : variants(a, *a.menu)) {
      RowItem it;
      it.id = "picker-variant-" + std::to_string(uint8_t(variant));
      it.kind = PickerActionKind::kChooseVariant;
      it.arg = variant;
      it.selected = current;
      it.rgb = parse_hex_rgb(a.style.color);
      it.rect = {0, 0, kBarButton, kBarButton};
      items.push_back(std::move(it));
    }
  }
  float width = 2 * kRowPad - kItemGap;
  for (const RowItem& it : items) width += it.rect.width + kItemGap;
  const float offset =
      std::clamp(row_offset(*a.menu), 0.0f, std::max(annotate_bar_width(folded) - width, 0.0f));
  AnnotateRow row;
  row.frame = {bar.x + offset,
               row_above(selection, bar, view_height, folded)
                   ? bar.y - kRowGap - kRowHeight
                   : bar.y + annotate_bar_height(folded) + kRowGap,
               width, kRowHeight};
  float x = row.frame.x + kRowPad;
  for (RowItem& it : items) {
    it.rect.x = x;
    it.rect.y = row.frame.y + (kRowHeight - it.rect.height) / 2;
    x += it.rect.width + kItemGap;
  }
  row.items = std::move(items);
  return row;
}

std::optional<std::string_view> annotate_row_tip(const RowItem& item) {
  static constexpr std::string_view kVariantLabels[] = {
      "shot-mosaic-classic",     "shot-mosaic-dots",         "shot-mosaic-stripes",
      "shot-mosaic-frost",       "shot-mosaic-brick",        "shot-mosaic-solid",
      "shot-mosaic-blur-smooth", "shot-mosaic-blur-secure",  "shot-line-straight",
      "overlay-mode-arrow",      "shot-picker-arrow-curve",  "overlay-shape-rectangle",
      "shot-picker-rect-fill",   "overlay-shape-rounded",    "shot-picker-rect-round-fill",
      "shot-shape-ellipse",      "shot-picker-ellipse-fill", "overlay-shape-circle",
      "shot-picker-circle-fill", "shot-shape-polygon",       "shot-picker-polygon-fill"};
  if (item.divider) return std::nullopt;
  if (item.custom) return "shot-props-custom-color";
  if (item.id == "picker-text-bold") return "shot-props-text-bold";
  static_assert(std::size(kVariantLabels) == std::size_t(PickerVariant::filled_polygon) + 1);
  if (const auto* variant = std::get_if<PickerVariant>(&item.arg);
      variant && item.kind == PickerActionKind::kChooseVariant)
    return kVariantLabels[std::size_t(*variant)];
  return std::nullopt;
}

std::optional<RowItem> annotate_row_hit(const AnnotateRow& row, PointF at) {
  for (const RowItem& it : row.items) {
    if (it.divider) continue;
    if (at.x >= it.rect.x && at.x <= it.rect.x + it.rect.width && at.y >= it.rect.y &&
        at.y <= it.rect.y + it.rect.height)
      return it;
  }
  return std::nullopt;
}

bool in_annotate_bar(const RectF& selection, std::optional<BarMenu> menu, PointF at, float vw,
                     float vh) {
  return in_annotate_bar(selection, menu, at, RectF{0, 0, vw, vh});
}

bool in_annotate_bar(const RectF& selection, std::optional<BarMenu> menu, PointF at,
                     const RectF& room) {
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return false;
  const bool folded = bar_folded(room);
  const PointF bar = place_annotate_bar(selection, room);
  const float extra = menu ? kRowHeight + kRowGap : 0;
  const float top = row_above(selection, bar, room.y + room.height, folded) ? bar.y - extra : bar.y;
  return at.x >= bar.x && at.x <= bar.x + annotate_bar_width(folded) && at.y >= top &&
         at.y <= top + annotate_bar_height(folded) + extra;
}

const std::vector<BarButton>& annotate_bar_buttons(bool folded) {
  static const std::vector<BarButton> kButtons = make_buttons();
  static const std::vector<BarButton> kFolded = fold(kButtons);
  return folded ? kFolded : kButtons;
}

bool bar_folded(const RectF& room) { return room.width < kBarWidth + 2 * kMargin; }

float annotate_bar_width(bool folded) { return folded ? kFoldedBarWidth : kBarWidth; }

float annotate_bar_height(bool folded) { return folded ? kFoldedBarHeight : kBarHeight; }

RectF bar_room(const PickerState& s, float view_width, float view_height) {
  return s.room.value_or(RectF{0, 0, view_width, view_height});
}

PointF place_annotate_bar(const RectF& r, float vw, float vh) {
  return place_annotate_bar(r, RectF{0, 0, vw, vh});
}

PointF place_annotate_bar(const RectF& r, const RectF& room) {
  const bool folded = bar_folded(room);
  const float w = annotate_bar_width(folded), h = annotate_bar_height(folded);
  const float top = room.y + kMargin, bottom = room.y + room.height - kMargin;
  float y = r.y + r.height + kMargin;
  if (y + h > bottom) {
    const float above = r.y - h - kMargin;
    y = above >= top ? above : std::max(r.y + r.height - h - kMargin, r.y + kMargin);
  }
  float x = r.x + (r.width - w) / 2;
  x = std::clamp(x, room.x + kMargin,
                 std::max(room.x + room.width - w - kMargin, room.x + kMargin));
  y = std::clamp(y, top, std::max(bottom - h, top));
  return {x, y};
}

bool annotate_bar_visible(const PickerState& s) {
  return can_annotate(s) && s.settled && !s.dragging && !s.scroll_locked && !s.preset_manager &&
         !s.region_recording && !s.preset_selection && selection_rect(s).has_value();
}

bool in_annotate_bar(PointF origin, PointF at, bool folded) {
  return at.x >= origin.x && at.x <= origin.x + annotate_bar_width(folded) && at.y >= origin.y &&
         at.y <= origin.y + annotate_bar_height(folded);
}

std::optional<BarTip> annotate_bar_tip(const BarButton& button) {
  if (button.separator) return std::nullopt;
  if (button.kind == PickerActionKind::kChooseTool) {
    const auto* tool = std::get_if<Tool>(&button.arg);
    if (tool == nullptr) return std::nullopt;
    // The letter that picks the tool, as the keys know it.
    const vexil_app::draw_tools::ToolSpec& spec = vexil_app::draw_tools::spec(*tool);
    const char key = spec.letter != 0 ? char(spec.letter - 'a' + 'A') : char(0);
    return BarTip{spec.label_key, key};
  }
  switch (button.kind) {
    case PickerActionKind::kContinueInEditor:
      return BarTip{"shot-picker-annotate-edit", 0};
    case PickerActionKind::kTogglePalette:
      return BarTip{"shot-props-color", 0};
    case PickerActionKind::kUndo:
      return BarTip{"common-undo", 'Z'};
    case PickerActionKind::kRedo:
      return BarTip{"common-redo", 'X'};
    case PickerActionKind::kRecordArea:
      return BarTip{"shot-region-record", 0};
    case PickerActionKind::kClose:
      return BarTip{"common-close", 0};
    case PickerActionKind::kCopy:
      return BarTip{"common-copy", 'C'};
    case PickerActionKind::kSave:
      return BarTip{"shot-save", 'S'};
    default:
      return std::nullopt;
  }
}

std::optional<BarButton> annotate_bar_hit(PointF origin, PointF at, bool folded) {
  if (!in_annotate_bar(origin, at, folded)) return std::nullopt;
  const float x = at.x - origin.x;
  const float y = at.y - origin.y;
  const float top = (kBarHeight - kBarButton) / 2;
  for (const BarButton& b : annotate_bar_buttons(folded))
    if (!b.separator && x >= b.x && x <= b.x + kBarButton && y >= b.y + top &&
        y <= b.y + top + kBarButton)
      return b;
  return std::nullopt;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
