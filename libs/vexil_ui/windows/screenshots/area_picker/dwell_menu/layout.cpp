#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/layout.h"

#include <algorithm>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

namespace {

constexpr float kOffset = 16;  // from the anchor, right and below
constexpr float kGap = 12;     // from the anchor, placed left or above
constexpr float kFlyoutGap = 4;
constexpr float kMainHeight = 236;
constexpr float kOcrRowTop = kInset + 4 * kRowHeight;  // the fifth row
constexpr float kRowPad = 8;
constexpr float kIcon = 16;
constexpr float kPartGap = 8;
constexpr float kChipHeight = 20;

MenuItem surface(std::string id, Part part, const Box& rect) {
  MenuItem item;
  item.id = std::move(id);
  item.part = part;
  item.rect = rect;
  return item;
}

std::string text_of(std::string_view key) { return i18n::manager::lookup_message(key); }

// The width a pill's 11-point text takes: narrow for ASCII, wide for everything else.
float text_width(std::string_view text) {
  float width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    width += byte < 0x80 ? 7 : 11;
  }
  return width;
}

struct RowSpec {
  std::string id;
  std::string icon;
  std::string label;
  DwellAction action;
  char badge = 0;
};

char badge_for(DwellKind kind) {
  switch (kind) {
    case kCaptureDefault:
      return 'C';
    case kCaptureAnnotate:
      return 'A';
    case kTimedCapture:
      return 'D';
    case kApplyDefaultFixed:
      return 'F';
    case kScrollCapture:
      return 'S';
    case kRecognizeText:
      return 'T';
    case kTranslateConfigured:
      return 'L';
    case kScanQr:
      return 'Q';
    default:
      return 0;
  }
}

class Builder {
 public:
  explicit Builder(std::vector<MenuItem>& items) : items_(items) {}

  // A row at `top` of a panel whose content starts at `left` and is `width` wide; answers the
  // right edge left for chips (parts are laid from the right).
  size_t row(const RowSpec& spec, float left, float top, float width) {
    MenuItem row;
    row.id = spec.id;
    row.part = Part::Row;
    row.rect = Box{left, top, width, kRowHeight};
    row.icon = spec.icon;
    row.text = spec.label;
    row.action = spec.action;
    items_.push_back(row);
    const size_t index = items_.size() - 1;
    right_ = left + width - kRowPad;
    leftmost_ = right_ + kPartGap;
    if (spec.badge != 0) {
      MenuItem badge;
      badge.id = spec.id + "-key";
      badge.part = Part::Badge;
      badge.rect =
          Box{right_ - kBadgeSide, top + (kRowHeight - kBadgeSide) / 2, kBadgeSide, kBadgeSide};
      badge.text = std::string(1, spec.badge);
      items_.push_back(badge);
      right_ = badge.rect.x - kPartGap;
      leftmost_ = badge.rect.x;
    }
    return index;
  }

  // A part of `width` placed right to left before what the row holds already.
  MenuItem& part(std::string id, Part kind, float width, float top, DwellAction action) {
    MenuItem item;
    item.id = std::move(id);
    item.part = kind;
    item.rect = Box{right_ - width, top + (kRowHeight - kChipHeight) / 2, width, kChipHeight};
    item.action = action;
    right_ = item.rect.x - 4;
    leftmost_ = item.rect.x;
    items_.push_back(item);
    return items_.back();
  }

  MenuItem& pill(std::string id, std::string text, float top, DwellAction action) {
    const float width = 6 + text_width(text) + 2 + 10 + 6;
    MenuItem& item = part(std::move(id), Part::Pill, width, top, action);
    item.text = std::move(text);
    item.icon = "caret-down";
    return item;
  }

  // Ends a row: its label takes what the parts left.
  void finish(size_t row_index) {
    MenuItem& row = items_[row_index];
    const float left = row.rect.x + kRowPad + kIcon + kPartGap;
    const float right = leftmost_ - kPartGap;
    row.label_box = Box{left, row.rect.y, std::max(right - left, 0.f), kRowHeight};
  }

