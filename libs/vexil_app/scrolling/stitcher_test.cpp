// The stitcher on frames cut from a noise page at known offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <span>

#include "vexil_app/scrolling/scrolling.h"
#include "vexil_app/testing/lines_page.h"
#include "vexil_app/testing/noise_page.h"

namespace vexil_app::scrolling {
namespace {

using Kind = PushOutcome::Kind;
using vexil_app::testing::noise_page;
using vexil_app::testing::rows_of;
using vexil_app::testing::stacked;

constexpr uint32_t kW = 200, kH = 1000;

struct Page {
  std::vector<uint8_t> pixels;
  uint32_t width = kW;
  std::vector<uint8_t> frame(uint32_t top, uint32_t rows = kH) const {
    return rows_of(pixels, width, top, rows);
  }
};

Page page(uint32_t height, uint64_t seed = 1, uint32_t width = kW) {
  return Page{noise_page(width, height, seed), width};
}

Stitcher start(const Page& p, uint32_t top = 0, uint32_t cap = 32768, bool transposed = false) {
  auto s = Stitcher::start(p.frame(top), p.width, kH, cap, transposed);
  EXPECT_TRUE(s.has_value());
  return std::move(*s);
}

TEST(Stitcher, StartsFromTheFirstFrame) {
  const Page p = page(kH);
  Stitcher v = start(p);
  EXPECT_EQ(v.result_rows(), p.frame(0));
  EXPECT_EQ(v.total_height(), kH);
  EXPECT_EQ(v.max_height(), 32768u);
  EXPECT_EQ(v.max_overlap_pct(), 96u);
  EXPECT_EQ(v.min_overlap_pct(), 18u);
  EXPECT_FALSE(v.full());
  Stitcher h = start(p, 0, 100, /*transposed=*/true);
  EXPECT_EQ(h.max_height(), kH);  // never below one frame
  EXPECT_EQ(h.max_overlap_pct(), 99u);
  EXPECT_EQ(h.min_overlap_pct(), 10u);
  // A first frame of the wrong size starts nothing.
  EXPECT_FALSE(Stitcher::start(std::vector<uint8_t>(100), kW, kH, 32768, false));
}

TEST(Stitcher, ByteIdenticalFrameIsIdenticalAndChangesNothing) {
  const Page p = page(kH);
  Stitcher s = start(p);
  EXPECT_EQ(s.push(p.frame(0)), PushOutcome::of(Kind::Identical));
  EXPECT_EQ(s.total_height(), kH);
  EXPECT_EQ(s.result_rows(), p.frame(0));
}

// Scroll distances of one push, vertical and sideways (a sideways stitcher receives transposed
// frames, so the same vertical cuts stand for them).
struct ScrollCase {
  uint32_t d;
  bool transposed;
  PushOutcome expected;
  bool noisy = false;  // every pixel of the new frame off by a little: no row repeats exactly
};

TEST(Stitcher, OneScrolledFrameByDistance) {
  const Page p = page(2 * kH);
  const ScrollCase cases[] = {
      {41, false, PushOutcome::appended(41)},
      {400, false, PushOutcome::appended(400)},
      {820, false, PushOutcome::appended(820)},        // an overlap of exactly 18 %
      {830, false, PushOutcome::of(Kind::Unmatched)},  // 17 %
      // Short steps: rows that repeat exactly are new rows however few; a near match must
      // leave more than 4 % new.
      {40, false, PushOutcome::appended(40)},
      {20, false, PushOutcome::appended(20)},
      {400, false, PushOutcome::appended(400), true},
      // A near match of 96 % or more is too slight to trust: the frame is not joined, and the
      // last frame stays for the next one to join.
      {40, false, PushOutcome::of(Kind::Unmatched), true},
      {20, false, PushOutcome::of(Kind::Unmatched), true},
      {20, true, PushOutcome::appended(20)},          // 98 % is below the sideways 99 %
      {850, true, PushOutcome::appended(850)},        // 15 % is above the sideways 10 %
      {900, true, PushOutcome::appended(900)},        // exactly 10 %
      {910, true, PushOutcome::of(Kind::Unmatched)},  // 9 %
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "d=" << c.d << " transposed=" << c.transposed);
    SCOPED_TRACE(c.noisy ? "noisy" : "exact");
    Stitcher s = start(p, 0, 32768, c.transposed);
    std::vector<uint8_t> next = p.frame(c.d);
    if (c.noisy)
      for (size_t i = 0; i < next.size(); i += 4) next[i] = uint8_t(next[i] ^ 3);
    EXPECT_EQ(s.push(next), c.expected);
    if (c.expected.kind == Kind::Appended) {
      EXPECT_EQ(s.total_height(), kH + c.d);
      EXPECT_EQ(s.last_frame(), next);
      if (!c.noisy) {
        EXPECT_EQ(s.result_rows(), p.frame(0, kH + c.d));
      }
    } else {
      EXPECT_EQ(s.total_height(), kH);
      EXPECT_EQ(s.result_rows(), p.frame(0));
      // NoMotion takes the frame as the last one; Unmatched leaves everything.
      EXPECT_EQ(s.last_frame(), c.expected.kind == Kind::NoMotion ? next : p.frame(0));
    }
  }
}

TEST(Stitcher, ScrollingThroughAPageRebuildsIt) {
  const Page p = page(4600);
  Stitcher s = start(p);
  std::vector<uint32_t> steps;
  for (uint32_t top = 300; top <= 3600; top += 300) steps.push_back(s.push(p.frame(top)).rows);
  EXPECT_EQ(steps, std::vector<uint32_t>(12, 300));
  EXPECT_EQ(s.push(p.frame(3600)).kind, Kind::Identical);  // the end of the page
  EXPECT_EQ(s.total_height(), 4600u);
  EXPECT_EQ(s.result_rows(), p.pixels);
}

TEST(Stitcher, AFixedHeaderIsMatchedBelowAndKeptOnce) {
  const Page header = page(100, 7);
  const Page content = page(3000, 1);
  auto frame = [&](uint32_t top) { return stacked(header.pixels, content.frame(top, 900)); };
  // The new frame's rows 100 + r repeat the last frame's rows 700 + r: k = 300 below the
  // 10 % trim.
  EXPECT_EQ(find_overlap(frame(0), frame(600), kW, kH), 400u);

  auto s = Stitcher::start(frame(0), kW, kH, 32768, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->push(frame(600)), PushOutcome::appended(600));
  EXPECT_EQ(s->push(frame(1100)), PushOutcome::appended(500));
  EXPECT_EQ(s->push(frame(1700)), PushOutcome::appended(600));
  EXPECT_EQ(s->total_height(), 2700u);
  EXPECT_EQ(s->result_rows(), stacked(header.pixels, content.frame(0, 2600)));
}

// Lines that differ only in their number: a comparison of every 8th column of 24 rows sees many
// overlaps as equally good; the join must be the one where every row agrees.
TEST(Stitcher, PagesOfLookAlikeLinesAreJoinedWhereEveryRowAgrees) {
  const auto lines = vexil_app::testing::numbered_lines_page(400, 300, 12, 10);
  const Page p{lines.pixels, lines.width};
  constexpr uint32_t kFrame = 700;
  struct Case {
    uint32_t step;  // rows scrolled per push
    const char* what;
  };
  for (const Case c : {Case{144, "whole lines"}, Case{150, "half a line"}, Case{37, "short steps"},
                       Case{500, "long steps"}}) {
    SCOPED_TRACE(c.what);
    auto s = Stitcher::start(p.frame(0, kFrame), p.width, kFrame, 32768, false);
    ASSERT_TRUE(s);
    uint32_t top = 0;
    while (top + kFrame < lines.height) {
      const uint32_t next = std::min(top + c.step, lines.height - kFrame);
      EXPECT_EQ(s->push(p.frame(next, kFrame)), PushOutcome::appended(next - top)) << "at " << next;
      top = next;
    }
    EXPECT_EQ(s->total_height(), lines.height);
    EXPECT_TRUE(s->result_rows() == lines.pixels);
  }
}

TEST(Stitcher, ExactOverlapPrefersTheExpectedStepAmongRepeats) {
  // Rows repeat every 10: overlaps of k, k ± 10, ... all agree row for row.
  std::vector<uint64_t> page(400);
  for (size_t i = 0; i < page.size(); ++i) page[i] = i % 10;
  const std::span<const uint64_t> last(page.data(), 100), next(page.data() + 30, 100);
  struct Case {
    uint32_t expected;
    std::optional<uint32_t> first_new_row;
  };
  const Case cases[] = {
      {0, std::nullopt},   // nothing expected: no overlap can be told from the others
      {30, 70},            // the step of the last push
      {33, std::nullopt},  // no agreeing overlap gives it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(find_exact_overlap(last, next, c.expected), c.first_new_row);
  }
  // Distinct rows have one answer, hint or not; no repeat at all has none; short frames none.
  std::vector<uint64_t> distinct(400);
  for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = i;
  const std::span<const uint64_t> a(distinct.data(), 100), b(distinct.data() + 30, 100);
  EXPECT_EQ(find_exact_overlap(a, b, 0), 70u);
  EXPECT_EQ(find_exact_overlap(a, b, 45), 70u);
  EXPECT_FALSE(find_exact_overlap(a, std::span<const uint64_t>(distinct.data() + 300, 100), 0));
  EXPECT_FALSE(find_exact_overlap(a.first(15), b.first(15), 0));
}

// Real pages where few rows differ: short numbers on white, one line repeated, long lines that
// differ only in their number. Each is scrolled in steps of a wheel's size and of odd sizes; a
// page whose every push can be verified is rebuilt exactly, and one that cannot (every line the
// same) is never joined at a guess: nothing is appended and the stitcher says it lost the page.
TEST(Stitcher, SparseAndRepeatingPagesJoinExactlyOrNotAtAll) {
  std::vector<std::string> numbers, same, long_lines;
  for (uint32_t i = 1; i <= 300; ++i) {
    numbers.push_back(std::to_string(i));
    same.push_back("same line");
    long_lines.push_back("line " + std::to_string(1000 + i) + " of a dense page with long text");
  }
  struct Case {
    const std::vector<std::string>* lines;
    uint32_t step;
    bool verifiable;
    const char* what;
  };
  const Case cases[] = {
      {&numbers, 50, true, "short numbers, wheel steps"},
      {&numbers, 150, true, "short numbers, three clicks"},
      {&numbers, 7, true, "short numbers, a few rows"},
      {&numbers, 400, true, "short numbers, most of a frame"},
      {&long_lines, 150, true, "long look-alike lines"},
      {&long_lines, 33, true, "long look-alike lines, odd steps"},
      {&same, 150, false, "one line repeated"},
  };
  constexpr uint32_t kFrame = 500, kWidth = 320;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = vexil_app::testing::lines_page(*c.lines, kWidth, 18, 12);
    const Page p{lines.pixels, lines.width};
    auto s = Stitcher::start(p.frame(0, kFrame), p.width, kFrame, 32768, false);
    ASSERT_TRUE(s);
    uint32_t top = 0;
    while (top + kFrame < lines.height) {
      const uint32_t next = std::min(top + c.step, lines.height - kFrame);
      const PushOutcome outcome = s->push(p.frame(next, kFrame));
      if (!c.verifiable) {
        EXPECT_EQ(outcome, PushOutcome::of(Kind::Unmatched)) << "at " << next;
        EXPECT_TRUE(s->lost());
        EXPECT_EQ(s->total_height(), kFrame);
        EXPECT_EQ(s->last_frame(), p.frame(0, kFrame));
        break;
      }
      ASSERT_EQ(outcome, PushOutcome::appended(next - top)) << "at " << next;
      EXPECT_FALSE(s->lost());
      top = next;
    }
    if (c.verifiable) {
      EXPECT_EQ(s->total_height(), lines.height);
      EXPECT_TRUE(s->result_rows() == lines.pixels);
    }
  }
}

