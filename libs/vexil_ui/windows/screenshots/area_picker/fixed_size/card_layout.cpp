#include "vexil_ui/windows/screenshots/area_picker/fixed_size/card_layout.h"

#include <algorithm>

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

namespace {

constexpr float kHeader = 44;
constexpr float kPad = 14;
constexpr float kRowGap = 10;
constexpr float kLine = 28;
constexpr float kSizeRow = kLine + 6 + 18;
constexpr float kBody = kPad + kLine + kRowGap + kSizeRow + kRowGap + kLine + kPad;
constexpr float kFooter = 4 + 36 + kPad;
constexpr float kCardHeight = kHeader + kBody + kFooter;
constexpr float kFieldWidth = 72;
constexpr float kEntry = 28;

// Widths of text at 12 and 13 points: narrow for ASCII, wide for the rest.
float text_width(std::string_view text, float ascii) {
  float width = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;
    width += byte < 0x80 ? ascii : ascii * 1.7f;
  }
  return width;
}

const char* tag(Field field) {
  static constexpr const char* kTags[] = {"x", "y", "w", "h", "delay"};
  static_assert(std::size(kTags) == std::size_t(kDelay) + 1);
  return kTags[std::size_t(field)];
}

class Builder {
 public:
  explicit Builder(std::vector<CardItem>& items) : items_(items) {}
  CardItem& add(std::string id, CardPart part, Box rect, std::string text = {}, bool on = false,
                bool enabled = true) {
    items_.push_back(CardItem{std::move(id), part, rect, std::move(text), on, enabled, 0, 0});
    return items_.back();
  }
  // A numeric field with its two steppers when enabled.
  void field(const FixedSizeEditor& e, Field f, float x, float y, bool enabled) {
    const bool active = e.active == f;
    CardItem& item =
        add(std::string("fixed-num-") + tag(f), CardPart::Field, Box{x, y, kFieldWidth, kLine},
            active ? e.text : field_text(e, f), active, enabled);
    if (active) {
      item.anchor = e.anchor;
      item.caret = e.caret;
    }
    if (!enabled) return;
    const float sx = x + kFieldWidth - 8 - 14;
    add(std::string("fixed-step-") + tag(f) + "1", CardPart::Stepper, Box{sx, y + 3.5f, 14, 10},
        "up");
    add(std::string("fixed-step-") + tag(f) + "-1", CardPart::Stepper, Box{sx, y + 14.5f, 14, 10},
        "down");
  }

 private:
  std::vector<CardItem>& items_;
};

}  // namespace