 private:
  std::vector<MenuItem>& items_;
  float right_ = 0;     // where the next part ends
  float leftmost_ = 0;  // the left edge of the row's parts
};

std::vector<RowSpec> page_rows(const MenuInput& in) {
  std::vector<RowSpec> rows;
  const auto back = [](std::string id, std::string_view title) {
    return RowSpec{std::move(id), "arrow-left", text_of(title), DwellAction::of(kMainPage)};
  };
  switch (in.menu.page) {
    case kPageTranslate: {
      rows.push_back(back("dwell-tr-back", "shot-dwell-translate-into"));
      static constexpr std::string_view kIds[] = {"zh-Hans", "en", "ja", "ko", "zh-Hant"};
      for (uint8_t code = 0; code < 5; ++code) {
        const auto lang = static_cast<TranslateLang>(code);
        rows.push_back(RowSpec{std::string(kIds[code]), "globe", text_of(translate_lang_key(lang)),
                               DwellAction::translate_into(lang)});
      }
      break;
    }
    case kPageDelay:
      rows.push_back(back("dwell-delay-back", "shot-dwell-delay-for"));
      for (uint32_t secs : {3u, 5u, 10u})
        rows.push_back(
            RowSpec{"dwell-delay-" + std::to_string(secs), "clock",
                    i18n::manager::lookup_message("shot-dwell-delay", {i18n::Arg("secs", secs)}),
                    DwellAction::set_delay(secs)});
      break;
    case kPageFixed:
      rows.push_back(back("dwell-fixed-back", "shot-dwell-fixed"));
      rows.push_back(RowSpec{"dwell-fixed-none", "corners-out", text_of("shot-fixed-none"),
                             DwellAction::of(kClearDefaultFixed)});
      for (size_t i = 0; i < in.preset_names.size(); ++i)
        rows.push_back(RowSpec{"dwell-fixed-" + std::to_string(i), "corners-out",
                               short_label(in.preset_names[i]), DwellAction::preset(uint16_t(i))});
      rows.push_back(RowSpec{"dwell-fixed-manage", "sliders-horizontal",
                             text_of("shot-fixed-manage"), DwellAction::of(kOpenFixedManager)});
      break;
    default:
      break;
  }
  return rows;
}

}  // namespace

float menu_height(DwellPage page, size_t preset_count) {
  switch (page) {
    case kPageTranslate:
      return 204;
    case kPageDelay:
      return 140;
    case kPageFixed:
      return float(preset_count + 3) * kRowHeight + 2 * kInset;
    default:
      return kMainHeight;
  }
}

namespace {

// Whether `box` comes within the edge margin of `keep`.
bool covers(const Box& keep, const Box& box) {
  return box.x < keep.x + keep.width + kEdgeMargin && keep.x < box.x + box.width + kEdgeMargin &&
         box.y < keep.y + keep.height + kEdgeMargin && keep.y < box.y + box.height + kEdgeMargin;
}

}  // namespace

namespace {

// A panel of height h placed on its own against the anchor, the window and the keep-clear box.
Box place_panel(const DwellMenu& menu, float h, float w, float v) {
  float left = menu.x + kOffset;
  if (left + kMenuWidth > w - kEdgeMargin) left = menu.x - kMenuWidth - kGap;
  left = std::max(left, kEdgeMargin);
  float top = menu.y + kOffset;
  if (top + h > v - kEdgeMargin) top = menu.y - h - kGap;
  top = std::max(top, kEdgeMargin);
  if (menu.keep_clear && covers(*menu.keep_clear, Box{left, top, kMenuWidth, h})) {
    const Box& bar = *menu.keep_clear;
    if (bar.y + bar.height + kEdgeMargin + h <= v - kEdgeMargin)
      top = bar.y + bar.height + kEdgeMargin;
    else if (bar.y - kEdgeMargin - h >= kEdgeMargin)
      top = bar.y - kEdgeMargin - h;
    else if (bar.x + bar.width + kEdgeMargin + kMenuWidth <= w - kEdgeMargin)
      left = bar.x + bar.width + kEdgeMargin;
    else
      left = std::max(bar.x - kEdgeMargin - kMenuWidth, kEdgeMargin);
  }
  return Box{left, top, kMenuWidth, h};
}

// The main page's row whose chip opens `page`.
int opener_row(DwellPage page) {
  switch (page) {
    case kPageDelay:
      return 1;
    case kPageFixed:
      return 2;
    default:
      return 6;  // translate
  }
}

}  // namespace