// A frame that moved too far to join leaves the last frame as it was: the frame after it, closer
// again (the user scrolled back), still joins it and no row is lost between them.
TEST(Stitcher, AFrameThatCannotJoinKeepsTheLastOneForTheNext) {
  std::vector<std::string> numbers;
  for (uint32_t i = 1; i <= 200; ++i) numbers.push_back(std::to_string(i));
  const auto lines = vexil_app::testing::lines_page(numbers, 320, 18, 12);
  const Page p{lines.pixels, lines.width};
  auto s = Stitcher::start(p.frame(0, 500), p.width, 500, 32768, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->push(p.frame(1000, 500)), PushOutcome::of(Kind::Unmatched));
  EXPECT_TRUE(s->lost());
  EXPECT_EQ(s->push(p.frame(200, 500)), PushOutcome::appended(200));
  EXPECT_FALSE(s->lost());
  EXPECT_TRUE(s->result_rows() == p.frame(0, 700));
  // Showing the last frame again is no loss either.
  EXPECT_EQ(s->push(p.frame(900, 500)), PushOutcome::of(Kind::Unmatched));
  EXPECT_EQ(s->push(p.frame(200, 500)), PushOutcome::of(Kind::Identical));
  EXPECT_FALSE(s->lost());
}

// A caret blinking in the overlap while the page moved: every row but the caret's repeats, and
// the join is made there.
TEST(Stitcher, ACaretThatBlinkedInTheOverlapStillJoins) {
  std::vector<std::string> numbers;
  for (uint32_t i = 1; i <= 200; ++i) numbers.push_back("entry " + std::to_string(i));
  const auto lines = vexil_app::testing::lines_page(numbers, 320, 18, 12);
  const Page p{lines.pixels, lines.width};
  auto s = Stitcher::start(p.frame(0, 500), p.width, 500, 32768, false);
  ASSERT_TRUE(s);
  std::vector<uint8_t> next = p.frame(120, 500);
  for (uint32_t y = 40; y < 56; ++y)
    for (uint32_t x = 200; x < 202; ++x) std::memset(&next[(size_t{y} * 320 + x) * 4], 0, 3);
  EXPECT_EQ(s->push(next), PushOutcome::appended(120));
  EXPECT_TRUE(s->result_rows() == p.frame(0, 620));
}

