// The style previews of the property panel, painted into images: where their ink lands, the
// degenerate canvases (a 16 px arrow, a 6 px mosaic box) and the values past each enumeration.
#include "vexil_ui/painters/chip_previews.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "vexil_ui/painters/painters.h"

namespace vexil_ui::painters {
namespace {

QImage paint(const Preview& preview, int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  paint_preview(p, preview, Qt::black);
  p.end();
  return image;
}

bool inked(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 128; }

int ink(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += inked(image, x, y);
  return n;
}

TEST(ChipPreviews, ArrowHeadsOnTheirShaft) {
  const QRectF bounds(0, 0, 96, 22);
  // The shaft runs 8 px inside each side; a filled head widens it near the tip only.
  const QImage none = paint(arrow_head_preview(0, bounds), 96, 22);
  EXPECT_TRUE(inked(none, 40, 11));
  EXPECT_FALSE(inked(none, 4, 11));
  EXPECT_FALSE(inked(none, 81, 8));
  const QImage filled = paint(arrow_head_preview(2, bounds), 96, 22);
  EXPECT_TRUE(inked(filled, 81, 8));
  EXPECT_FALSE(inked(filled, 15, 8));
  // Both: a head at each end.
  const QImage both = paint(arrow_head_preview(3, bounds), 96, 22);
  EXPECT_TRUE(inked(both, 81, 8));
  EXPECT_TRUE(inked(both, 15, 8));
  // Every head draws something; past the enumeration only the shaft.
  for (uint8_t head = 0; head <= 7; ++head)
    EXPECT_GT(ink(paint(arrow_head_preview(head, bounds), 96, 22)), 20) << int(head);
  EXPECT_EQ(ink(paint(arrow_head_preview(9, bounds), 96, 22)), ink(none));
  // The taper is its polygon alone: wide at the tail, no 2 px shaft beyond it.
  const QImage taper = paint(arrow_head_preview(7, bounds), 96, 22);
  EXPECT_TRUE(inked(taper, 48, 11));
}

TEST(ChipPreviews, ASixteenPixelArrowCollapsesWithoutFault) {
  // Tail and tip coincide: the direction is zero and every head point falls on the tip.
  const QRectF tiny(0, 0, 16, 22);
  for (uint8_t head = 0; head <= 8; ++head) {
    const Preview preview = arrow_head_preview(head, tiny);
    for (const PreviewShape& shape : preview) {
      const QRectF box = shape.path.boundingRect();
      EXPECT_TRUE(std::isfinite(box.x()) && std::isfinite(box.width())) << int(head);
      EXPECT_LE(box.width(), 8.0) << int(head);
    }
    (void)paint(preview, 16, 22);
  }
  // A taper over one point has no polygon of three points: nothing is drawn.
  EXPECT_TRUE(arrow_head_preview(7, tiny).empty());
}

TEST(ChipPreviews, StepShapesBrushesAndPaths) {
  const QRectF step(0, 0, 36, 22);
  const QImage disc = paint(step_shape_preview(0, true, step), 36, 22);
  EXPECT_TRUE(inked(disc, 18, 11));
  const QImage ring = paint(step_shape_preview(0, false, step), 36, 22);
  EXPECT_FALSE(inked(ring, 18, 11));
  EXPECT_TRUE(inked(ring, 26, 11));
  const QImage square = paint(step_shape_preview(1, true, step), 36, 22);
  EXPECT_TRUE(inked(square, 11, 4));  // a corner a disc would not reach
  EXPECT_FALSE(inked(disc, 11, 4));
  EXPECT_FALSE(inked(paint(step_shape_preview(1, false, step), 36, 22), 18, 11));

  const QRectF brush(0, 0, 88, 22);
  EXPECT_FALSE(inked(paint(highlight_preview(1, brush), 88, 22), 44, 5));  // marker: 7 px line
  EXPECT_TRUE(inked(paint(highlight_preview(0, brush), 88, 22), 44, 5));   // area: the box
  EXPECT_EQ(ink(paint(highlight_preview(4, brush), 88, 22)),
            ink(paint(highlight_preview(0, brush), 88, 22)));
  EXPECT_GT(ink(paint(highlight_preview(3, brush), 88, 22)),
            ink(paint(highlight_preview(1, brush), 88, 22)));

  // A curve bends upwards from the straight line's ends; only the lowest bit counts.
  const QRectF path(0, 0, 88, 18);
  EXPECT_TRUE(inked(paint(path_preview(0, path), 88, 18), 44, 9));
  const QImage curve = paint(path_preview(1, path), 88, 18);
  EXPECT_FALSE(inked(curve, 44, 9));
  EXPECT_TRUE(inked(curve, 44, 5));
  EXPECT_EQ(ink(paint(path_preview(3, path), 88, 18)), ink(curve));
}

TEST(ChipPreviews, MosaicSamples) {
  // A 6 × 6 canvas still gives a 4 × 4 box: one checker cell.
  const Preview small = mosaic_preview(0, QRectF(0, 0, 6, 6));
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].path.boundingRect(), QRectF(4, 4, 4, 4));
  // On the 52 px trigger the frost and brick samples reach past the right edge, unclipped.
  const QRectF trigger(0, 0, 52, 22);
  EXPECT_GT(mosaic_preview(3, trigger).size(), 0u);
  qreal right = 0;
  for (const PreviewShape& s : mosaic_preview(4, trigger))
    right = std::max(right, s.path.boundingRect().right());
  EXPECT_EQ(right, 62);
  EXPECT_EQ(mosaic_preview(3, trigger).size(), 13u);
  EXPECT_EQ(mosaic_preview(1, trigger).size(), 8u);
  // Past the enumeration: the secure blur blocks.
  EXPECT_EQ(ink(paint(mosaic_preview(9, QRectF(0, 0, 72, 22)), 72, 22)),
            ink(paint(mosaic_preview(7, QRectF(0, 0, 72, 22)), 72, 22)));
  EXPECT_EQ(ink(paint(mosaic_preview(5, QRectF(0, 0, 72, 22)), 72, 22)), 64 * 14);
}

TEST(ChipPreviews, ALongDashedLineIsPaintedOverItsFirst512PixelsOnly) {
  QImage image(2100, 8, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  paint_styled_line(p, Qt::black, vexil_app::overlay::OverlayStrokeStyle::dashed, QPointF(0, 4),
                    QPointF(2000, 4), 2);
  p.end();
  int last = -1;
  for (int x = 0; x < image.width(); ++x)
    if (qAlpha(image.pixel(x, 4)) > 0) last = x;
  EXPECT_GT(last, 480);
  EXPECT_LE(last, 513);
}

}  // namespace
}  // namespace vexil_ui::painters