Placement place_menu(const DwellMenu& menu, size_t preset_count, float w, float v) {
  Box panel = place_panel(menu, kMainHeight, w, v);
  if (menu.page != kPageMain) {
    // A sub-page opens where the main page stood, over the row of the chip that opened it
    // (the main page's top kept, or its bottom for a page too short to reach that row; moved
    // up only as far as it must to fit): placed for its own height it would leave the pointer
    // beside it, and the next move or click there would close the menu.
    const float h = menu_height(menu.page, preset_count);
    const float opener_bottom =
        panel.y + 2 * kInset + float(opener_row(menu.page) + 1) * kRowHeight;
    panel.height = h;
    panel.y = std::max(panel.y, opener_bottom - h);
    panel.y = std::max(std::min(panel.y, v - kEdgeMargin - h), kEdgeMargin);
    if (menu.keep_clear && covers(*menu.keep_clear, panel)) panel = place_panel(menu, h, w, v);
  }
  const float left = panel.x, top = panel.y;
  float fly_left = left + kMenuWidth + kFlyoutGap;
  if (fly_left + kFlyoutWidth > w - kEdgeMargin) fly_left = left - kFlyoutGap - kFlyoutWidth;
  fly_left = std::max(fly_left, kEdgeMargin);
  float fly_top = top + kOcrRowTop;
  if (fly_top + kFlyoutHeight > v - kEdgeMargin)
    fly_top = std::max(v - kEdgeMargin - kFlyoutHeight, kEdgeMargin);
  else
    fly_top = std::max(fly_top, kEdgeMargin);
  if (menu.keep_clear &&
      covers(*menu.keep_clear, Box{fly_left, fly_top, kFlyoutWidth, kFlyoutHeight})) {
    const Box& bar = *menu.keep_clear;
    if (bar.y + bar.height + kEdgeMargin + kFlyoutHeight <= v - kEdgeMargin)
      fly_top = bar.y + bar.height + kEdgeMargin;
    else
      fly_top = std::max(bar.y - kEdgeMargin - kFlyoutHeight, kEdgeMargin);
  }
  return Placement{panel, Box{fly_left, fly_top, kFlyoutWidth, kFlyoutHeight}};
}

bool point_in_ocr_zone(const DwellMenu& menu, float px, float py, float w, float v) {
  if (menu.page != kPageMain) return false;
  const Placement at = place_menu(menu, 0, w, v);
  const float row_top = at.panel.y + kOcrRowTop;
  if (Box{at.panel.x, row_top, kMenuWidth, kRowHeight}.contains(px, py)) return true;
  if (at.flyout.contains(px, py)) return true;
  const float left = std::min(at.panel.x, at.flyout.x);
  const float right = std::max(at.panel.x + kMenuWidth, at.flyout.x + kFlyoutWidth);
  const float top = std::min(row_top, at.flyout.y);
  const float height = std::max(at.flyout.y + kRowHeight - row_top, kRowHeight);
  return Box{left, top, right - left, height}.contains(px, py);
}

