#include "vexil_ui/windows/screenshots/ocr/model.h"

#include <gtest/gtest.h>

namespace {
namespace model_test {

using namespace vexil_ui::windows::screenshots::ocr;
using vexil_capture::OcrLine;
using Kind = OcrSelection::Kind;

const OcrSelection kAll{Kind::All, false, {}, {}};
const OcrSelection kNone{};

OcrSelection range(size_t al, size_t ab, size_t hl, size_t hb) {
  return {Kind::Range, false, {al, ab}, {hl, hb}};
}

TEST(ShotOcrModel, WindowSitsOverTheCaptureWithStripAndToolbar) {
  EXPECT_EQ(window_rect({100, 10, 30, 20}), (Rect{100, 0, 48, 114}));
  EXPECT_EQ(window_rect({5, 300, 400, 200}), (Rect{5, 278, 400, 266}));
}

TEST(ShotOcrModel, LinesAreFittedToTheShotScale) {
  // 100 x 20 pixels on a 2x shot: 10 points high, font raised to 9.
  auto box = fit_line({"hi", 40, 60, 100, 20}, 800, 400);
  ASSERT_TRUE(box);
  EXPECT_DOUBLE_EQ(box->height, 10);
  EXPECT_DOUBLE_EQ(box->font_size, 9);
  EXPECT_DOUBLE_EQ(box->left, 20);
  EXPECT_DOUBLE_EQ(box->top, 30);
  EXPECT_DOUBLE_EQ(box->width, 50);
  EXPECT_DOUBLE_EQ(box->recognised_width, 50);
  // 4 pixels high on 3x: under 4 points, not drawn.
  EXPECT_FALSE(fit_line({"x", 0, 0, 30, 4}, 900, 300));
  // "abc" at 10 points: 16.5 wide unless the box is wider.
  EXPECT_DOUBLE_EQ(text_width("abc", 10), 16.5);
  EXPECT_DOUBLE_EQ(text_width("é", 10), 10.5);
  EXPECT_DOUBLE_EQ(text_width("a\tb", 10), 33);  // a tab as four spaces
  box = fit_line({"abc", 0, 0, 2, 12.1951219512f}, 100, 100);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->font_size, 10, 1e-5);
  EXPECT_NEAR(box->width, 16.5, 1e-5);
  EXPECT_DOUBLE_EQ(box->recognised_width, 4);
  // Fonts stay within 9 and 64.
  EXPECT_DOUBLE_EQ(fit_line({"a", 0, 0, 10, 200}, 100, 100)->font_size, 64);
}

// A QR payload wrapped to be drawn is copied as it was decoded: its own breaks only.
TEST(ShotOcrModel, SelectionOfAWrappedPayloadCopiesThePayload) {
  const std::vector<OcrLine> lines = {
      {"https://example.com/", 0, 0, 1, 1, ""}, {"glimmet?q=ab", 0, 0, 1, 1, "\n"}, {"next line"}};
  EXPECT_EQ(selection_text(kAll, lines), "https://example.com/glimmet?q=ab\nnext line");
  EXPECT_EQ(selection_text(range(0, 8, 1, 7), lines), "example.com/glimmet");
}

TEST(ShotOcrModel, SelectionAcrossLinesCopiesPiecesInOrder) {
  const std::vector<OcrLine> lines = {{"first line"}, {"second"}, {"third line"}};
  // Dragged up from the middle of line 3 to the start of line 1.
  EXPECT_EQ(selection_text(range(2, 5, 0, 0), lines), "first line\nsecond\nthird");
  EXPECT_EQ(selection_text(range(0, 0, 2, 5), lines), "first line\nsecond\nthird");
  // A double click: that line.
  EXPECT_EQ(selection_text(range(1, 0, 1, 6), lines), "second");
  // All lines: no trailing line feed.
  EXPECT_EQ(selection_text(kAll, lines), "first line\nsecond\nthird line");
  EXPECT_FALSE(selection_text(kNone, lines));
  EXPECT_FALSE(selection_text(range(1, 3, 1, 3), lines));
  EXPECT_FALSE(selection_text(range(5, 0, 5, 2), lines));
  // Ends past the text are limited to it.
  EXPECT_EQ(selection_text(range(1, 2, 1, 99), lines), "cond");
}

TEST(ShotOcrModel, CutsInsideACharacterLeaveThatLineOut) {
  const std::vector<OcrLine> lines = {{"café"}, {"ok"}, {"né"}};
  // Byte 4 is inside "é" (bytes 3..4).
  EXPECT_EQ(selection_text(range(0, 4, 2, 1), lines), "ok\nn");
  EXPECT_EQ(selection_text(range(0, 0, 2, 2), lines), "café\nok");
  EXPECT_FALSE(selection_text(range(0, 1, 0, 4), lines));
  EXPECT_EQ(selection_text(range(0, 1, 0, 5), lines), "afé");
}

TEST(ShotOcrModel, CoveredRangesPerLine) {
  const std::string a = "abcdef", b = "gh", c = "ijk";
  const auto sel = range(2, 1, 0, 3);
  EXPECT_EQ(covered_range(sel, 0, a), (std::pair<size_t, size_t>{3, 6}));
  EXPECT_EQ(covered_range(sel, 1, b), (std::pair<size_t, size_t>{0, 2}));
  EXPECT_EQ(covered_range(sel, 2, c), (std::pair<size_t, size_t>{0, 1}));
  EXPECT_FALSE(covered_range(sel, 3, c));
  EXPECT_FALSE(covered_range(range(0, 6, 1, 0), 0, a));
  EXPECT_FALSE(covered_range(range(0, 6, 1, 0), 1, b));
  EXPECT_EQ(covered_range(kAll, 4, c), (std::pair<size_t, size_t>{0, 3}));
  EXPECT_FALSE(covered_range(kAll, 4, ""));
}

TEST(ShotOcrModel, HasSelectionAndBlankText) {
  EXPECT_FALSE(has_selection({}, false));
  EXPECT_FALSE(has_selection(range(1, 2, 1, 2), false));
  EXPECT_TRUE(has_selection(range(1, 2, 1, 3), false));
  EXPECT_TRUE(has_selection(kAll, false));
  EXPECT_TRUE(has_selection({}, true));
  EXPECT_FALSE(worth_copying("  \n\t "));
  EXPECT_TRUE(worth_copying(" a "));
  EXPECT_EQ(joined_words("one\ntwo"), "one two");
  EXPECT_EQ(joined_words("  a \n\n b\tc  "), "a b c");
}

TEST(ShotOcrModel, MenuStaysInside) {
  struct Case {
    double x, y, w, h, left, top;
  } cases[] = {{390, 290, 400, 300, 226, 222}, {10, 10, 400, 300, 10, 10}, {50, 50, 100, 60, 6, 6}};
  for (const auto& c : cases)
    EXPECT_EQ(menu_position(c.x, c.y, c.w, c.h), std::make_pair(c.left, c.top))
        << c.x << "," << c.y;
}

TEST(ShotOcrModel, BackdropAndToggleByMode) {
  using P = Backdrop::Picture;
  struct Case {
    bool translate, busy, original, translated;
    Backdrop want;
  } cases[] = {
      {false, false, false, false, {P::None, true, false, "shot-original", "image"}},
      {false, false, true, false, {P::Shot, true, true, "shot-ocr-blank", "square"}},
      {true, true, false, false, {P::Shot, false, true, "shot-translate-result", "globe"}},
      {true, false, true, true, {P::Shot, false, true, "shot-translate-result", "globe"}},
      {true, false, false, true, {P::Translated, false, false, "shot-original", "image"}},
      {true, false, false, false, {P::Shot, false, false, "shot-original", "image"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(backdrop(c.translate, c.busy, c.original, c.translated), c.want)
        << c.translate << c.busy << c.original << c.translated;
}

TEST(ShotOcrModel, DisplayPixelsNeverPartial) {
  uint32_t w = 2, h = 2;
  auto px = display_pixels(std::vector<uint8_t>(8, 7), w, h);
  ASSERT_EQ(px.size(), 16u);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[3], 255);
  w = 0, h = 0;
  EXPECT_EQ(display_pixels({}, w, h).size(), 4u);
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(h, 1u);
}

}  // namespace model_test
}  // namespace
