// The stitcher on windows with parts that do not scroll: a status line at the bottom, the desktop
// under a selection that reaches past the window, a scroll bar at the side whose thumb moves.
#include "vexil_app/scrolling/fixed_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "vexil_app/scrolling/scrolling.h"
#include "vexil_app/testing/lines_page.h"
#include "vexil_app/testing/noise_page.h"

namespace vexil_app::scrolling {
namespace {

using Kind = PushOutcome::Kind;
using vexil_app::testing::columns_of;
using vexil_app::testing::noise_page;
using vexil_app::testing::rows_of;
using vexil_app::testing::stacked;

// `left` (lw wide) and `right` (rw wide) side by side, both `h` rows.
std::vector<uint8_t> beside(const std::vector<uint8_t>& left, uint32_t lw,
                            const std::vector<uint8_t>& right, uint32_t rw, uint32_t h) {
  std::vector<uint8_t> out(size_t{lw + rw} * h * 4);
  for (size_t y = 0; y < h; ++y) {
    std::memcpy(&out[y * (lw + rw) * 4], &left[y * lw * 4], size_t{lw} * 4);
    std::memcpy(&out[(y * (lw + rw) + lw) * 4], &right[y * rw * 4], size_t{rw} * 4);
  }
  return out;
}

std::vector<uint8_t> filled(uint32_t w, uint32_t h, uint8_t grey) {
  std::vector<uint8_t> out(size_t{w} * h * 4, grey);
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

// A scroll bar `h` rows tall: an arrow at each end, a trough, and a thumb that shows where the
// view of `view` rows lies on a page of `page` rows when its top is at `top`.
std::vector<uint8_t> scroll_bar(uint32_t w, uint32_t h, uint32_t top, uint32_t view,
                                uint32_t page) {
  std::vector<uint8_t> bar = filled(w, h, 200);
  auto paint = [&](uint32_t from, uint32_t to, uint8_t grey) {
    for (uint32_t y = from; y < to; ++y)
      for (uint32_t x = 0; x < w; ++x) std::memset(&bar[(size_t{y} * w + x) * 4], grey, 3);
  };
  paint(0, w, 90);      // the arrow at the top
  paint(h - w, h, 90);  // the arrow at the bottom
  const uint32_t trough = h - 2 * w;
  const uint32_t thumb = std::max<uint32_t>(trough * view / page, 12);
  const uint32_t at = w + (trough - thumb) * top / std::max<uint32_t>(page - view, 1);
  paint(at, at + thumb, 130);
  return bar;
}

struct Window {
  uint32_t page_width = 184, bar_width = 0;  // the scroll bar at the right, if any
  uint32_t header = 0, footer = 0;           // fixed bands at the top and the bottom
  uint32_t width() const { return page_width + bar_width; }
};

// Scrolls a window over a page in steps of `step` rows (the last one shorter) to the page's end
// and pushes every frame; the result must be the page once with the header above it and the
// footer below it, once each, cut to the columns that scroll.
TEST(StitcherFixedParts, BandsAndColumnsThatDoNotScrollAreSetAside) {
  struct Case {
    Window window;
    uint32_t step;
    const char* what;
    uint32_t page = 2400;
  };
  constexpr uint32_t kH = 600;
  const Case cases[] = {
      {{184, 0, 0, 24}, 150, "a status line at the bottom"},
      {{184, 0, 0, 80}, 150, "the desktop under a selection past the window's bottom"},
      {{184, 16, 0, 0}, 150, "a scroll bar at the right whose thumb moves"},
      {{184, 16, 0, 24}, 150, "a scroll bar and a status line"},
      {{184, 16, 60, 24}, 97, "a toolbar, a scroll bar and a status line, odd steps"},
      {{184, 16, 0, 24}, 40, "a scroll bar and a status line, short steps"},
      // A long page: the thumb is short and moves little, and below the toolbar rows tried at
      // the top only the scroll bar's arrow differs, in one short band.
      {{184, 16, 0, 24}, 200, "a scroll bar with a short thumb", 12000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Window& w = c.window;
    const uint32_t kPage = c.page;
    const uint32_t view = kH - w.header - w.footer;
    const std::vector<uint8_t> content = noise_page(w.page_width, kPage, 11);
    const std::vector<uint8_t> header = noise_page(w.width(), std::max(w.header, 1u), 12);
    const std::vector<uint8_t> footer = noise_page(w.width(), std::max(w.footer, 1u), 13);
    auto frame = [&](uint32_t top) {
      std::vector<uint8_t> middle = rows_of(content, w.page_width, top, view);
      if (w.bar_width > 0)
        middle = beside(middle, w.page_width, scroll_bar(w.bar_width, view, top, view, kPage),
                        w.bar_width, view);
      std::vector<uint8_t> f =
          w.header ? stacked(rows_of(header, w.width(), 0, w.header), middle) : middle;
      return w.footer ? stacked(f, rows_of(footer, w.width(), 0, w.footer)) : f;
    };
    auto s = Stitcher::start(frame(0), w.width(), kH, 32768, false);
    ASSERT_TRUE(s);
    uint32_t top = 0;
    while (top + view < kPage) {
      const uint32_t next = std::min(top + c.step, kPage - view);
      ASSERT_EQ(s->push(frame(next)), PushOutcome::appended(next - top)) << "at " << next;
      top = next;
    }
    EXPECT_EQ(s->push(frame(top)).kind, Kind::Identical);
    EXPECT_FALSE(s->lost());
    // The page's own columns are kept, the scroll bar's are not.
    EXPECT_EQ(s->columns(), (Columns{0, w.page_width}));
    ASSERT_EQ(s->width(), w.page_width);
    std::vector<uint8_t> expected = content;
    if (w.header)
      expected = stacked(columns_of(header, w.width(), w.header, 0, w.page_width), expected);
    if (w.footer)
      expected = stacked(expected, columns_of(footer, w.width(), w.footer, 0, w.page_width));
    EXPECT_EQ(s->total_height(), w.header + kPage + w.footer);
    EXPECT_TRUE(s->result_rows() == expected);
  }
}

// The columns that scroll, found on two frames: the page between a side panel and a scroll bar.
TEST(StitcherFixedParts, ScrollingColumnsLeaveOutPanelsAndScrollBars) {
  constexpr uint32_t kH = 400, kPanel = 40, kPage = 300, kBar = 14;
  const std::vector<uint8_t> content = noise_page(kPage, 1200, 5);
  const std::vector<uint8_t> panel = noise_page(kPanel, kH, 6);
  auto frame = [&](uint32_t top) {
    auto middle = beside(panel, kPanel, rows_of(content, kPage, top, kH), kPage, kH);
    return beside(middle, kPanel + kPage, scroll_bar(kBar, kH, top, kH, 1200), kBar, kH);
  };
  const uint32_t width = kPanel + kPage + kBar;
  EXPECT_EQ(scrolling_columns(frame(0), frame(100), width, kH, {0, width}, 0, 0),
            (Columns{kPanel, kPanel + kPage}));
  // Frames that did not move, or moved the other way, give no page.
  EXPECT_FALSE(scrolling_columns(frame(100), frame(0), width, kH, {0, width}, 0, 0));
}

// A side list with a blank rest below and beside its names, and a sash, left of a page of text on
// white: the plain columns beside the page do not move either, and only the page's own white
// (its margin at the right) goes with it.
TEST(StitcherFixedParts, PlainColumnsBesideThePageStayOutUnlessOnItsGround) {
  constexpr uint32_t kH = 400, kNames = 40, kRest = 30, kSash = 6, kPage = 200;
  const auto lines = vexil_app::testing::numbered_lines_page(120, kPage, 12, 10);
  const auto side =
      beside(beside(noise_page(kNames, kH, 6), kNames, filled(kRest, kH, 255), kRest, kH),
             kNames + kRest, filled(kSash, kH, 192), kSash, kH);
  constexpr uint32_t kSide = kNames + kRest + kSash;
  auto frame = [&](uint32_t top) {
    return beside(side, kSide, rows_of(lines.pixels, kPage, top, kH), kPage, kH);
  };
  const uint32_t width = kSide + kPage;
  EXPECT_EQ(scrolling_columns(frame(0), frame(96), width, kH, {0, width}, 0, 0),
            (Columns{kSide, width}));
}

// The last frame showed its bottom line only in part (a window that leaves its last line
// undrawn): the join is placed above that line, where both frames agree, so the line comes whole
// from the frame that shows it.
TEST(StitcherFixedParts, JoinsArePlacedWhereBothFramesAgree) {
  std::vector<std::string> numbers;
  for (uint32_t i = 1; i <= 200; ++i) numbers.push_back("entry " + std::to_string(i * 7));
  const auto lines = vexil_app::testing::lines_page(numbers, 320, 18, 12);
  constexpr uint32_t kFrame = 500;
  std::vector<uint8_t> first = rows_of(lines.pixels, lines.width, 0, kFrame);
  // Rows 492..499 hold the upper part of a line; the window drew them blank.
  const std::vector<uint8_t> blank = filled(320, 8, 255);
  std::copy(blank.begin(), blank.end(), first.end() - ptrdiff_t(blank.size()));
  auto s = Stitcher::start(first, lines.width, kFrame, 32768, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->push(rows_of(lines.pixels, lines.width, 150, kFrame)), PushOutcome::appended(150));
  EXPECT_TRUE(s->result_rows() == rows_of(lines.pixels, lines.width, 0, 650));
}

// Scrolling back up to rows already joined is no loss: nothing is added, the last frame stays,
// and scrolling on joins where the page was left.
TEST(StitcherFixedParts, ScrollingBackUpIsNoLoss) {
  const std::vector<uint8_t> content = noise_page(200, 3000, 21);
  auto frame = [&](uint32_t top) { return rows_of(content, 200, top, 500); };
  auto s = Stitcher::start(frame(0), 200, 500, 32768, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->push(frame(300)), PushOutcome::appended(300));
  EXPECT_EQ(s->push(frame(600)), PushOutcome::appended(300));
  for (uint32_t back : {420u, 50u}) {  // within a screen of the last frame, and further
    SCOPED_TRACE(back);
    EXPECT_EQ(s->push(frame(back)), PushOutcome::of(Kind::NoMotion));
    EXPECT_FALSE(s->lost());
    EXPECT_EQ(s->last_frame(), frame(600));
  }
  EXPECT_EQ(s->push(frame(750)), PushOutcome::appended(150));
  EXPECT_TRUE(s->result_rows() == rows_of(content, 200, 0, 1250));
  // Past what was joined is still a loss.
  EXPECT_EQ(s->push(frame(2000)), PushOutcome::of(Kind::Unmatched));
  EXPECT_TRUE(s->lost());
}

}  // namespace
}  // namespace vexil_app::scrolling
