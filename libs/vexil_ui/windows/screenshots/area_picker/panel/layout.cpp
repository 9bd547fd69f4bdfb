#include "vexil_ui/windows/screenshots/area_picker/panel/layout.h"

#include <algorithm>
#include <cmath>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"
#include "vexil_ui/windows/screenshots/area_picker/panel/hints.h"

namespace vexil_ui::windows::screenshots::area_picker::panel {

using recordings::area_recording::RegionPhase;

namespace {

Item fill(ItemId id, RectF rect, Rgba colour, int z) {
  Item item;
  item.id = id;
  item.rect = rect;
  item.kind = ItemKind::Fill;
  item.fill = colour;
  item.z = z;
  return item;
}

void add_loupe(std::vector<Item>& items, const PickerState& s, float W, float H,
               std::chrono::steady_clock::time_point now) {
  const auto at = loupe_point(s);
  if (!at || annotation_mode(s) || s.annotate.tool || s.scroll_locked) return;
  // Another panel's selection shows the loupe here only at its moving corner.
  if (s.span_mirror && !s.dragging && !s.edge_dragging) return;
  const auto source = loupe_source(s, at->x, at->y, W, H);
  const auto colour = sample_still_color(s, W, H, at->x, at->y);
  if (!source || !colour) return;
  Item loupe;
  loupe.id = ItemId::Loupe;
  loupe.kind = ItemKind::Loupe;
  loupe.z = 6;
  loupe.source = *source;
  const auto [gx, gy] = global_point(s, at->x, at->y, W, H);
  loupe.text = std::to_string(gx) + ", " + std::to_string(gy);
  loupe.swatch = Rgba{colour->r, colour->g, colour->b, 255};
  loupe.value = format_color_text(*colour, s.color_format);
  loupe.copied = copied_recently(s.color_copied_at, now);
  loupe.hint = i18n::manager::lookup_message(loupe.copied ? "shot-picker-color-copied"
                                                          : "shot-picker-color-hint");
  const LoupeBoxes boxes =
      loupe_boxes(loupe_origin(at->x, at->y, W, H), mono_text_width(loupe.text, kLoupeTextPixels),
                  colour_row_width(loupe.value, loupe.hint), W);
  loupe.rect = boxes.bounds;
  loupe.lens = boxes.lens;
  loupe.position_row = boxes.position;
  loupe.colour_row = boxes.colour;
  loupe.fill = kSurface;
  loupe.border = kText;
  items.push_back(loupe);
}

void add_chip(std::vector<Item>& items, const PickerState& s, const RectF& selection, float W,
              float H, std::chrono::steady_clock::time_point now) {
  if (!annotation_mode(s) || s.annotate.text_edit || !s.pointer) return;
  const auto colour = sample_still_color(s, W, H, s.pointer->x, s.pointer->y);
  if (!colour) return;
  Item chip;
  chip.id = ItemId::ColourChip;
  chip.kind = ItemKind::Chip;
  chip.z = 6;
  chip.swatch = Rgba{colour->r, colour->g, colour->b, 255};
  chip.value = format_color_text(*colour, ColorFormat::kHex);
  chip.copied = copied_recently(s.color_copied_at, now);
  const std::string copied = i18n::manager::lookup_message("shot-picker-color-copied");
  chip.hint = chip.copied ? copied : std::string("Tab");
  // The key cap keeps one width whichever text it shows.
  const float cap = 8 + std::max(mono_text_width(copied, kLoupeTextPixels),
                                 mono_text_width("Tab", kLoupeTextPixels));
  const float value = mono_text_width(chip.value, kChipTextPixels);
  const float width = std::max(kChipWidth, 6 + kChipSwatch + 6 + value + 6 + cap + 6);
  const PointF at = chip_origin(selection, W, H);
  chip.rect = {at.x, at.y, width, kChipHeight};
  chip.key_cap = {at.x + width - 6 - cap, at.y + (kChipHeight - 16) / 2, cap, 16};
  chip.fill = kSurface;
  chip.border = kBorder;
  chip.border_width = 1;
  items.push_back(chip);
}

}  // namespace

bool annotation_mode(const PickerState& s) {
  return s.annotation_on && s.mode == state::ShotPickerMode::Area && !s.fixed &&
         !s.preset_manager && s.anchor && s.cursor;
}

std::string size_label(float width, float height) {
  auto whole = [](float v) { return std::to_string(int64_t(std::round(double(v)))); };
  return whole(width) + "\xC3\x97" + whole(height);
}

RectF edge_bar(Edge edge, const RectF& r, float t) {
  const float w = std::max(r.width, 1.0f), h = std::max(r.height, 1.0f);
  switch (edge) {
    case kLeft:
      return {r.x - t / 2, r.y, t, h};
    case kRight:
      return {r.x + r.width - t / 2, r.y, t, h};
    case kTop:
      return {r.x, r.y - t / 2, w, t};
    default:
      return {r.x, r.y + r.height - t / 2, w, t};
  }
}

namespace {

// The hint pill at the top left (the append banner centred at the top), but during a drag.
void add_hint(std::vector<Item>& items, const PickerState& s, float W,
              std::optional<dwell_menu::TranslateLang> chosen) {
  // Once a drag has begun on any display, no panel tells how to start one.
  if (s.dragging || s.drag_elsewhere) return;
  // Without a target set, the text read decides it: the hint names none.
  Item hint;
  hint.text = hint_text(s, chosen);
  if (hint.text.empty()) return;
  hint.id = ItemId::ModeHint;
  hint.kind = ItemKind::Label;
  const float width = mono_text_width(hint.text, 11) + 28;
  const bool banner = s.mode == state::ShotPickerMode::Append;
  hint.rect = {banner ? (W - width) / 2 : 24, banner ? 20.0f : 24.0f, width, kLabelHeight + 8};
  hint.fill = kSurface;
  hint.border = kText;
  hint.z = 5;
  items.push_back(hint);
}

}  // namespace

std::vector<Item> layout(const PickerState& s, float W, float H,
                         std::chrono::steady_clock::time_point now,
                         std::optional<vexil_app::settings::TranslateLang> translate_target) {
  std::vector<Item> items;
  if (s.closing) return items;
  // The window around a recording in playback shows no part of the display's still.
  const bool has_still = s.still && s.still->pixels && !s.region_window.saved_origin;
  if (has_still) {
    Item backdrop;
    backdrop.id = ItemId::Backdrop;
    backdrop.kind = ItemKind::Still;
    backdrop.rect = {0, 0, W, H};
    items.push_back(backdrop);
  }
  const auto sel = selection_rect(s);
  if (!sel) {
    items.push_back(fill(ItemId::Dim, {0, 0, W, H},
                         Rgba{0, 0, 0, has_still ? kPlainDimAlpha : kNoStillAlpha}, 1));
    add_hint(items, s, W, translate_target);
    add_loupe(items, s, W, H, now);
    return items;
  }
  const float x = sel->x, y = sel->y, w = sel->width, h = sel->height;
  const bool live_recording = s.region_recording && s.region_phase != RegionPhase::Playback;
  const Rgba mask{0, 0, 0, live_recording ? kRecordingMaskAlpha : kMaskAlpha};
  items.push_back(fill(ItemId::MaskTop, {0, 0, W, std::max(y, 0.0f)}, mask, 1));
  items.push_back(fill(ItemId::MaskLeft, {0, y, std::max(x, 0.0f), std::max(h, 1.0f)}, mask, 1));
  items.push_back(
      fill(ItemId::MaskRight, {x + w, y, std::max(W - x - w, 0.0f), std::max(h, 1.0f)}, mask, 1));
  items.push_back(fill(ItemId::MaskBottom, {0, y + h, W, std::max(H - y - h, 0.0f)}, mask, 1));

  Item frame;
  frame.id = ItemId::Frame;
  frame.kind = ItemKind::Frame;
  frame.rect = {x, y, std::max(w, 1.0f), std::max(h, 1.0f)};
  frame.fill = kSelectionTint;
  frame.border = kAccent;
  if (s.region_recording) {
    // Blue before recording and in playback, red while recording, amber while paused.
    frame.fill = Rgba{0, 0, 0, 0};
    frame.border = s.region_phase == RegionPhase::Recording ? Rgba{0xEF, 0x44, 0x44, 255}
                   : s.region_phase == RegionPhase::Paused  ? Rgba{0xF5, 0x9E, 0x0B, 255}
                                                            : Rgba{0x3B, 0x82, 0xF6, 255};
  }
  frame.border_width = 2;
  frame.z = 2;
  items.push_back(frame);

  std::optional<Edge> hover;
  if (s.edge_dragging)
    hover = s.edge;
  else if (!s.dragging && !s.scroll_locked && s.pointer)
    hover = edge_at(s.pointer->x, s.pointer->y, x, y, w, h);
  if (hover && hover != s.edge)
    items.push_back(fill(ItemId::HoverBar, edge_bar(*hover, *sel, 3), kHoverBar, 3));
  if (s.edge) items.push_back(fill(ItemId::EdgeBar, edge_bar(*s.edge, *sel, 4), kAccent, 4));

  Item label;
  label.id = ItemId::SizeLabel;
  label.kind = ItemKind::Label;
  label.text = size_label(w, h);
  // Seven points per character ("×" counts one) and 8 + 8 padding.
  const float chars = float(label.text.size() - 1);
  label.rect = {x, std::max(y - 26, 4.0f), chars * kLabelCharWidth + 16, kLabelHeight};
  label.fill = kSurface;
  label.border = kText;
  label.z = 5;
  if (!s.region_recording) {
    add_hint(items, s, W, translate_target);
    // A selection over several displays has one label, on the display of its top-left corner.
    const bool corner_here = x >= 0 && x < W && y >= 0 && y < H;
    if (corner_here || (!s.span_mirror && !s.span_shared)) items.push_back(label);
    if (!s.span_mirror) add_chip(items, s, *sel, W, H, now);
    add_loupe(items, s, W, H, now);
  }
  if (s.scroll_locked) {
    // The scrolling capture has the area: a line at the top says so.
    Item hint;
    hint.id = ItemId::ScrollHint;
    hint.kind = ItemKind::Label;
    hint.text = i18n::manager::lookup_message("shot-picker-scroll-locked");
    const float width = mono_text_width(hint.text, 11) + 24;
    hint.rect = {(W - width) / 2, 16, width, kLabelHeight + 8};
    hint.fill = kSurface;
    hint.border = kText;
    hint.z = 5;
    items.push_back(hint);
  }
  return items;
}

namespace {

// What of `a` lies outside `b`, as up to four rectangles.
void subtract(const RectF& a, const RectF& b, std::vector<RectF>& out) {
  if (a.width <= 0 || a.height <= 0) return;
  const float ax2 = a.x + a.width, ay2 = a.y + a.height;
  const float bx1 = std::max(a.x, b.x), by1 = std::max(a.y, b.y);
  const float bx2 = std::min(ax2, b.x + b.width), by2 = std::min(ay2, b.y + b.height);
  if (bx1 >= bx2 || by1 >= by2) {
    out.push_back(a);
    return;
  }
  if (by1 > a.y) out.push_back({a.x, a.y, a.width, by1 - a.y});
  if (by2 < ay2) out.push_back({a.x, by2, a.width, ay2 - by2});
  if (bx1 > a.x) out.push_back({a.x, by1, bx1 - a.x, by2 - by1});
  if (bx2 < ax2) out.push_back({bx2, by1, ax2 - bx2, by2 - by1});
}

// The four strips a border of `width` paints along the inside of `r`, with a margin.
void border_strips(const RectF& r, float width, std::vector<RectF>& out) {
  const float m = width + 2;
  out.push_back({r.x - 2, r.y - 2, r.width + 4, m});
  out.push_back({r.x - 2, r.y + r.height - width, r.width + 4, m});
  out.push_back({r.x - 2, r.y - 2, m, r.height + 4});
  out.push_back({r.x + r.width - width, r.y - 2, m, r.height + 4});
}

RectF grown(RectF r) { return RectF{r.x - 3, r.y - 3, r.width + 6, r.height + 6}; }

}  // namespace

std::vector<RectF> changed_areas(const std::vector<Item>& before, const std::vector<Item>& after) {
  std::vector<RectF> areas;
  auto find = [](const std::vector<Item>& list, ItemId id) -> const Item* {
    for (const Item& item : list)
      if (item.id == id) return &item;
    return nullptr;
  };
  for (const Item& item : before) {
    const Item* now = find(after, item.id);
    if (now && *now == item) continue;
    if (now && now->fill == item.fill &&
        (item.kind == ItemKind::Fill || item.kind == ItemKind::Frame)) {
      // A flat fill that only moved changes where exactly one of the two covers.
      subtract(item.rect, now->rect, areas);
      subtract(now->rect, item.rect, areas);
      if (item.kind == ItemKind::Frame) {
        border_strips(item.rect, item.border_width, areas);
        border_strips(now->rect, now->border_width, areas);
      }
      continue;
    }
    areas.push_back(grown(item.rect));
    if (now) areas.push_back(grown(now->rect));
  }
  for (const Item& item : after)
    if (!find(before, item.id)) areas.push_back(grown(item.rect));
  return areas;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::panel
