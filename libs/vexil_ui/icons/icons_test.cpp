#include "vexil_ui/icons/icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <filesystem>

#include "vexil_icons/assets.h"
#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::icons {
namespace {

using vexil_icons::IconSet;

TEST(IconDocuments, EveryDocumentParses) {
  vexil_ui::testing::qt_app();
  for (const vexil_core::EmbeddedFile& file : vexil_icons::embedded_assets()) {
    if (!file.path.ends_with(".svg")) continue;
    QSvgRenderer renderer(QByteArray::fromRawData(file.bytes.data(), file.bytes.size()));
    EXPECT_TRUE(renderer.isValid()) << file.path;
    const int side = file.path.starts_with("icons/remix/") ? 24
                     : file.path == "icons/logo.svg"       ? 1024
                                                           : 256;
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, side, side)) << file.path;
  }
}

TEST(TemplatePng, SizesAndColours) {
  vexil_ui::testing::qt_app();
  EXPECT_FALSE(template_png(Icon::Blur, 32));
  EXPECT_FALSE(template_png(Icon::Brackets, 32));
  EXPECT_FALSE(template_png(Icon::Gear, 536'870'912));

  const std::optional<QByteArray> tiny = template_png(Icon::Gear, 0);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(QImage::fromData(*tiny, "PNG").size(), QSize(1, 1));

  const std::optional<QByteArray> png = template_png(Icon::Gear, 32);
  ASSERT_TRUE(png);
  const QImage image = QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(32, 32));
  std::set<int> alphas;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb pixel = image.pixel(x, y);
      EXPECT_EQ(qRed(pixel) | qGreen(pixel) | qBlue(pixel), 0) << x << "," << y;
      alphas.insert(qAlpha(pixel));
    }
  }
  EXPECT_GT(alphas.size(), 3u);  // transparent, opaque and antialiased edges
  EXPECT_TRUE(alphas.contains(0));
  EXPECT_TRUE(alphas.contains(255));
  // A 24-unit document fills the square as well.
  const QImage remix = QImage::fromData(*template_png(Icon::ShadowLine, 48), "PNG");
  EXPECT_EQ(remix.size(), QSize(48, 48));
}

TEST(IconPixmaps, ColouredAndCached) {
  vexil_ui::testing::qt_app();
  const QPixmap red = icon_pixmap(Icon::Stop, QColor(255, 0, 0), 16, 2.0);
  EXPECT_EQ(red.size(), QSize(32, 32));
  EXPECT_EQ(red.devicePixelRatio(), 2.0);
  EXPECT_EQ(red.cacheKey(), icon_pixmap(Icon::Stop, QColor(255, 0, 0), 16, 2.0).cacheKey());
  const QImage image = red.toImage().convertToFormat(QImage::Format_ARGB32);
  int red_pixels = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qAlpha(pixel) == 255) {
        EXPECT_EQ(pixel, qRgb(255, 0, 0));
        ++red_pixels;
      }
    }
  }
  EXPECT_GT(red_pixels, 20);
  EXPECT_NE(red.cacheKey(), icon_pixmap(Icon::Stop, QColor(0, 0, 255), 16, 2.0).cacheKey());
}

// Every colour a user picks makes pixmaps of its own: the cache stays within its bound and still
// serves the pixmap just made.
TEST(IconPixmaps, TheCacheKeepsItsBound) {
  vexil_ui::testing::qt_app();
  for (int i = 0; i < 3 * kMaxCachedIconPixmaps; ++i) {
    const QColor colour(i % 256, (i / 256) % 256, 7);
    const QPixmap made = icon_pixmap(Icon::Stop, colour, 12);
    ASSERT_LE(cached_icon_pixmaps(), kMaxCachedIconPixmaps);
    ASSERT_EQ(made.cacheKey(), icon_pixmap(Icon::Stop, colour, 12).cacheKey()) << i;
  }
  EXPECT_GT(cached_icon_pixmaps(), 0);
}

TEST(DrawnIcons, BoxIsAtLeastEightPixels) {
  for (const Icon icon : {Icon::BracketsDashLeft, Icon::Brackets, Icon::BracketsDashRight,
                          Icon::ArrowsVertical, Icon::Blur}) {
    EXPECT_FALSE(drawn_icon_path(icon, QRectF(0, 0, 16, 16)).isEmpty());
  }
  EXPECT_TRUE(drawn_icon_path(Icon::Gear, QRectF(0, 0, 16, 16)).isEmpty());
  // 16 px: inset 2.24, side 11.52; the right bracket's outer end sits at 0.78 of it.
  const QRectF big = drawn_icon_path(Icon::Brackets, QRectF(0, 0, 16, 16)).boundingRect();
  EXPECT_NEAR(big.left(), 2.24 + 0.22 * 11.52, 1e-9);
  EXPECT_NEAR(big.right(), 2.24 + 0.78 * 11.52, 1e-9);
  // 10 px: the inset is 1.4 but the box keeps 8 px.
  const QRectF small = drawn_icon_path(Icon::Brackets, QRectF(0, 0, 10, 10)).boundingRect();
  EXPECT_NEAR(small.width(), (0.78 - 0.22) * 8, 1e-9);
  EXPECT_NEAR(small.top(), 1.4 + 0.16 * 8, 1e-9);
  const QRectF arrows =
      drawn_icon_path(Icon::ArrowsVertical, QRectF(0, 0, 100, 100)).boundingRect();
  EXPECT_NEAR(arrows.top(), 14 + 0.1 * 72, 1e-9);
  EXPECT_NEAR(arrows.left(), 14 + 0.36 * 72, 1e-9);
}

TEST(IconAssets, LoadsHeldDocumentsOnly) {
  const std::optional<QByteArray> gear = IconAssets::load("icons/phosphor/gear.svg");
  ASSERT_TRUE(gear);
  EXPECT_TRUE(gear->startsWith("<svg"));
  EXPECT_FALSE(IconAssets::load("icons/phosphor/nothing.svg"));
  EXPECT_FALSE(IconAssets::load("icons/logo.png"));
  EXPECT_TRUE(IconAssets::list("icons/phosphor").isEmpty());
  EXPECT_TRUE(IconAssets::list("").isEmpty());
}

// Draws every icon at 24 px on light and dark backgrounds into icon_sheet.png in the temporary
// folder (its path is printed), for looking at the set by eye.
TEST(IconSheet, WritesAllIconsForReview) {
  vexil_ui::testing::qt_app();
  const int cell = 40;
  const int columns = 16;
  const int rows = (vexil_icons::ICON_COUNT + columns - 1) / columns;
  QImage sheet(columns * cell, rows * cell * 2, QImage::Format_ARGB32);
  sheet.fill(QColor("#F5F5F7"));
  QPainter painter(&sheet);
  painter.fillRect(0, rows * cell, sheet.width(), rows * cell, QColor("#08080B"));
  for (std::size_t i = 0; i < vexil_icons::ICON_COUNT; ++i) {
    const int x = static_cast<int>(i % columns) * cell + 8;
    const int y = static_cast<int>(i / columns) * cell + 8;
    paint_icon(painter, vexil_icons::icon_at(i), QColor("#1D1D1F"), QRectF(x, y, 24, 24));
    paint_icon(painter, vexil_icons::icon_at(i), QColor("#F4F4F6"),
               QRectF(x, y + rows * cell, 24, 24));
  }
  painter.end();
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "icon_sheet.png";
  EXPECT_TRUE(sheet.save(QString::fromStdString(path.string())));
  std::printf("icon sheet: %s\n", path.string().c_str());
}

}  // namespace
}  // namespace vexil_ui::icons
