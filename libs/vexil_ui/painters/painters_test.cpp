#include "vexil_ui/painters/painters.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vexil_ui::painters {
namespace {

using vexil_app::overlay::OverlayMosaicStyle;

TEST(Spinner, SizeAndStart) {
  EXPECT_FALSE(spinner_path(QRectF(0, 0, 3, 20), 0));
  EXPECT_FALSE(spinner_path(QRectF(0, 0, 20, 3.9), 0));
  const std::optional<QPainterPath> arc = spinner_path(QRectF(10, 20, 22, 22), 0);
  ASSERT_TRUE(arc);
  ASSERT_EQ(arc->elementCount(), 25);
  const QPointF centre(21, 31);
  for (int k = 0; k < 25; ++k) {
    const QPointF point = arc->elementAt(k);
    EXPECT_NEAR(std::hypot(point.x() - centre.x(), point.y() - centre.y()), 9.5, 1e-9);
  }
  EXPECT_NEAR(arc->elementAt(0).x, 30.5, 1e-9);  // phase 0 starts on the positive x axis
  EXPECT_NEAR(arc->elementAt(0).y, 31, 1e-9);
  const QPointF quarter = spinner_path(QRectF(10, 20, 22, 22), 0.25f)->elementAt(0);
  EXPECT_NEAR(quarter.x(), 21, 1e-6);  // a quarter turn points down the screen
  EXPECT_NEAR(quarter.y(), 40.5, 1e-6);
}

TEST(ColourPicker, HueBarAndSaturationValueSquare) {
  const std::vector<Quad> bar = hue_bar(QRectF(0, 0, 96, 12));
  ASSERT_EQ(bar.size(), 48u);
  EXPECT_EQ(bar.front().colour, QColor(255, 0, 0));
  EXPECT_EQ(bar.back().colour, QColor(255, 0, 0));  // 360 degrees
  EXPECT_EQ(bar[1].rect, QRectF(2, 0, 2.6, 12));
  EXPECT_EQ(hue_bar(QRectF(0, 0, 0, 0)).front().rect, QRectF(0, 0, 1.0 / 48 + 0.6, 1));

  const std::vector<Quad> square = saturation_value_square(QRectF(0, 0, 280, 180), 120);
  ASSERT_EQ(square.size(), 504u);
  EXPECT_EQ(square[27].colour, QColor(0, 255, 0));  // top right: the pure hue
  EXPECT_EQ(square[27].rect, QRectF(270, 0, 10.6, 10.6));
  EXPECT_EQ(square[0].colour, QColor(255, 255, 255));  // top left: white
  for (int j = 0; j < 28; ++j) EXPECT_EQ(square[17 * 28 + j].colour, QColor(0, 0, 0));
  EXPECT_EQ(saturation_value_square(QRectF(0, 0, 28, 18), 480)[27].colour, QColor(0, 255, 0));
}

TEST(MosaicGlyph, Styles) {
  const QRectF box(100, 50, 16, 16);
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::solid, box),
            std::vector<QRectF>{QRectF(101, 51, 14, 14)});
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::solid, QRectF(0, 0, 1, 1)),
            std::vector<QRectF>{QRectF(1, 1, 2, 2)});  // counted as 4 × 4
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::classic, box).size(), 8u);
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::classic, box).front(), QRectF(100, 50, 4, 4));
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::classic, QRectF(0, 0, 6, 6)).back(),
            QRectF(4, 4, 2, 2));  // cut at the bounds
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::dots, box).size(), 9u);
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::stripes, box).size(), 3u);  // 0, 7.2, 14.4
  const std::vector<QRectF> frost = mosaic_glyph(OverlayMosaicStyle::frost, QRectF(0, 0, 16, 16));
  EXPECT_EQ(frost.size(), 12u);
  for (const QRectF& square : frost) EXPECT_NE(square.x(), square.y());
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::brick, box).size(), 6u);
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::blur_smooth, box).size(), 3u);
  EXPECT_EQ(mosaic_glyph(OverlayMosaicStyle::blur_secure, box).size(), 6u);
}

TEST(CropFrame, ArmsAndHandles) {
  struct Case {
    qreal w, h, arm, handle;
  };
  const Case cases[] = {{40, 40, 10, 8}, {300, 200, 18, 12}, {60, 300, 10.8, 8}};
  for (const Case& c : cases) {
    const CropFrame frame = crop_frame(QRectF(5, 7, c.w, c.h));
    EXPECT_NEAR(frame.arm, c.arm, 1e-9) << c.w << "x" << c.h;
    EXPECT_NEAR(frame.handle, c.handle, 1e-9) << c.w << "x" << c.h;
  }
  const CropFrame frame = crop_frame(QRectF(0, 0, 300, 200));
  EXPECT_EQ(frame.outline.boundingRect(), QRectF(0, 0, 300, 200));
  EXPECT_EQ(frame.thirds.elementAt(0), QPointF(100, 0));
  EXPECT_EQ(frame.corners.elementAt(0), QPointF(18, 0));  // top-left bracket along the top
  EXPECT_EQ(frame.corners.elementAt(2), QPointF(0, 18));
  EXPECT_EQ(frame.handles.elementAt(0), QPointF(144, 0));  // 12 long, centred on the top edge
  EXPECT_EQ(frame.handles.elementAt(1), QPointF(156, 0));
}

}  // namespace
TEST(PaintersStyledLine, DashesStopAt512AndTinyLinesDrawNothing) {
  using vexil_app::overlay::OverlayStrokeStyle;
  const auto long_dash = styled_line_pieces(OverlayStrokeStyle::dashed, {0, 10}, {2000, 10}, 2);
  ASSERT_FALSE(long_dash.empty());
  qreal furthest = 0;
  for (const QLineF& piece : long_dash) furthest = std::max({furthest, piece.x1(), piece.x2()});
  EXPECT_LE(furthest, 512.0 + 1e-6);
  EXPECT_GT(furthest, 480.0);
  EXPECT_TRUE(styled_line_pieces(OverlayStrokeStyle::dotted, {0, 0}, {0.04, 0}, 2).empty());
  EXPECT_EQ(styled_line_pieces(OverlayStrokeStyle::solid, {0, 0}, {900, 0}, 2).size(), 1u);

  // Painted into an image: ink before 512 px, none after.
  QImage image(1000, 20, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    paint_styled_line(p, Qt::black, OverlayStrokeStyle::long_dash, {0, 10}, {2000, 10}, 4);
    paint_polyline(p, {QPointF(5, 5)}, Qt::red, false, false, {}, 3);  // one point: nothing
  }
  bool ink_after = false, ink_before = false;
  for (int x = 0; x < 1000; ++x) {
    const bool ink = qGray(image.pixel(x, 10)) < 128;
    (x < 512 ? ink_before : ink_after) |= ink;
  }
  EXPECT_TRUE(ink_before);
  EXPECT_FALSE(ink_after);
  EXPECT_EQ(image.pixel(5, 5), QColor(Qt::white).rgb());
}

}  // namespace vexil_ui::painters