bool point_in_dwell_menu(const DwellMenu& menu, size_t n, float px, float py, float w, float v) {
  if (place_menu(menu, n, w, v).panel.contains(px, py)) return true;
  if (menu.page != kPageMain || !menu.flyout) return false;
  return point_in_ocr_zone(menu, px, py, w, v);
}

std::string short_label(std::string_view text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++chars == 5) return std::string(text.substr(0, i)) + "\u2026";
  }
  return std::string(text);
}

std::vector<MenuItem> menu_items(const MenuInput& in) {
  std::vector<MenuItem> items;
  const Placement at = place_menu(in.menu, in.preset_names.size(), in.view_width, in.view_height);
  items.push_back(surface("shot-dwell-menu", Part::Panel, at.panel));
  Builder b(items);
  const float left = at.panel.x + kInset;
  const float width = kMenuWidth - 2 * kInset;
  auto row_top = [&](size_t i) { return at.panel.y + kInset + float(i) * kRowHeight; };

  if (in.menu.page != kPageMain) {
    const std::vector<RowSpec> rows = page_rows(in);
    for (size_t i = 0; i < rows.size(); ++i) b.finish(b.row(rows[i], left, row_top(i), width));
    return items;
  }

  const auto row = [&](size_t i, std::string id, std::string icon, std::string_view label,
                       DwellKind kind) {
    return b.row(RowSpec{std::move(id), std::move(icon), std::string(label), DwellAction::of(kind),
                         badge_for(kind)},
                 left, row_top(i), width);
  };
  // Send to overlay, with the annotate chip.
  size_t r = row(0, "dwell-now", "stack", text_of("shot-dwell-overlay"), kCaptureDefault);
  MenuItem& annotate =
      b.part("dwell-annotate", Part::Annotate, 24, row_top(0), DwellAction::of(kCaptureAnnotate));
  annotate.icon = "pencil-simple";
  annotate.tip = text_of("shot-dwell-annotate-tip");
  b.finish(r);
  // Delay, with the seconds.
  r = row(1, "dwell-delay", "clock",
          i18n::manager::lookup_message("shot-dwell-delay", {i18n::Arg("secs", in.delay_secs)}),
          kTimedCapture);
  b.pill("dwell-delay-secs", std::to_string(in.delay_secs) + "s", row_top(1),
         DwellAction::of(kDelayPage));
  b.finish(r);
  // Fixed size: the default preset's pill and the pencil that opens the editor.
  r = row(2, "dwell-fixed", "corners-out", text_of("shot-dwell-fixed"), kApplyDefaultFixed);
  b.pill("dwell-fixed-preset", in.fixed_label, row_top(2), DwellAction::of(kFixedPage));
  MenuItem& edit = b.part("dwell-fixed-edit", Part::Square, kChipHeight, row_top(2),
                          DwellAction::of(kOpenFixedEditor));
  edit.icon = "pencil-simple";
  edit.tip = text_of("shot-fixed-edit-tip");
  b.finish(r);
  // Scrolling capture, with its axis.
  r = row(3, "dwell-scroll", "arrow-down", text_of("shot-dwell-scroll"), kScrollCapture);
  MenuItem& axis = b.part("dwell-scroll-axis", Part::Square, kChipHeight, row_top(3),
                          DwellAction::of(kToggleScrollAxis));
  axis.chip_background = true;
  axis.icon = in.scroll_horizontal ? "arrows-out-line-horizontal" : "arrows-out-line-vertical";
  axis.tip =
      text_of(in.scroll_horizontal ? "shot-dwell-scroll-horizontal" : "shot-dwell-scroll-vertical");
  b.finish(r);
  // OCR: the chevron in place of chip and badge; it stays lit while its flyout is open.
  r = b.row(
      RowSpec{"dwell-ocr", "text-t", text_of("shot-dwell-ocr"), DwellAction::of(kRecognizeText)},
      left, row_top(4), width);
  b.part("dwell-ocr-chevron", Part::Chevron, kChipHeight, row_top(4), DwellAction{});
  b.finish(r);
  r = row(5, "dwell-qr", "scan", text_of("shot-dwell-qr"), kScanQr);
  b.finish(r);
  // Translate, in the page's seventh row: its pill names the target and opens the languages.
  r = row(6, "dwell-translate", "globe", text_of("shot-dwell-translate"), kTranslateConfigured);
  const std::string_view target = in.translate_follows_text
                                      ? std::string_view("shot-lang-auto-short")
                                      : translate_lang_short_key(in.translate_lang);
  b.pill("dwell-translate-lang", text_of(target), row_top(6), DwellAction::of(kTranslatePage));
  b.finish(r);

  if (in.menu.flyout) {
    items.push_back(surface("dwell-ocr-flyout", Part::Flyout, at.flyout));
    r = b.row(RowSpec{"dwell-ocr-text", "text-t", text_of("shot-dwell-ocr-text"),
                      DwellAction::of(kRecognizeText), 'T'},
              at.flyout.x + kInset, at.flyout.y + kInset, kFlyoutWidth - 2 * kInset);
    b.finish(r);
  }
  set_hover(items, in.pointer, in.menu.flyout);
  return items;
}

