// The page layout pass of a large page, split into horizontal bands that overlap and are laid out
// at the same time, and the bands' text lines merged back into the lines of the whole page: each
// line is taken from the one band whose middle part holds its centre (a line cut by a band's edge
// is always held whole by that band), and blocks that the cut between two bands split are joined
// again through the lines both bands saw whole in their overlap.
#pragma once

#include <vector>

namespace vexil_capture::ocr_bands {

// A rectangle of the page in pixels, right and bottom exclusive.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// A text line of the layout and the number of the block it belongs to.
struct Line {
  Box box;
  int block = 0;
};

// One band: the rows it lays out, and the rows in its middle whose lines it answers for.
struct Band {
  int top = 0, bottom = 0;
  int own_top = 0, own_bottom = 0;
};

// Each band reaches this far into its neighbours: lines up to twice as tall are held whole by the
// band that owns their centre, and the layout of a band sees some of the page around it.
inline constexpr int OVERLAP = 128;
// Bands own at least this many rows; a shorter page gets fewer bands. The layout finds columns
// and tells small labels from noise by what it sees around them: a band of a few lines can take
// two columns for one or drop a short word the whole page keeps.
inline constexpr int MIN_BAND_ROWS = 480;

// Up to `count` bands of about equal height over a page `height` rows high (one, the whole page,
// when it is too short to split).
std::vector<Band> plan(int height, unsigned count);

// The lines of the whole page from the lines each band found (in page pixels, blocks numbered
// within the band, in the band's reading order): lines in reading order, blocks numbered from 0 in
// the order they first appear, band by band.
std::vector<Line> merge(const std::vector<Band>& bands,
                        const std::vector<std::vector<Line>>& found);

}  // namespace vexil_capture::ocr_bands