std::vector<CardItem> card_items(const FixedSizeEditor& e,
                                 const std::vector<FixedSizePreset>& presets, const CardTexts& t,
                                 float w, float h) {
  std::vector<CardItem> items;
  Builder b(items);
  b.add("shot-fixed-editor-scrim", CardPart::Scrim, Box{0, 0, w, h});
  const Box card{std::max((w - kCardWidth) / 2, 0.f), std::max((h - kCardHeight) / 2, 0.f),
                 kCardWidth, kCardHeight};
  b.add("shot-fixed-editor", CardPart::Card, card);
  b.add("fixed-ed-title", CardPart::Header, Box{card.x, card.y, kCardWidth, kHeader}, t.title);
  b.add("fixed-ed-close", CardPart::Close,
        Box{card.x + kCardWidth - kPad - 28, card.y + (kHeader - 28) / 2, 28, 28});

  const float x0 = card.x + kPad;
  const float label_x = x0 + 18 + kRowGap;
  const float value_x = label_x + 52 + kRowGap;
  auto row = [&](const char* id, const std::string& label, bool on, float y) {
    b.add(std::string(id) + "-cb", CardPart::Check, Box{x0, y + (kLine - 18) / 2, 18, 18}, {}, on);
    b.add(std::string(id) + "-label", CardPart::Label, Box{label_x, y, 52, kLine}, label);
  };
  const auto pair = [&](Field first, Field second, const char* sep, float y, bool enabled) {
    b.field(e, first, value_x, y, enabled);
    b.add(std::string("fixed-sep-") + tag(first), CardPart::Note,
          Box{value_x + kFieldWidth + 6, y, 8, kLine}, sep);
    b.field(e, second, value_x + kFieldWidth + 6 + 8 + 6, y, enabled);
  };
  float y = card.y + kHeader + kPad;
  row("fixed-pos", t.position, e.use_position, y);
  pair(kX, kY, ",", y, e.use_position);
  y += kLine + kRowGap;
  row("fixed-size", t.size, e.use_size, y);
  pair(kWidth, kHeight, "\u00D7", y, e.use_size);
  const float lock_y = y + kLine + 6;
  b.add("fixed-aspect", CardPart::Check, Box{value_x + 4, lock_y, 18, 18}, {}, e.lock_aspect,
        e.use_size);
  b.add("fixed-aspect-label", CardPart::Note, Box{value_x + 4 + 18 + 8, lock_y, 160, 18}, t.lock);
  y += kSizeRow + kRowGap;
  row("fixed-delay", t.delay, e.use_delay, y);
  b.field(e, kDelay, value_x, y, e.use_delay);
  b.add("fixed-delay-unit", CardPart::Note, Box{value_x + kFieldWidth + 6, y, 90, kLine},
        t.secs + "  (0.0\u201360.0)");

  // Footer: the preset button on the left, Cancel and Apply on the right.
  const float fy = card.y + kHeader + kBody + 4;
  std::string current = t.presets;
  for (const FixedSizePreset& p : presets)
    if (e.preset_id && p.id == *e.preset_id) current = p.name;
  const Box button{x0, fy + 2, 10 + text_width(current, 7) + 4 + 12 + 10, 32};
  b.add("fixed-preset-btn", CardPart::PresetButton, button, current, e.presets_open);
  const float apply_w = 32 + text_width(t.apply, 7.5f);
  const float cancel_w = 32 + text_width(t.cancel, 7.5f);
  const float right = card.x + kCardWidth - kPad;
  b.add("fixed-cancel", CardPart::Cancel, Box{right - apply_w - 8 - cancel_w, fy, cancel_w, 36},
        t.cancel);
  b.add("fixed-apply", CardPart::Apply, Box{right - apply_w, fy, apply_w, 36}, t.apply);

  if (e.presets_open) {
    const float listed = float(presets.size()) * kEntry + (presets.empty() ? 0 : 1);
    const float height = std::min(8 + listed + 2 * kEntry, 240.f);
    const Box drop{button.x, button.y + 32 - 36 - height, 200, height};
    b.add("fixed-preset-drop", CardPart::Drop, drop);
    float ey = drop.y + 4;
    const float bottom = drop.y + drop.height - 4;
    auto entry = [&](std::string id, std::string text, bool current_one) {
      if (ey + kEntry > bottom + 0.5f) return;  // longer lists are cut, not scrolled
      b.add(std::move(id), CardPart::Entry, Box{drop.x + 4, ey, 192, kEntry}, std::move(text),
            current_one);
      ey += kEntry;
    };
    // The two actions stay at the bottom however many presets there are.
    const float actions_top = bottom - 2 * kEntry;
    for (size_t i = 0; i < presets.size() && ey + kEntry <= actions_top - (1 - 0.5f); ++i)
      entry("fixed-pre-" + std::to_string(i), presets[i].name,
            e.preset_id && presets[i].id == *e.preset_id);
    if (!presets.empty()) {
      b.add("fixed-pre-divider", CardPart::Divider, Box{drop.x + 4, actions_top - 1, 192, 1});
    }
    ey = actions_top;
    entry("fixed-pre-save", t.save_preset, false);
    entry("fixed-pre-manage", t.manage, false);
  }
  return items;
}

const CardItem* card_item_at(const std::vector<CardItem>& items, float px, float py) {
  // Later items lie above earlier ones; the drop-down's entries above everything.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->rect.holds(px, py)) return &*it;
  return nullptr;
}

std::optional<Field> field_of_id(std::string_view id) {
  for (std::string_view prefix : {"fixed-num-", "fixed-step-"}) {
    if (!id.starts_with(prefix)) continue;
    id.remove_prefix(prefix.size());
    if (id.starts_with("delay")) return kDelay;
    if (id.starts_with("x")) return kX;
    if (id.starts_with("y")) return kY;
    if (id.starts_with("w")) return kWidth;
    if (id.starts_with("h")) return kHeight;
  }
  return std::nullopt;
}

int step_of_id(std::string_view id) {
  if (!id.starts_with("fixed-step-")) return 0;
  return id.ends_with("-1") ? -1 : 1;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
