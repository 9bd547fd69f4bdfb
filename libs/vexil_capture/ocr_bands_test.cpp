// Splitting a page into overlapping bands and merging the bands' layout lines back, on lines
// given by the test.
#include "vexil_capture/ocr_bands.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexil_capture::ocr_bands {
namespace {

TEST(OcrBands, PlanCoversThePageWithOverlappingBandsOfEqualShare) {
  struct Case {
    int height;
    unsigned count;
    std::vector<Band> bands;
  };
  const Case cases[] = {
      {1112, 2, {{0, 556 + OVERLAP, 0, 556}, {556 - OVERLAP, 1112, 556, 1112}}},
      {1112, 1, {{0, 1112, 0, 1112}}},
      // Too short for two bands of MIN_BAND_ROWS: the whole page.
      {2 * MIN_BAND_ROWS - 1, 2, {{0, 2 * MIN_BAND_ROWS - 1, 0, 2 * MIN_BAND_ROWS - 1}}},
      {100, 0, {{0, 100, 0, 100}}},
      {3 * MIN_BAND_ROWS,
       3,
       {{0, MIN_BAND_ROWS + OVERLAP, 0, MIN_BAND_ROWS},
        {MIN_BAND_ROWS - OVERLAP, 2 * MIN_BAND_ROWS + OVERLAP, MIN_BAND_ROWS, 2 * MIN_BAND_ROWS},
        {2 * MIN_BAND_ROWS - OVERLAP, 3 * MIN_BAND_ROWS, 2 * MIN_BAND_ROWS, 3 * MIN_BAND_ROWS}}},
  };
  for (const Case& c : cases) {
    const std::vector<Band> got = plan(c.height, c.count);
    ASSERT_EQ(got.size(), c.bands.size()) << c.height << " rows, " << c.count;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].top, c.bands[k].top) << c.height << " band " << k;
      EXPECT_EQ(got[k].bottom, c.bands[k].bottom) << c.height << " band " << k;
      EXPECT_EQ(got[k].own_top, c.bands[k].own_top) << c.height << " band " << k;
      EXPECT_EQ(got[k].own_bottom, c.bands[k].own_bottom) << c.height << " band " << k;
    }
  }
}

TEST(OcrBands, MergeTakesEachLineOnceFromTheBandThatHoldsItWhole) {
  // Two bands over 1000 rows, cut at 500, each reaching 128 rows into the other.
  const std::vector<Band> bands = {{0, 628, 0, 500}, {372, 1000, 500, 1000}};
  // Page: a left column (block 0 of the page) of lines every 40 rows from 400 to 680, one of
  // them (480-500) ending right at the cut, one (500-520) starting at it; a right column (block
  // 1) of one line at 610, cut by the upper band's edge at 628.
  const std::vector<std::vector<Line>> found = {
      {
          {{10, 400, 300, 420}, 0},
          {{10, 440, 300, 460}, 0},
          {{10, 480, 300, 500}, 0},
          {{10, 520, 300, 540}, 0},
          {{10, 560, 300, 580}, 0},
          {{10, 600, 300, 620}, 0},
          {{400, 610, 700, 628}, 1},  // cut at the band's edge; its centre is the lower band's
      },
      {
          {{10, 400, 300, 420}, 2},  // the lower band saw it whole too; the upper band owns it
          {{10, 440, 301, 460}, 2},  // a pixel off: the same line
          {{10, 480, 300, 500}, 2},
          {{10, 520, 300, 540}, 2},
          {{10, 560, 300, 580}, 2},
          {{10, 600, 300, 620}, 2},
          {{10, 640, 300, 660}, 2},
          {{10, 680, 300, 700}, 2},
          {{400, 610, 700, 630}, 0},  // whole here
      },
  };
  const std::vector<Line> merged = merge(bands, found);
  const std::vector<Line> expected = {
      // The left column is one block: the lines both bands saw whole join the bands' blocks.
      {{10, 400, 300, 420}, 0},
      {{10, 440, 300, 460}, 0},
      {{10, 480, 300, 500}, 0},
      {{10, 520, 300, 540}, 0},
      {{10, 560, 300, 580}, 0},
      {{10, 600, 300, 620}, 0},
      {{10, 640, 300, 660}, 0},
      {{10, 680, 300, 700}, 0},
      // The right column's line once, whole, from the lower band, in a block of its own.
      {{400, 610, 700, 630}, 1},
  };
  ASSERT_EQ(merged.size(), expected.size());
  for (std::size_t i = 0; i < merged.size(); ++i) {
    EXPECT_EQ(merged[i].box, expected[i].box) << "line " << i;
    EXPECT_EQ(merged[i].block, expected[i].block) << "line " << i;
  }
}

TEST(OcrBands, BlocksThatNoLineJoinsStayApart) {
  // Two paragraphs far apart, one in each band: nothing in the overlap joins them.
  const std::vector<Band> bands = {{0, 628, 0, 500}, {372, 1000, 500, 1000}};
  const std::vector<std::vector<Line>> found = {
      {{{10, 100, 300, 120}, 0}, {{10, 140, 300, 160}, 0}},
      {{{10, 800, 300, 820}, 0}, {{10, 840, 300, 860}, 0}},
  };
  const std::vector<Line> merged = merge(bands, found);
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].block, 0);
  EXPECT_EQ(merged[1].block, 0);
  EXPECT_EQ(merged[2].block, 1);
  EXPECT_EQ(merged[3].block, 1);
  EXPECT_EQ(merged[2].box, (Box{10, 800, 300, 820}));
}

}  // namespace
}  // namespace vexil_capture::ocr_bands
