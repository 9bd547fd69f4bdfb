#include "vexil_ui/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/theme/appearance.h"

namespace vexil_ui::theme {
namespace {

using vexil_app::settings::ThemeMode;

TEST(Palettes, EntriesAsTabled) {
  EXPECT_EQ(dark_palette().window_background(), hex(0x08080B));
  EXPECT_EQ(light_palette().window_background(), hex(0xF5F5F7));
  EXPECT_EQ(dark_palette()[Role::PanelBackground], hex(0x121218, 0xEB));
  EXPECT_EQ(light_palette().selection(), hex(0x6C5CE7, 0x59));
  EXPECT_EQ(dark_palette()[Role::AccentTint], hex(0x9B8CFF, 0x40));
  EXPECT_EQ(light_palette()[Role::Brand], hex(0x3051D6));
  EXPECT_FLOAT_EQ(light_palette().key_cap_background().a, 15.0f / 255.0f);
  EXPECT_EQ(&palette_for(ThemeMode::Dark), &dark_palette());
  EXPECT_EQ(&palette_for(ThemeMode::Light), &light_palette());
}

TEST(SystemTheme, PortalFirstThenWindowColour) {
  EXPECT_TRUE(prefers_dark(1u, Qt::white));
  EXPECT_FALSE(prefers_dark(2u, Qt::black));
  EXPECT_TRUE(prefers_dark(0u, QColor("#202020")));  // no preference: the desktop palette decides
  EXPECT_FALSE(prefers_dark(std::nullopt, QColor("#EFEFEF")));
  vexil_ui::testing::qt_app();
  const ThemePalette& system = palette_for(ThemeMode::System);
  EXPECT_TRUE(&system == &dark_palette() || &system == &light_palette());
}

TEST(WindowRoot, DarkWindowShowsItsBackground) {
  vexil_ui::testing::qt_app();
  auto window = std::make_unique<QWidget>();
  window->setWindowTitle("Vexil Test Window");
  auto twin = std::make_unique<QWidget>();
  twin->setWindowTitle("Vexil Test Window");
  window->resize(200, 120);
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(10, 10, 10, 10);
  QWidget* root = window_root("Vexil Test Window", dark_palette(), window.get());
  layout->addWidget(root);
  window->show();
  const QImage shot = window->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(100, 60)), QColor("#08080B"));  // the root
  EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor("#08080B"));     // the tinted window around it
  EXPECT_EQ(root->palette().color(QPalette::WindowText), QColor("#F4F4F6"));
  EXPECT_EQ(twin->palette().color(QPalette::Window), QColor("#08080B"));  // same title: tinted

  // The next render with the light palette changes both.
  QWidget* light = window_root("Vexil Test Window", light_palette(), window.get());
  delete layout->replaceWidget(root, light);  // the old item is ours to free
  delete root;
  const QImage again = window->grab().toImage();
  EXPECT_EQ(QColor(again.pixel(100, 60)), QColor("#F5F5F7"));
  EXPECT_EQ(QColor(again.pixel(2, 2)), QColor("#F5F5F7"));
}

// A style sheet reads both forms of a colour back as it was meant: the 0-1 alpha of a palette
// colour and the 0-255 alpha of an 8-bit one paint the same, over black.
TEST(StyleSheetColour, BothFormsPaintTheColourMeant) {
  vexil_ui::testing::qt_app();
  struct Case {
    QString sheet_colour;
    QColor painted;
  };
  const Case cases[] = {
      {css_color(hex(0x6C5CE7)), QColor(0x6C, 0x5C, 0xE7)},
      {css_color(QColor(0x6C, 0x5C, 0xE7)), QColor(0x6C, 0x5C, 0xE7)},
      {css_color(QColor(200, 100, 50, 0)), QColor(0, 0, 0)},
      {css_color(hex(0xFFFFFF, 0)), QColor(0, 0, 0)},
      {css_color(QColor(255, 255, 255, 128)), QColor(128, 128, 128)},
      {css_color(hex(0xFFFFFF, 128)), QColor(127, 127, 127)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet_colour.toStdString());
    QWidget back;
    back.resize(20, 20);
    back.setStyleSheet(QStringLiteral("QWidget#back { background: black; }"));
    back.setObjectName("back");
    auto* front = new QWidget(&back);
    front->setObjectName("front");
    front->setGeometry(0, 0, 20, 20);
    front->setAttribute(Qt::WA_StyledBackground);
    front->setStyleSheet(QStringLiteral("QWidget#front { background: %1; }").arg(c.sheet_colour));
    back.setAttribute(Qt::WA_StyledBackground);
    const QImage shot = back.grab().toImage();
    const QColor got(shot.pixel(10, 10));
    EXPECT_NEAR(got.red(), c.painted.red(), 1);
    EXPECT_NEAR(got.green(), c.painted.green(), 1);
    EXPECT_NEAR(got.blue(), c.painted.blue(), 1);
  }
}

}  // namespace
}  // namespace vexil_ui::theme