void set_hover(std::vector<MenuItem>& items, const std::optional<std::pair<float, float>>& pointer,
               bool flyout) {
  for (MenuItem& item : items) {
    switch (item.part) {
      case Part::Panel:
      case Part::Flyout:
      case Part::Badge:
        continue;
      default:
        item.hovered = pointer && item.rect.holds(pointer->first, pointer->second);
    }
    // The OCR row stays lit while its flyout is open.
    if (flyout && item.id == "dwell-ocr") item.hovered = true;
  }
}

const MenuItem* item_at(const std::vector<MenuItem>& items, float px, float py) {
  const MenuItem* found = nullptr;
  int rank = 0;
  for (const MenuItem& item : items) {
    if (!item.rect.holds(px, py)) continue;
    int r = 1;  // a panel swallows the press
    if (item.part == Part::Row) r = 2;
    if (item.part == Part::Pill || item.part == Part::Square || item.part == Part::Annotate) r = 3;
    if (r > rank) {
      rank = r;
      found = &item;
    }
  }
  return found;
}

Box menu_bounds(const std::vector<MenuItem>& items) {
  if (items.empty()) return {};
  float l = items[0].rect.x, t = items[0].rect.y;
  float r = l + items[0].rect.width, b = t + items[0].rect.height;
  for (const MenuItem& item : items) {
    l = std::min(l, item.rect.x);
    t = std::min(t, item.rect.y);
    r = std::max(r, item.rect.x + item.rect.width);
    b = std::max(b, item.rect.y + item.rect.height);
  }
  return Box{l, t, r - l, b - t};
}

std::optional<std::vector<Box>> changed_item_boxes(const std::vector<MenuItem>& before,
                                                   const std::vector<MenuItem>& next,
                                                   float panel_reach) {
  if (before.empty() || next.empty()) return std::nullopt;
  const std::size_t common = std::min(before.size(), next.size());
  std::vector<Box> changed;
  for (std::size_t i = 0; i < common; ++i) {
    const MenuItem& a = before[i];
    const MenuItem& b = next[i];
    if (a.id != b.id || a.part != b.part || !(a.rect == b.rect)) return std::nullopt;
    if (!(a == b)) changed.push_back(b.rect);
  }
  // What only one of them has: the items that came or went.
  const std::vector<MenuItem>& longer = before.size() > next.size() ? before : next;
  for (std::size_t i = common; i < longer.size(); ++i) {
    Box b = longer[i].rect;
    if (longer[i].part == Part::Panel || longer[i].part == Part::Flyout)
      b = Box{b.x - panel_reach, b.y - panel_reach, b.width + 2 * panel_reach,
              b.height + 2 * panel_reach};
    changed.push_back(b);
  }
  return changed;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
