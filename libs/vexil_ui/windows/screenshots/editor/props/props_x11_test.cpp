// The properties panel in a real editor window: a rectangle drawn with XTest turns green from
// its Color swatch, and Ctrl+Z brings the red back. With PROPS_SHOT_DIR set the window is also
// written there as a PNG for looking at.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <cstdlib>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/editor_driver.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/props/panel.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor::props {
namespace {

class PropsX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::x11_qt_app(); }
  void SetUp() override {
    previous_ = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<ShotAnnotateView*>(w) != nullptr) delete w;
    app_->annotate_windows.clear();
    flow::install_capture_flow(std::move(previous_));
    QTest::qWait(50);
  }

  testing::ScopedAppState app_;
  vexil_capture::testing::XTestInput input_;
  testing::EditorDriver driver_{*app_, input_};
  std::unique_ptr<flow::CaptureFlow> previous_;
};

TEST_F(PropsX11, ASwatchRecoloursTheDrawnRectangleAndUndoBringsItBack) {
  ASSERT_TRUE(input_.ok());
  vexil_core::testing::TempDir dir("props-swatch");
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  driver_.tap(XK_r);
  const QPoint a = driver_.screen_at(editor, 0.1f, 0.15f),
               b = driver_.screen_at(editor, 0.5f, 0.6f);
  driver_.drag(a, b);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->record().doc.layers().size() == 1; }));
  if (!editor->record().selected_layer) {
    driver_.click(QPoint(a.x(), (a.y() + b.y()) / 2));
    ASSERT_TRUE(
        vexil_ui::testing::wait_for([&] { return editor->record().selected_layer.has_value(); }));
  }

  // The stroke's colour a quarter down the left edge (clear of the selection's handles).
  const auto edge_has = [&](const QColor& want) {
    return testing::EditorDriver::shows_near(editor, QPoint(a.x(), a.y() + (b.y() - a.y()) / 4), 3,
                                             testing::EditorDriver::close_to(want));
  };
  const QColor red(0xEF, 0x44, 0x44), green(0x22, 0xC5, 0x5E);
  EXPECT_TRUE(edge_has(red));

  QWidget* swatch = editor->props_panel()->findChild<QWidget*>("shot-color-#22C55E");
  ASSERT_NE(swatch, nullptr);
  ASSERT_TRUE(swatch->isVisible());
  driver_.click(swatch->mapToGlobal(swatch->rect().center()));
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return editor->record().doc.layers()[0].layer.color.value == 0x22C55E; }));
  EXPECT_TRUE(edge_has(green));
  if (const char* out = std::getenv("PROPS_SHOT_DIR"))
    editor->grab().save(QString("%1/editor-props.png").arg(out));

  editor->activateWindow();
  driver_.tap(XK_z, true);
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return editor->record().doc.layers()[0].layer.color.value == 0xEF4444; }));
  EXPECT_TRUE(edge_has(red));
}

// Pictures to look at (light, dark, en-US, zh-CN), not a check: disabled in the test runs; run it
// with --gtest_also_run_disabled_tests --gtest_filter=PropsX11.* and PROPS_SHOT_DIR set.
TEST_F(PropsX11, DISABLED_ScreensForLooking) {
  const char* out = std::getenv("PROPS_SHOT_DIR");
  if (out == nullptr) GTEST_SKIP() << "PROPS_SHOT_DIR not set";
  vexil_core::testing::TempDir dir("props-screens");
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  editor->choose_tool(Tool::text);
  editor->apply_palette(theme::light_palette());
  editor->sync();
  QTest::qWait(300);
  editor->grab().save(QString("%1/text-tool-light.png").arg(out));
  editor->apply_palette(theme::dark_palette());
  editor->sync();
  QTest::qWait(300);
  editor->grab().save(QString("%1/text-tool-dark.png").arg(out));
  QWidget* font_button = editor->props_panel()->findChild<QWidget*>("shot-font-dd");
  ASSERT_NE(font_button, nullptr);
  QTest::mouseClick(font_button, Qt::LeftButton, {}, font_button->rect().center());
  QTest::qWait(300);
  editor->grab().save(QString("%1/font-menu-dark.png").arg(out));
  delete editor;
  app_->annotate_windows.clear();

  i18n::manager::init(std::string("zh-CN"));
  editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  editor->choose_tool(Tool::step);
  QTest::qWait(300);
  editor->grab().save(QString("%1/step-tool-zh.png").arg(out));
  i18n::manager::init(std::string("en-US"));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::props
