#include "vexil_capture/ocr_bands.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace vexil_capture::ocr_bands {
namespace {

// The same line found by two bands: its edges may differ by a pixel where the bands' thresholds
// differ.
constexpr int SAME_LINE_SLACK = 2;

bool same_line(const Box& a, const Box& b) {
  return std::abs(a.left - b.left) <= SAME_LINE_SLACK &&
         std::abs(a.top - b.top) <= SAME_LINE_SLACK &&
         std::abs(a.right - b.right) <= SAME_LINE_SLACK &&
         std::abs(a.bottom - b.bottom) <= SAME_LINE_SLACK;
}

// A line that reaches the band's edge inside the page was cut there.
bool whole_in(const Band& band, const Box& box, int page_bottom) {
  return (band.top == 0 || box.top > band.top) &&
         (band.bottom == page_bottom || box.bottom < band.bottom);
}

struct Blocks {
  std::vector<int> parent;
  int find(int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

}  // namespace

std::vector<Band> plan(int height, unsigned count) {
  const int n = std::max(1, std::min(int(count), height / MIN_BAND_ROWS));
  std::vector<Band> bands;
  for (int k = 0; k < n; ++k) {
    const int own_top = int(int64_t{height} * k / n);
    const int own_bottom = int(int64_t{height} * (k + 1) / n);
    bands.push_back({std::max(0, own_top - OVERLAP), std::min(height, own_bottom + OVERLAP),
                     own_top, own_bottom});
  }
  return bands;
}

std::vector<Line> merge(const std::vector<Band>& bands,
                        const std::vector<std::vector<Line>>& found) {
  const int page_bottom = bands.empty() ? 0 : bands.back().bottom;
  // Blocks of all bands numbered one after the other.
  std::vector<int> first_block(bands.size() + 1, 0);
  for (std::size_t k = 0; k < bands.size(); ++k) {
    int most = -1;
    for (const Line& l : found[k]) most = std::max(most, l.block);
    first_block[k + 1] = first_block[k] + most + 1;
  }
  Blocks blocks;
  blocks.parent.resize(std::size_t(first_block.back()));
  std::iota(blocks.parent.begin(), blocks.parent.end(), 0);

  // A line two neighbouring bands both saw whole belongs to one block of the page.
  for (std::size_t k = 0; k + 1 < bands.size(); ++k) {
    for (const Line& upper : found[k]) {
      if (!whole_in(bands[k], upper.box, page_bottom)) continue;
      for (const Line& lower : found[k + 1]) {
        if (whole_in(bands[k + 1], lower.box, page_bottom) && same_line(upper.box, lower.box)) {
          blocks.join(first_block[k] + upper.block, first_block[k + 1] + lower.block);
        }
      }
    }
  }

  struct Kept {
    Line line;
    std::size_t band;
    std::size_t index;
  };
  std::vector<Kept> kept;
  for (std::size_t k = 0; k < bands.size(); ++k) {
    for (std::size_t i = 0; i < found[k].size(); ++i) {
      const Line& l = found[k][i];
      const int centre = (l.box.top + l.box.bottom) / 2;
      if (centre < bands[k].own_top || centre >= bands[k].own_bottom) continue;
      kept.push_back({{l.box, blocks.find(first_block[k] + l.block)}, k, i});
    }
  }
  // Blocks in the order they first appear, each block's lines band by band: a block's lines stay
  // top to bottom, as the whole page's layout gives them.
  std::vector<int> order(blocks.parent.size(), -1);
  int next = 0;
  for (const Kept& k : kept) {
    if (order[std::size_t(k.line.block)] < 0) order[std::size_t(k.line.block)] = next++;
  }
  for (Kept& k : kept) k.line.block = order[std::size_t(k.line.block)];
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    if (a.line.block != b.line.block) return a.line.block < b.line.block;
    return a.band != b.band ? a.band < b.band : a.index < b.index;
  });
  std::vector<Line> lines;
  lines.reserve(kept.size());
  for (const Kept& k : kept) lines.push_back(k.line);
  return lines;
}

}  // namespace vexil_capture::ocr_bands
