#include "vexil_capture/ocr_agreement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "vexil_capture/ocr_layout.h"
#include "vexil_capture/text/text_raster.h"
#include "vexil_core/utf8.h"

namespace vexil_capture::ocr_agreement {
namespace {

// The grid a line's ink is compared on: this many rows, and columns in the ink's proportion.
constexpr int GRID_ROWS = 10;
constexpr int MAX_GRID_COLUMNS = 400;
// Ink below this (of 1) is paper: anti-aliasing and noise.
constexpr float INK = 0.2f;

// Ink of a picture in [0, 1] per pixel, rows from the top.
struct InkMap {
  std::vector<float> ink;
  int width = 0;
  int height = 0;
  float at(int x, int y) const { return ink[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

float luma(const uint8_t* bgra) { return 0.114f * bgra[0] + 0.587f * bgra[1] + 0.299f * bgra[2]; }

InkMap picture_ink(std::span<const uint8_t> bgra, uint32_t width, uint32_t height) {
  const std::array<uint8_t, 4> edge = ocr_layout::edge_colour(bgra, width, height);
  const float paper = luma(edge.data());
  InkMap map{std::vector<float>(std::size_t{width} * height), int(width), int(height)};
  for (std::size_t i = 0; i < map.ink.size(); ++i)
    map.ink[i] = std::min(1.0f, std::fabs(luma(&bgra[i * 4]) - paper) / 128.0f);
  return map;
}

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// The part of `r` that holds ink, or nothing when none does.
std::optional<Rect> inked(const InkMap& map, Rect r) {
  Rect out{r.right, r.bottom, r.left, r.top};
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      if (map.at(x, y) < INK) continue;
      out.left = std::min(out.left, x);
      out.top = std::min(out.top, y);
      out.right = std::max(out.right, x + 1);
      out.bottom = std::max(out.bottom, y + 1);
    }
  }
  if (out.right <= out.left || out.bottom <= out.top) return std::nullopt;
  return out;
}

// The mean ink of each cell of a rows × columns grid over `r`.
std::vector<float> grid(const InkMap& map, Rect r, int rows, int columns) {
  std::vector<float> cells(std::size_t(rows) * std::size_t(columns), 0.0f);
  std::vector<int> counts(cells.size(), 0);
  for (int y = r.top; y < r.bottom; ++y) {
    const int row = std::min(rows - 1, (y - r.top) * rows / r.height());
    for (int x = r.left; x < r.right; ++x) {
      const std::size_t cell =
          std::size_t(row) * std::size_t(columns) +
          std::size_t(std::min(columns - 1, (x - r.left) * columns / r.width()));
      cells[cell] += map.at(x, y);
      ++counts[cell];
    }
  }
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (counts[i] > 0) cells[i] /= float(counts[i]);
  return cells;
}

// Pearson correlation of two grids of one size; 0 when either is flat.
double correlation(const std::vector<float>& a, const std::vector<float>& b) {
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= double(a.size());
  mb /= double(b.size());
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The ink of `text` drawn black at `size` pixels.
std::optional<InkMap> drawn_ink(std::string_view text, float size) {
  const std::optional<text::TextBitmap> bitmap =
      text::rasterize_text_font(text, 0xFF000000u, false, std::nullopt, size);
  if (!bitmap) return std::nullopt;
  InkMap map{std::vector<float>(std::size_t{bitmap->width} * bitmap->height), int(bitmap->width),
             int(bitmap->height)};
  for (std::size_t i = 0; i < map.ink.size(); ++i) map.ink[i] = bitmap->pixels[i * 4 + 3] / 255.0f;
  return map;
}

// How closely `text`, drawn, matches the ink in `box` of the picture: -1 to 1.
double line_match(const InkMap& picture, Rect box, std::string_view text) {
  const std::optional<Rect> seen = inked(picture, box);
  if (!seen || vexil_core::utf8::trim(text).empty()) return 0;
  const std::optional<InkMap> drawn = drawn_ink(text, float(seen->height()));
  if (!drawn) return 0;
  const std::optional<Rect> written = inked(*drawn, {0, 0, drawn->width, drawn->height});
  if (!written) return 0;
  const int columns =
      std::clamp(GRID_ROWS * seen->width() / std::max(1, seen->height()), 1, MAX_GRID_COLUMNS);
  return correlation(grid(picture, *seen, GRID_ROWS, columns),
                     grid(*drawn, *written, GRID_ROWS, columns));
}

}  // namespace

bool has_han(std::string_view text) {
  for (const char32_t c : vexil_core::utf8::code_points(text)) {
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F))
      return true;
  }
  return false;
}

double agreement(const OcrLayout& layout, std::span<const uint8_t> bgra, uint32_t width,
                 uint32_t height) {
  if (ocr_layout::too_small(bgra, width, height)) return 0;
  const InkMap picture = picture_ink(bgra, width, height);
  double total = 0;
  for (const float v : picture.ink) total += v;
  if (total <= 0) return 0;
  double explained = 0;
  for (const OcrLine& line : layout.lines) {
    const Rect box{std::clamp(int(std::floor(line.x)), 0, int(width)),
                   std::clamp(int(std::floor(line.y)), 0, int(height)),
                   std::clamp(int(std::ceil(line.x + line.width)), 0, int(width)),
                   std::clamp(int(std::ceil(line.y + line.height)), 0, int(height))};
    if (box.width() <= 0 || box.height() <= 0) continue;
    double ink = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) ink += picture.at(x, y);
    explained += std::max(0.0, line_match(picture, box, line.text)) * ink;
  }
  return std::min(1.0, explained / total);
}

}  // namespace vexil_capture::ocr_agreement
