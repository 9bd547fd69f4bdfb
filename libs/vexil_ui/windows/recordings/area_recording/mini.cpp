#include "vexil_ui/windows/recordings/area_recording/mini.h"

#include <algorithm>

namespace vexil_ui::windows::recordings::area_recording {

namespace {

constexpr float kBarHeight = 36, kBarPad = 10, kGap = 8, kButtonHeight = 28;

}  // namespace

MiniLayout layout_mini(float width, float height, std::optional<uint8_t> percent, bool asking,
                       const std::function<float(const std::string&, int size)>& text_width,
                       const std::function<std::string(const std::string& id)>& label,
                       const std::function<std::string(uint8_t percent)>& percent_text) {
  MiniLayout l;
  l.restore.id = "region-mini-restore";
  l.restore.text = label("shot-region-play-restore");
  // Padding 10, icon 14, gap 6, text, padding 10.
  const float restore_w = 10 + 14 + 6 + text_width(l.restore.text, 12) + 10;
  std::vector<float> widths{restore_w};
  if (percent) {
    l.percent = MiniItem{"", {}, percent_text(*percent)};
    l.cancel = MiniItem{"region-mini-cancel", {}, label("common-cancel")};
    widths.push_back(text_width(l.percent->text, 11));
    widths.push_back(8 + text_width(l.cancel->text, 12) + 8);
  }
  if (asking) {
    l.question = MiniItem{"", {}, label("shot-region-mini-discard-ask")};
    l.close.text = label("common-discard");
    widths.push_back(text_width(l.question->text, 12));
    widths.push_back(10 + text_width(l.close.text, 12) + 10);
  } else {
    widths.push_back(kButtonHeight);  // close: 28 × 28
  }
  float content = 0;
  for (float w : widths) content += w;
  content += kGap * float(widths.size() - 1);
  const float bar_w = content + 2 * kBarPad;
  l.needed_width = std::max(float(kMiniWidth), bar_w + 8);
  l.bar = BarRect{(width - bar_w) / 2, (height - kBarHeight) / 2, bar_w, kBarHeight};

  float x = l.bar.x + kBarPad;
  const float button_y = l.bar.y + (kBarHeight - kButtonHeight) / 2;
  size_t i = 0;
  l.restore.rect = BarRect{x, button_y, widths[i], kButtonHeight};
  x += widths[i++] + kGap;
  if (percent) {
    l.percent->rect = BarRect{x, l.bar.y, widths[i], kBarHeight};
    x += widths[i++] + kGap;
    l.cancel->rect = BarRect{x, button_y, widths[i], kButtonHeight};
    x += widths[i++] + kGap;
  }
  if (asking) {
    l.question->rect = BarRect{x, l.bar.y, widths[i], kBarHeight};
    x += widths[i++] + kGap;
  }
  l.close.id = asking ? "region-mini-discard" : "region-mini-close";
  l.close.rect = BarRect{x, button_y, widths[i], kButtonHeight};
  return l;
}

std::string mini_hit(const MiniLayout& l, float x, float y) {
  if (l.restore.rect.contains(x, y)) return l.restore.id;
  if (l.cancel && l.cancel->rect.contains(x, y)) return l.cancel->id;
  if (l.close.rect.contains(x, y)) return l.close.id;
  return {};
}

}  // namespace vexil_ui::windows::recordings::area_recording
