// The Background tab on an X server: its controls by element id, clicks and slider drags that
// change the editor record, and pictures of it (light, dark, en-US, zh-CN) written to
// $VEXIL_LOOK_DIR when that is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/shot_annotate/background/tab.h"

namespace vexil_ui::windows::shot_annotate::background {
namespace {

using vexil_app::shot_package::BackgroundFill;

class BackgroundTabX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::x11_qt_app(); }
};

void settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QTest::qWait(10);
  }
}

void keep_picture(QWidget& tab, const char* name) {
  const char* dir = std::getenv("VEXIL_LOOK_DIR");
  if (!dir) return;
  tab.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST_F(BackgroundTabX11, ClicksAndDragsChangeTheRecord) {
  i18n::manager::init(std::string("en-US"));
  AnnotateState state;
  int changes = 0;
  auto tab = make_background_tab({&state, theme::light_palette(), [&] { ++changes; }});
  tab->resize(300, 640);
  tab->show();
  settle();
  // Without a background: the fill row and the corners slider only.
  EXPECT_TRUE(tab->findChild<QWidget*>("shot-bg-slider-2"));
  EXPECT_FALSE(tab->findChild<QWidget*>("shot-bg-slider-0"));
  keep_picture(*tab, "bg-tab-none-light-en");

  auto* gradient = tab->findChild<QPushButton*>("chip-bg-fill-gradient");
  ASSERT_TRUE(gradient);
  QTest::mouseClick(gradient, Qt::LeftButton);
  settle();
  ASSERT_TRUE(state.background);
  EXPECT_EQ(state.background->gradient_id, 0);
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(tab->findChild<QWidget*>("shot-mesh-4"));
  EXPECT_FALSE(tab->findChild<QWidget*>("shot-mesh-5"));
  QTest::mouseClick(tab->findChild<QPushButton*>("shot-grad-toggle"), Qt::LeftButton);
  settle();
  auto* mesh = tab->findChild<QPushButton*>("shot-mesh-12");
  ASSERT_TRUE(mesh);
  QTest::mouseClick(mesh, Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->gradient_id, 12);

  auto* padding = tab->findChild<QWidget*>("shot-bg-slider-0");
  ASSERT_TRUE(padding);
  const int y = padding->height() / 2;
  QTest::mousePress(padding, Qt::LeftButton, {}, QPoint(6 + (padding->width() - 12) / 2, y));
  QTest::mouseRelease(padding, Qt::LeftButton, {}, QPoint(6 + (padding->width() - 12) / 2, y));
  settle();
  EXPECT_NEAR(state.background->padding, 0.2f, 0.011f);

  QTest::mouseClick(tab->findChild<QPushButton*>("bg-align-top_left"), Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->align, vexil_app::shot_package::BackgroundAlign::TopLeft);
  keep_picture(*tab, "bg-tab-gradient-light-en");
  EXPECT_TRUE(state.undo_stack.empty());
}

TEST_F(BackgroundTabX11, DarkAndChinese) {
  i18n::manager::init(std::string("zh-CN"));
  AnnotateState state;
  state.background = vexil_app::shot_package::BackgroundStyle{};
  state.background->fill = BackgroundFill::Wallpaper;
  state.background->wallpaper_pack = vexil_app::shot_package::WallpaperPack::Macos;
  auto tab = make_background_tab({&state, theme::dark_palette(), [] {}});
  tab->setAutoFillBackground(true);
  QPalette p = tab->palette();
  p.setColor(QPalette::Window, theme::to_qcolor(theme::dark_palette().window_background()));
  p.setColor(QPalette::WindowText, theme::to_qcolor(theme::dark_palette().text()));
  tab->setPalette(p);
  tab->resize(300, 640);
  tab->show();
  settle();
  auto* desktop = tab->findChild<QPushButton*>("chip-pack-macos");
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->text(), QString::fromUtf8("桌面"));
  EXPECT_TRUE(tab->findChild<QWidget*>("bg-blur-4"));
  QTest::mouseClick(tab->findChild<QPushButton*>("bg-blur-3"), Qt::LeftButton);
  settle();
  EXPECT_FLOAT_EQ(state.background->blur, 0.62f);
  keep_picture(*tab, "bg-tab-wallpaper-dark-zh");
  i18n::manager::init(std::string("en-US"));
}

}  // namespace
}  // namespace vexil_ui::windows::shot_annotate::background
