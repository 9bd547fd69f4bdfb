// The 3D, Transform and Watermark tabs and the overlay panel side by side in a window of their
// own on the X server, light and dark: the panels map, lay out and take real pointer clicks.
// VEXIL_TABS_HOLD_MS keeps the window up that long for a look at it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/transform_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark_tab.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/overlays/panel.h"

namespace vexil_ui::windows::screenshots::editor::look {
namespace {

void show_panels(const theme::ThemePalette& palette) {
  testing::x11_qt_app();
  if (const char* lang = std::getenv("VEXIL_TABS_LANG")) i18n::manager::init(std::string(lang));
  Shot shot;
  shot.width = 400;
  shot.height = 300;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(400) * 300 * 4, 200);
  AnnotateState state = new_state(shot, {}, OpeningLook{}, false);
  overlays::add_overlay(
      state, std::make_shared<const std::vector<uint8_t>>(size_t(40) * 30 * 4, 90), 40, 30, "ref");
  QWidget window;
  window.setWindowTitle("Glimmet tabs");
  window.setStyleSheet(
      QString("QWidget#tabs-root { background: %1; } QLabel { background: transparent; }")
          .arg(theme::to_qcolor(palette.window_background()).name()));
  window.setObjectName("tabs-root");
  auto* row = new QHBoxLayout(&window);
  std::vector<kit::TabPanel*> panels;
  kit::TabHost host;
  host.state = &state;
  host.palette = &palette;
  host.apply = [&](const Effects& e) {
    if (e.redraw)
      for (kit::TabPanel* p : panels) p->sync();
  };
  panels.push_back(make_shot3d_tab(host, &window));
  panels.push_back(make_transform_tab(host, &window));
  panels.push_back(make_watermark_tab(host, &window));
  panels.push_back(overlays::make_overlay_panel(
      host, [] {}, &window));
  for (kit::TabPanel* p : panels) {
    p->setFixedWidth(280);
    row->addWidget(p, 0, Qt::AlignTop);
  }
  window.resize(1160, 900);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mouseClick(window.findChild<QWidget*>("d3-preset-hero"), Qt::LeftButton);
  QTest::mouseClick(window.findChild<QWidget*>("shot-xform-rot-90"), Qt::LeftButton);
  QTest::mouseClick(window.findChild<QWidget*>("shot-wm-BottomRight"), Qt::LeftButton);
  QTest::mouseClick(window.findChild<QWidget*>("shot-ov-mode-1"), Qt::LeftButton);
  EXPECT_EQ(active_preset(state), 1u);
  EXPECT_EQ(state.transform.rotate, 90);
  ASSERT_TRUE(state.watermark);
  EXPECT_EQ(state.watermark->anchor, WatermarkAnchor::BottomRight);
  EXPECT_EQ(state.overlay_compare, OverlayCompare::Flash);
  const char* hold = std::getenv("VEXIL_TABS_HOLD_MS");
  QTest::qWait(hold ? std::atoi(hold) : 50);
}

TEST(TabsWindow, LightPanelsTakeClicks) { show_panels(theme::light_palette()); }
TEST(TabsWindow, DarkPanelsTakeClicks) { show_panels(theme::dark_palette()); }

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::look
