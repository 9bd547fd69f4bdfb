#include "vexil_ui/windows/screenshots/area_picker/panel/loupe.h"

#include <algorithm>
#include <cmath>

#include "vexil_core/utf8.h"

namespace vexil_ui::windows::screenshots::area_picker::panel {

namespace {

bool still_usable(const Still& still) {
  return still.pixels && still.width >= 2 && still.height >= 2 &&
         still.pixels->size() >= uint64_t(still.width) * still.height * 4;
}

int64_t round_away(double v) { return std::isfinite(v) ? int64_t(std::round(v)) : 0; }

}  // namespace

PointF loupe_origin(float px, float py, float width, float height) {
  float left = px + 176 > width ? px - 168 : px + 20;
  float top = py + 214 > height ? py - 206 : py + 20;
  return {std::max(left, 4.0f), std::max(top, 4.0f)};
}

std::optional<LoupeSource> loupe_source(const PickerState& s, float px, float py, float width,
                                        float height) {
  if (!s.still || !still_usable(*s.still)) return std::nullopt;
  const float w = std::max(width, 1.0f), h = std::max(height, 1.0f);
  if (!(px >= 0 && py >= 0 && px < w && py < h)) return std::nullopt;
  const Still& still = *s.still;
  const double sx = std::max(still.width / double(w), 1.0);
  const double sy = std::max(still.height / double(h), 1.0);
  const double side =
      std::min({std::max(std::max(sx, sy) * 24, 1.0), double(still.width), double(still.height)});
  LoupeSource source;
  source.side = side;
  source.left = std::clamp(px * sx - side / 2, 0.0, still.width - side);
  source.top = std::clamp(py * sy - side / 2, 0.0, still.height - side);
  return source;
}

std::vector<uint8_t> loupe_samples(const Still& still, const LoupeSource& source) {
  std::vector<uint8_t> out(size_t(kLoupeSide) * kLoupeSide * 4);
  if (!still_usable(still)) return out;
  int64_t columns[kLoupeSide];
  for (int i = 0; i < kLoupeSide; ++i)
    columns[i] =
        std::clamp<int64_t>(int64_t(std::floor(source.left + source.side * (i + 0.5) / kLoupeSide)),
                            0, int64_t(still.width) - 1);
  const uint8_t* src = still.pixels->data();
  uint8_t* dst = out.data();
  for (int j = 0; j < kLoupeSide; ++j) {
    const int64_t row =
        std::clamp<int64_t>(int64_t(std::floor(source.top + source.side * (j + 0.5) / kLoupeSide)),
                            0, int64_t(still.height) - 1);
    const uint8_t* line = src + size_t(row) * still.width * 4;
    for (int i = 0; i < kLoupeSide; ++i, dst += 4) std::copy_n(line + columns[i] * 4, 4, dst);
  }
  return out;
}

std::pair<int64_t, int64_t> global_point(const PickerState& s, float px, float py, float width,
                                         float height) {
  const PointF size = display_size(s, width, height);
  return {round_away(size.x * px / std::max(width, 1.0f) + s.origin_x),
          round_away(size.y * py / std::max(height, 1.0f) + s.origin_y)};
}

std::optional<PointF> loupe_point(const PickerState& s) {
  if (s.dragging && s.cursor) return s.cursor;
  return s.pointer;
}

namespace {

// East Asian wide and full-width ranges: a monospaced face draws them two cells wide.
bool wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A row of `width` centred on `centre`, kept 4 points inside [0, panel].
RectF centred_row(float centre, float top, float width, float height, float panel) {
  const float room = std::max(panel - 8, 0.0f);
  width = std::min(width, room);
  const float left = std::max(std::min(centre - width / 2, panel - 4 - width), 4.0f);
  return {left, top, width, height};
}

RectF united(const RectF& a, const RectF& b) {
  const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
          std::max(a.y + a.height, b.y + b.height) - y};
}

}  // namespace

float mono_text_width(std::string_view utf8, float pixels) {
  float em = 0;
  for (const auto& scalar : vexil_core::utf8::decode(utf8)) em += wide(scalar.cp) ? 1.0f : 0.62f;
  return std::ceil(em * pixels);
}

float colour_row_width(std::string_view value, std::string_view hint) {
  return 6 + 10 + 6 + mono_text_width(value, kLoupeTextPixels) + 6 +
         mono_text_width(hint, kLoupeTextPixels) + 6;
}

LoupeBoxes loupe_boxes(PointF origin, float position_text_width, float colour_width, float width) {
  LoupeBoxes boxes;
  boxes.lens = {origin.x + (kLoupeWidth - kLoupeSide) / 2.0f, origin.y, float(kLoupeSide),
                float(kLoupeSide)};
  const float centre = boxes.lens.x + kLoupeSide / 2.0f;
  const float position_top = boxes.lens.y + kLoupeSide + 4;
  boxes.position =
      centred_row(centre, position_top, position_text_width + 12, kPositionRowHeight, width);
  boxes.colour = centred_row(centre, position_top + kPositionRowHeight + 4, colour_width,
                             kColourRowHeight, width);
  boxes.bounds = united(
      united(RectF{origin.x, origin.y, float(kLoupeWidth), float(kLoupeHeight)}, boxes.position),
      boxes.colour);
  return boxes;
}

PointF chip_origin(const RectF& sel, float width, float height) {
  const float left = std::min(std::max(sel.x + sel.width - 132, 4.0f), std::max(width - 132, 4.0f));
  float top = sel.y - 30;
  if (top < 4) {
    top = sel.y + sel.height + 6;
    if (top + kChipHeight > height - 4)
      top = std::min(std::max(sel.y - 30, 4.0f), std::max(height - 28, 4.0f));
  }
  return {left, top};
}

bool copied_recently(const std::optional<std::chrono::steady_clock::time_point>& copied_at,
                     std::chrono::steady_clock::time_point now) {
  if (!copied_at) return false;
  return now < *copied_at || now - *copied_at < kCopiedShown;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::panel
