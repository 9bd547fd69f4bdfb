// A mosaic swipe along a line of text, as a user makes it: pressed just left of the line at
// mid-height and dragged right past its end. The swipe snaps to the line (found on the way when
// the press missed it) and, at the default strength, the program's own text recognition reads
// nothing of the line with any style. The marker under the pointer shows the line.
#include <gtest/gtest.h>

#include <string>

#include "vexil_app/shot_annotate/layer_raster.h"
#include "vexil_capture/ocr.h"
#include "vexil_capture/testing/test_image.h"
#include "vexil_capture/testing/text_leak.h"
#include "vexil_ui/windows/screenshots/editor/canvas/move.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_bands.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {
namespace {
namespace swipe_redaction_test {

using vexil_app::overlay::OverlayMosaicStyle;
using vexil_capture::testing::Canvas;
using vexil_capture::testing::letters_and_digits;
using vexil_capture::testing::longest_run_read;

constexpr const char* kSecret = "Jane Doe 212-555-0199";

// The editor over `page` shown at its own size, with the mosaic tool in `style`.
AnnotateState editor_over(const Canvas& page, OverlayMosaicStyle style) {
  Shot shot;
  shot.width = page.width;
  shot.height = page.height;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(page.bgra);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  s.working_pixels = shot.pixels;
  s.working_size = {page.width, page.height};
  s.canvas_bounds_slot = {0, 0, float(page.width), float(page.height)};
  s.preview_size = {page.width, page.height};
  tools::select_tool(s, Tool::mosaic, nullptr);
  s.style.mosaic_style = style;
  return s;
}

PointerInput at(const Canvas& page, float x, float y) {
  PointerInput in;
  in.image = {x / float(page.width), y / float(page.height)};
  in.window = {x, y};
  return in;
}

TEST(SwipeRedaction, ASwipeAlongALineLeavesNothingToRead) {
  const OverlayMosaicStyle styles[] = {
      OverlayMosaicStyle::classic,     OverlayMosaicStyle::dots,       OverlayMosaicStyle::stripes,
      OverlayMosaicStyle::frost,       OverlayMosaicStyle::brick,      OverlayMosaicStyle::solid,
      OverlayMosaicStyle::blur_smooth, OverlayMosaicStyle::blur_secure};
  const std::string secret = letters_and_digits(kSecret);
  for (const int px : {11, 14, 20}) {
    const uint32_t width = 480, height = uint32_t(px) * 6;
    const int left = 40, baseline = px * 3;
    Canvas page = Canvas::filled(width, height, {255, 255, 255, 255});
    const int right = vexil_capture::testing::draw_text(page, kSecret, left, baseline, px);
    auto before = vexil_capture::recognize_text(page.bgra, width, height);
    ASSERT_TRUE(before.ok()) << before.error().message();
    ASSERT_GE(longest_run_read(*before, secret), secret.size() / 2)
        << px << " px: read " << *before;
    const float mid = float(baseline) - 0.36f * float(px);
    for (const OverlayMosaicStyle style : styles) {
      SCOPED_TRACE(::testing::Message() << px << " px, style " << int(style));
      AnnotateState s = editor_over(page, style);
      // Hovering the line shows the marker over it.
      move(s, at(page, float(left + 20), mid));
      const auto hover = band_marker(s);
      ASSERT_TRUE(hover.has_value());
      EXPECT_TRUE(hover->on_band);
      // Pressed just left of the first letter, dragged right along the line and past its end.
      press(s, at(page, float(left - 6), mid));
      for (float x = float(left); x <= float(right + 30); x += 12) move(s, at(page, x, mid + 1));
      release(s, at(page, float(right + 30), mid + 1));
      ASSERT_EQ(s.doc.layers().size(), 1u);
      // The bar covers the line from its capitals to its descenders and stops near its end.
      const auto& bar = s.doc.layers()[0].layer;
      const float bar_w = bar.size * float(width), bar_h = bar_w * bar.aspect;
      const float top = bar.center.y * float(height) - bar_h / 2;
      EXPECT_LE(top, float(baseline) - 0.8f * float(px));
      EXPECT_GE(top + bar_h, float(baseline) + 0.2f * float(px));
      EXPECT_LE(bar.center.x * float(width) + bar_w / 2, float(right + px));
      Canvas hidden = page;
      const auto layers = s.doc.layers();
      vexil_app::shot_annotate::composite_layers_scaled(hidden.bgra, width, height, layers,
                                                        float(width), float(height), float(width));
      auto after = vexil_capture::recognize_text(hidden.bgra, width, height);
      ASSERT_TRUE(after.ok()) << after.error().message();
      EXPECT_LT(longest_run_read(*after, secret), 3u) << "read \"" << *after << "\"";
    }
  }
}

// Wherever the swipe starts (on the first letter, a few pixels inside it, or before it), the bar
// covers the line's ink whole and shows nothing of the picture's ground between the words: the
// lengths of the digit groups cannot be counted, and recognition reads nothing.
TEST(SwipeRedaction, TheBarHidesTheWholeLineAndItsWordGaps) {
  constexpr const char* kGroups = "Card 4929131 4821 7730 1958 662014";
  const OverlayMosaicStyle styles[] = {
      OverlayMosaicStyle::classic,     OverlayMosaicStyle::dots,       OverlayMosaicStyle::stripes,
      OverlayMosaicStyle::frost,       OverlayMosaicStyle::brick,      OverlayMosaicStyle::solid,
      OverlayMosaicStyle::blur_smooth, OverlayMosaicStyle::blur_secure};
  struct Start {
    const char* name;
    int dx;  // from the first letter's left edge
  };
  const Start starts[] = {{"on the first letter", 1}, {"3 px inside it", 3}, {"before it", -6}};
  const std::string secret = letters_and_digits(kGroups);
  for (const int px : {13, 20}) {
    const uint32_t width = 640, height = uint32_t(px) * 6;
    const int left = 40, baseline = px * 3;
    Canvas page = Canvas::filled(width, height, {255, 255, 255, 255});
    const int right = vexil_capture::testing::draw_text(page, kGroups, left, baseline, px);
    const auto ink = vexil_capture::testing::ink_box(page.bgra, width, height, 255);
    ASSERT_TRUE(ink.has_value());
    // The fixture shows what is at stake: its word gaps are plain ground, its text is read.
    ASSERT_GE(vexil_capture::testing::widest_ground_run(page.bgra, width, height, *ink, 255),
              px / 4);
    auto before = vexil_capture::recognize_text(page.bgra, width, height);
    ASSERT_TRUE(before.ok()) << before.error().message();
    ASSERT_GE(longest_run_read(*before, secret), secret.size() / 2) << "read " << *before;
    const float mid = float(baseline) - 0.36f * float(px);
    for (const Start& start : starts)
      for (const OverlayMosaicStyle style : styles) {
        SCOPED_TRACE(::testing::Message()
                     << px << " px, pressed " << start.name << ", style " << int(style));
        AnnotateState s = editor_over(page, style);
        const float x0 = float(ink->x0 + start.dx);
        press(s, at(page, x0, mid));
        for (float x = x0 + 10; x <= float(right + 20); x += 12) move(s, at(page, x, mid + 1));
        release(s, at(page, float(right + 20), mid + 1));
        ASSERT_EQ(s.doc.layers().size(), 1u);
        const auto& bar = s.doc.layers()[0].layer;
        const float bar_w = bar.size * float(width), bar_h = bar_w * bar.aspect;
        const float bar_x = bar.center.x * float(width) - bar_w / 2;
        const float bar_y = bar.center.y * float(height) - bar_h / 2;
        EXPECT_LE(bar_x, float(ink->x0));
        EXPECT_GE(bar_x + bar_w, float(ink->x1 + 1));
        EXPECT_LE(bar_y, float(ink->y0));
        EXPECT_GE(bar_y + bar_h, float(ink->y1 + 1));
        Canvas hidden = page;
        const auto layers = s.doc.layers();
        vexil_app::shot_annotate::composite_layers_scaled(
            hidden.bgra, width, height, layers, float(width), float(height), float(width));
        EXPECT_EQ(vexil_capture::testing::widest_ground_run(hidden.bgra, width, height, *ink, 255),
                  0);
        auto after = vexil_capture::recognize_text(hidden.bgra, width, height);
        ASSERT_TRUE(after.ok()) << after.error().message();
        EXPECT_LT(longest_run_read(*after, secret), 3u) << "read \"" << *after << "\"";
      }
  }
}

// Off any line the swipe lays a flat bar whose height follows the stroke slider.
TEST(SwipeRedaction, OffAnyLineTheBarFollowsTheStroke) {
  const Canvas page = Canvas::filled(400, 200, {255, 255, 255, 255});
  float heights[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    AnnotateState s = editor_over(page, OverlayMosaicStyle::classic);
    s.style.stroke_px = i == 0 ? 4.0f : 10.0f;
    press(s, at(page, 50, 100));
    EXPECT_FALSE(band_marker(s)->on_band);
    for (float x = 60; x <= 300; x += 20) move(s, at(page, x, 101));
    release(s, at(page, 300, 101));
    ASSERT_EQ(s.doc.layers().size(), 1u);
    const auto& layer = s.doc.layers()[0].layer;
    heights[i] = layer.size * 400 * layer.aspect;
  }
  EXPECT_NEAR(heights[0], 16, 1);
  EXPECT_NEAR(heights[1], 40, 1);
}

}  // namespace swipe_redaction_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