TEST(Stitcher, RowsThatDidNotMoveBelowTheOverlapAreNoMotion) {
  // A page that shows the same 500 rows twice; only its top band changes (a clock in a toolbar).
  const Page half = page(500, 3);
  const std::vector<uint8_t> last = stacked(half.pixels, half.pixels);
  std::vector<uint8_t> next = last;
  const Page band = page(100, 4);
  std::copy(band.pixels.begin(), band.pixels.end(), next.begin());
  // Below the 10 % trim the new rows 100 + r repeat the last rows 600 + r: overlap 500.
  EXPECT_EQ(find_overlap(last, next, kW, kH), 500u);
  auto s = Stitcher::start(last, kW, kH, 32768, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->push(next), PushOutcome::of(Kind::NoMotion));
  EXPECT_EQ(s->last_frame(), next);
  EXPECT_EQ(s->result_rows(), last);
  EXPECT_EQ(s->total_height(), kH);
}

// A screen that did not scroll, plain but for a little that changed (a caret blinking, a line
// drawn late, a frame left round the area): plain rows agree at every shift, so no join.
TEST(Stitcher, PlainRowsNeverProveMotion) {
  auto plain = [](uint8_t grey) {
    std::vector<uint8_t> f(size_t{kW} * kH * 4, grey);
    for (size_t i = 3; i < f.size(); i += 4) f[i] = 255;
    return f;
  };
  auto with_band = [](std::vector<uint8_t> f, uint32_t top, uint32_t rows, uint8_t grey) {
    std::fill(f.begin() + size_t{top} * kW * 4, f.begin() + size_t{top + rows} * kW * 4, grey);
    for (size_t i = 3; i < f.size(); i += 4) f[i] = 255;
    return f;
  };
  struct Case {
    std::vector<uint8_t> last, next;
    const char* what;
    bool one_band;  // a single short band changed: no motion, and the new frame is the last
  };
  const Case cases[] = {
      {plain(230), with_band(plain(230), 800, 12, 20), "a line drawn late near the bottom", true},
      {with_band(plain(230), 500, 16, 20), plain(230), "a caret blinking off", true},
      {plain(230), with_band(plain(230), 500, 16, 20), "a caret blinking on mid-screen", true},
      {with_band(plain(230), 500, 16, 20), with_band(plain(230), 500, 16, 90), "a caret fading",
       true},
      {with_band(with_band(plain(230), 0, 2, 20), 998, 2, 20), plain(230),
       "a frame round the area gone", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = Stitcher::start(c.last, kW, kH, 32768, false);
    ASSERT_TRUE(s);
    const PushOutcome outcome = s->push(c.next);
    EXPECT_NE(outcome.kind, Kind::Appended);
    EXPECT_NE(outcome.kind, Kind::Full);
    EXPECT_EQ(s->total_height(), kH);
    EXPECT_EQ(s->result_rows(), c.last);
    if (c.one_band) {
      EXPECT_EQ(outcome, PushOutcome::of(Kind::NoMotion));
      EXPECT_EQ(s->last_frame(), c.next);
    }
  }
  // The sampled search on its own: with the 28 % trim the rows it samples above the caret agree
  // at an overlap ending four rows into it; every row of that overlap tells the screens apart.
  EXPECT_FALSE(find_overlap(plain(230), with_band(plain(230), 500, 16, 20), kW, kH));
}

// A page scrolled where one line of the overlap came out a little different (text drawn again
// with other rounding): every row is compared, and rows that differ only slightly still join.
TEST(Stitcher, SlightlyDifferentRowsInTheOverlapStillJoin) {
  const Page p = page(2 * kH, 9);
  std::vector<uint8_t> next = p.frame(300);
  for (size_t i = size_t{100} * kW * 4; i < size_t{110} * kW * 4; i += 4) next[i] ^= 7;
  auto s = start(p);
  EXPECT_EQ(find_overlap(p.frame(0), next, kW, kH), 700u);
  EXPECT_EQ(s.push(next), PushOutcome::appended(300));
}

TEST(Stitcher, UnusableFramesNeverMatch) {
  const Page p = page(2 * kH);
  // Under 16 rows.
  const Page narrow = page(40, 5);
  const auto a = narrow.frame(0, 15), b = narrow.frame(4, 15);
  EXPECT_FALSE(find_overlap(a, b, kW, 15));
  EXPECT_EQ(find_overlap(narrow.frame(0, 16), narrow.frame(4, 16), kW, 16), 12u);
  auto short_stitcher = Stitcher::start(a, kW, 15, 32768, false);
  ASSERT_TRUE(short_stitcher);
  EXPECT_EQ(short_stitcher->push(b), PushOutcome::of(Kind::Unmatched));
  // Zero width, and buffers shorter than width × height.
  EXPECT_FALSE(find_overlap({}, {}, 0, kH));
  EXPECT_FALSE(find_overlap(p.frame(0), p.frame(400, kH - 1), kW, kH));
  // A frame of the wrong byte size is not read: one row short, one byte long, empty.
  Stitcher s = start(p);
  std::vector<uint8_t> long_frame = p.frame(400);
  long_frame.push_back(0);
  for (const auto& bad : {p.frame(400, kH - 1), long_frame, std::vector<uint8_t>{}}) {
    EXPECT_EQ(s.push(bad), PushOutcome::of(Kind::Unmatched));
    EXPECT_EQ(s.total_height(), kH);
    EXPECT_EQ(s.result_rows(), p.frame(0));
    EXPECT_EQ(s.last_frame(), p.frame(0));
  }
}

TEST(Stitcher, AppendingPastTheCapCutsTheResultAndStaysFull) {
  const Page p = page(2600);
  Stitcher s = start(p, 0, /*cap=*/1500);
  EXPECT_EQ(s.push(p.frame(400)), PushOutcome::appended(400));
  EXPECT_EQ(s.push(p.frame(800)), PushOutcome::of(Kind::Full));
  EXPECT_TRUE(s.full());
  EXPECT_EQ(s.total_height(), 1500u);
  EXPECT_EQ(s.result_rows(), p.frame(0, 1500));
  // Later frames are still compared with the newest one, and the result stays cut.
  EXPECT_EQ(s.last_frame(), p.frame(800));
  EXPECT_EQ(s.push(p.frame(1200)), PushOutcome::of(Kind::Full));
  EXPECT_EQ(s.push(p.frame(1600)), PushOutcome::of(Kind::Full));
  EXPECT_EQ(s.total_height(), 1500u);
  EXPECT_EQ(s.result_rows(), p.frame(0, 1500));
  EXPECT_EQ(s.last_frame(), p.frame(1600));
  // Exactly reaching the cap is full too.
  Stitcher exact = start(p, 0, 1400);
  EXPECT_EQ(exact.push(p.frame(400)), PushOutcome::of(Kind::Full));
  EXPECT_EQ(exact.result_rows(), p.frame(0, 1400));
}

// At the cap the band fixed at the bottom (a status line, a scroll bar, the desktop under a loose
// selection) still closes the result, and the page above it ends on a whole line.
TEST(Stitcher, AtTheCapTheBottomBandIsKeptUnderTheLastWholeLine) {
  constexpr uint32_t kWidth = 200, kPage = 880, kBand = 120, kCap = 1700;
  const auto lines = vexil_app::testing::numbered_lines_page(400, kWidth, 12, 10);
  const Page band = page(kBand, 9, kWidth);
  auto frame = [&](uint32_t top) {
    return stacked(rows_of(lines.pixels, kWidth, top, kPage), band.pixels);
  };
  auto s = Stitcher::start(frame(0), kWidth, kPage + kBand, kCap, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->push(frame(400)), PushOutcome::appended(400));
  EXPECT_EQ(s->push(frame(800)), PushOutcome::of(Kind::Full));
  EXPECT_TRUE(s->full());
  const uint32_t total = s->total_height();
  EXPECT_LE(total, kCap);
  EXPECT_GT(total, kCap - 1000 / 8);  // cut close to the cap
  const std::vector<uint8_t> rows = s->result_rows();
  const size_t row = size_t{kWidth} * 4;
  EXPECT_TRUE(std::equal(band.pixels.begin(), band.pixels.end(),
                         rows.end() - static_cast<std::ptrdiff_t>(band.pixels.size())));
  const uint32_t page_rows = total - kBand;
  EXPECT_EQ(rows_of(rows, kWidth, 0, page_rows), rows_of(lines.pixels, kWidth, 0, page_rows));
  // The last page row is blank: the gap below a line, not a line cut through.
  const uint8_t* last = rows.data() + size_t{page_rows - 1} * row;
  for (uint32_t x = 1; x < kWidth; ++x) ASSERT_EQ(std::memcmp(last, last + size_t{x} * 4, 3), 0);
}

TEST(Stitcher, RowsThatCannotBeAllocatedEndTheResultAsFull) {
  const Page p = page(2 * kH);
  Stitcher s = start(p);
  EXPECT_EQ(s.push(p.frame(300)), PushOutcome::appended(300));
  s.set_result_byte_limit(uint64_t{kW} * 4 * 1500);  // room for 200 more rows, 300 asked
  EXPECT_EQ(s.push(p.frame(600)), PushOutcome::of(Kind::Full));
  EXPECT_TRUE(s.full());
  EXPECT_EQ(s.total_height(), 1300u);
  EXPECT_EQ(s.result_rows(), p.frame(0, 1300));
  EXPECT_EQ(s.last_frame(), p.frame(300));  // the frame whose rows are missing is not taken
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

TEST(Stitcher, TransposeTwiceGivesTheOriginal) {
  for (auto [w, h] : {std::pair{1u, 1u}, {3u, 70u}, {70u, 3u}, {33u, 65u}}) {
    const auto img = random_bytes(size_t{w} * h * 4, w * 100 + h);
    const auto t = transpose_bgra(img, w, h);
    ASSERT_EQ(t.size(), img.size());
    // Row x, column y of the output is row y, column x of the input.
    EXPECT_EQ(std::memcmp(&t[(size_t{w - 1} * h + (h - 1)) * 4],
                          &img[(size_t{h - 1} * w + w - 1) * 4], 4),
              0);
    EXPECT_EQ(std::memcmp(&t[(size_t{w - 1} * h) * 4], &img[size_t{w - 1} * 4], 4), 0);
    EXPECT_EQ(transpose_bgra(t, h, w), img);
  }
  // Pixels the input does not hold stay zero.
  const std::vector<uint8_t> one_row(2 * 4, 9);
  EXPECT_EQ(transpose_bgra(one_row, 2, 2),
            (std::vector<uint8_t>{9, 9, 9, 9, 0, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 0}));
}

TEST(Stitcher, RowDifferenceWithoutSamplesIsTheLargestFiniteDouble) {
  const Page p = page(kH);
  EXPECT_EQ(row_difference(p.pixels, p.pixels, kW, kH, 0, 0, 0, 400), kNoSamples);
  EXPECT_EQ(kNoSamples, std::numeric_limits<double>::max());
  // A trim that leaves no row, and buffers that are too short.
  EXPECT_EQ(row_difference(p.pixels, p.pixels, kW, kH, kH, 500, 0, 400), kNoSamples);
  EXPECT_EQ(row_difference({}, p.pixels, kW, kH, 0, 500, 0, 400), kNoSamples);
  EXPECT_EQ(row_difference(p.pixels, p.pixels, kW, kH, 0, kH, 0, 400), 0.0);
  const auto sampled = sample_columns(p.pixels, kW, kH);
  ASSERT_TRUE(sampled);
  EXPECT_EQ(row_difference(*sampled, *sampled, 0, 0, 0, 400), kNoSamples);
  EXPECT_FALSE(sample_columns(p.pixels, kW, kH + 1));
}

TEST(Stitcher, RowDifferenceOnSampledFramesGivesThePlainNumbers) {
  // Widths around the 4-sample blocks, every alpha value, random rows.
  for (uint32_t w : {1u, 7u, 8u, 9u, 25u, 31u, 32u, 33u, 64u, 65u, 200u, 1603u}) {
    const uint32_t h = 64;
    const auto a = random_bytes(size_t{w} * h * 4, w);
    const auto b = random_bytes(size_t{w} * h * 4, w + 1);
    const auto sa = sample_columns(a, w, h), sb = sample_columns(b, w, h);
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(sa->columns, (w + 7) / 8);
    for (uint32_t trim : {0u, 6u, 21u}) {
      for (uint32_t k : {0u, 1u, 17u, 40u, 64u, 65u}) {
        for (auto [start, end] : {std::pair{0u, 25u}, {10u, 50u}, {30u, 5u}}) {
          const double plain = row_difference(a, b, w, h, trim, k, start, end);
          EXPECT_EQ(row_difference(*sa, *sb, trim, k, start, end), plain)
              << "w=" << w << " trim=" << trim << " k=" << k << " start=" << start;
        }
      }
    }
  }
}

TEST(Stitcher, ThumbnailSizes) {
  struct Case {
    uint32_t w, h, max_w, max_h, tw, th;
  };
  const Case cases[] = {
      {1000, 30000, 200, UINT32_MAX, 200, 6000},  // a vertical result
      {30000, 800, 400, 160, 400, 11},            // a sideways one: 800 × 0.0133 rounds to 11
      {150, 90, 200, UINT32_MAX, 150, 90},        // never enlarged
      {5000, 3, 200, UINT32_MAX, 200, 1},         // at least one pixel
  };
  for (const auto& c : cases) {
    const Thumbnail t = preview_thumbnail({}, c.w, c.h, c.max_w, c.max_h, 4);
    EXPECT_EQ(t.width, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(t.height, c.th) << c.w << "x" << c.h;
    EXPECT_EQ(t.pixels.size(), size_t{c.tw} * c.th * 4);  // zero where the buffer holds nothing
    EXPECT_EQ(t.generation, 4u);
  }
  for (auto [w, h] : {std::pair{0u, 10u}, {10u, 0u}}) {
    const Thumbnail t = preview_thumbnail(std::vector<uint8_t>(64, 1), w, h, 200, 200, 1);
    EXPECT_EQ(t.width, 0u);
    EXPECT_EQ(t.height, 0u);
    EXPECT_TRUE(t.pixels.empty());
  }
}

TEST(Stitcher, ThumbnailSamplesTheNearestPixel) {
  // 400 × 2 pixels whose blue byte is the column: every second column survives.
  std::vector<uint8_t> img(400 * 2 * 4);
  for (uint32_t i = 0; i < 800; ++i) img[i * 4] = static_cast<uint8_t>((i % 400) / 2);
  const Thumbnail t = preview_thumbnail(img, 400, 2, 200, UINT32_MAX, 1);
  ASSERT_EQ(t.width, 200u);
  ASSERT_EQ(t.height, 1u);
  for (uint32_t x = 0; x < 200; ++x) EXPECT_EQ(t.pixels[x * 4], x);
  // At full size the pixels are copied as they are.
  EXPECT_EQ(preview_thumbnail(img, 200, 4, 200, 10, 1).pixels, img);
}

TEST(Stitcher, PublishedPreviewsCountGenerationsAndShowTheImageUpright) {
  ScrollPreview slot;
  publish_preview(start(page(kH)), nullptr);  // no slot: nothing to do
  const Page p = page(2 * kH);
  Stitcher v = start(p);
  for (uint64_t g = 1; g <= 3; ++g) {
    publish_preview(v, &slot);
    std::lock_guard lock(slot.mu);
    ASSERT_TRUE(slot.thumbnail);
    EXPECT_EQ(slot.thumbnail->generation, g);
    EXPECT_EQ(slot.thumbnail->width, kW);  // 200 wide already
    EXPECT_EQ(slot.thumbnail->height, kH);
    EXPECT_EQ(slot.thumbnail->pixels, p.frame(0));
  }
  // A sideways stitcher holds transposed rows; its preview is the image turned back.
  const auto upright = random_bytes(40 * 30 * 4, 9);
  auto h = Stitcher::start(transpose_bgra(upright, 40, 30), 30, 40, 32768, true);
  ASSERT_TRUE(h);
  publish_preview(*h, &slot);
  std::lock_guard lock(slot.mu);
  EXPECT_EQ(slot.thumbnail->generation, 4u);
  EXPECT_EQ(slot.thumbnail->width, 40u);
  EXPECT_EQ(slot.thumbnail->height, 30u);
  EXPECT_EQ(slot.thumbnail->pixels, upright);
}

}  // namespace
}  // namespace vexil_app::scrolling
