#include "vexil_ui/shell/brand.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::shell::brand {
namespace {

TEST(Logo, DecodedOnceAndShownAtAnySide) {
  vexil_ui::testing::qt_app();
  const QImage& first = logo_image();
  EXPECT_EQ(&first, &logo_image());
  EXPECT_EQ(first.size(), QSize(1024, 1024));
  // Transparent outside the rounded tile, opaque violet in its middle.
  EXPECT_EQ(qAlpha(first.pixel(2, 2)), 0);
  const QRgb centre_left = first.pixel(150, 512);
  EXPECT_EQ(qAlpha(centre_left), 255);
  EXPECT_GT(qBlue(centre_left), qGreen(centre_left));

  const std::unique_ptr<QWidget> widget(logo(48));
  EXPECT_EQ(widget->size(), QSize(48, 48));
  const QImage shown = widget->grab().toImage();
  EXPECT_EQ(qAlpha(shown.pixel(24, 24)), 255);
  EXPECT_EQ(&first, &logo_image());
}

}  // namespace
}  // namespace vexil_ui::shell::brand
