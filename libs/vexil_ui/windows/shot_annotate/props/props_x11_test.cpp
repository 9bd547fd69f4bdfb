// The properties panel in a real editor window: a rectangle drawn with XTest turns green from
// its Color swatch, and Ctrl+Z brings the red back. With PROPS_SHOT_DIR set the window is also
// written there as a PNG for looking at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <fstream>

#include <X11/keysym.h>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/capture/flow.h"
#include "vexil_ui/windows/capture/shot_capture.h"
#include "vexil_ui/windows/shot_annotate/canvas_view.h"
#include "vexil_ui/windows/shot_annotate/geometry.h"
#include "vexil_ui/windows/shot_annotate/props/panel.h"
#include "vexil_ui/windows/shot_annotate/window.h"

namespace vexil_ui::windows::shot_annotate::props {
namespace {

class PropsX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::x11_qt_app(); }
  void SetUp() override { previous_ = install_capture_flow(std::make_unique<ShotCaptureFlow>()); }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<ShotAnnotateView*>(w) != nullptr) delete w;
    app_->annotate_windows.clear();
    install_capture_flow(std::move(previous_));
    QTest::qWait(50);
  }

  void step(int x, int y) {
    input_.move_pointer(x, y);
    input_.sync();
    QTest::qWait(30);
  }
  void drag(QPoint a, QPoint b) {
    step(a.x(), a.y());
    input_.button_down(1);
    input_.sync();
    step((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    step(b.x(), b.y());
    input_.button_up(1);
    input_.sync();
  }
  void click(QPoint at) {
    step(at.x(), at.y());
    input_.button(1);
    input_.sync();
    QTest::qWait(60);
  }
  void tap(uint32_t keysym) {
    input_.key_down(keysym);
    input_.key_up(keysym);
    input_.sync();
    QTest::qWait(40);
  }

  ShotAnnotateView* wait_editor() {
    if (!QTest::qWaitFor([&] { return !app_->annotate_windows.empty(); }, 8000)) return nullptr;
    auto* editor = qobject_cast<ShotAnnotateView*>(app_->annotate_windows.back().data());
    if (editor == nullptr) return nullptr;
    (void)QTest::qWaitFor(
        [&] {
          return editor->windowHandle() && editor->windowHandle()->isExposed() &&
                 editor->picture_composed();
        },
        8000);
    QTest::qWait(100);
    return editor;
  }

  // Opens a plain 400 x 240 picture in an editor and waits for it to be shown and active.
  ShotAnnotateView* open_plain(const std::filesystem::path& dir) {
    std::vector<uint8_t> pixels(size_t(400) * 240 * 4, 0xF2);
    auto png = vexil_app::shot_package::encode_png(pixels, 400, 240);
    if (!png.ok()) return nullptr;
    const auto path = dir / "plain.png";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.value().data()),
               std::streamsize(png.value().size()));
    run::url_commands::handle("glimmet://open-annotate?filepath=" + path.string());
    ShotAnnotateView* editor = wait_editor();
    if (editor == nullptr) return nullptr;
    editor->activateWindow();
    (void)QTest::qWaitFor([&] { return editor->isActiveWindow(); }, 3000);
    return editor;
  }

  testing::ScopedAppState app_;
  vexil_capture::testing::XTestInput input_;
  std::unique_ptr<CaptureFlow> previous_;
};

TEST_F(PropsX11, ASwatchRecoloursTheDrawnRectangleAndUndoBringsItBack) {
  ASSERT_TRUE(input_.ok());
  vexil_core::testing::TempDir dir("props-swatch");
  constexpr uint32_t kWidth = 400, kHeight = 240;
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0xF2);
  auto png = vexil_app::shot_package::encode_png(pixels, kWidth, kHeight);
  ASSERT_TRUE(png.ok());
  const auto path = dir / "plain.png";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.value().data()), std::streamsize(png.value().size()));
  run::url_commands::handle("glimmet://open-annotate?filepath=" + path.string());
  ShotAnnotateView* editor = wait_editor();
  ASSERT_NE(editor, nullptr);
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isActiveWindow(); }, 3000));
  const auto screen_at = [&](float x, float y) {
    const Point v = image_to_view(editor->record(), {x, y});
    return editor->canvas()->mapToGlobal(QPoint(int(v.x), int(v.y)));
  };
  tap(XK_r);
  const QPoint a = screen_at(0.1f, 0.15f), b = screen_at(0.5f, 0.6f);
  drag(a, b);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->record().doc.layers().size() == 1; }, 3000));
  if (!editor->record().selected_layer) {
    click(QPoint(a.x(), (a.y() + b.y()) / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->record().selected_layer.has_value(); }, 3000));
  }

  // The stroke's colour on screen, looked for a few px around the left edge.
  const auto edge_has = [&](const QColor& want) {
    QTest::qWait(300);
    const QImage shot = editor->grab().toImage();
    // A quarter down the left edge: clear of the selection's handles.
    const QPoint local = editor->mapFromGlobal(QPoint(a.x(), a.y() + (b.y() - a.y()) / 4));
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const QColor c = shot.pixelColor(local + QPoint(dx, dy));
        if (std::abs(c.red() - want.red()) <= 8 && std::abs(c.green() - want.green()) <= 8 &&
            std::abs(c.blue() - want.blue()) <= 8)
          return true;
      }
    return false;
  };
  const QColor red(0xEF, 0x44, 0x44), green(0x22, 0xC5, 0x5E);
  EXPECT_TRUE(edge_has(red));

  QWidget* swatch = editor->props_panel()->findChild<QWidget*>("shot-color-#22C55E");
  ASSERT_NE(swatch, nullptr);
  ASSERT_TRUE(swatch->isVisible());
  click(swatch->mapToGlobal(swatch->rect().center()));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return editor->record().doc.layers()[0].layer.color.value == 0x22C55E; }, 3000));
  EXPECT_TRUE(edge_has(green));
  if (const char* out = std::getenv("PROPS_SHOT_DIR"))
    editor->grab().save(QString("%1/editor-props.png").arg(out));

  editor->activateWindow();
  input_.key_down(XK_Control_L);
  tap(XK_z);
  input_.key_up(XK_Control_L);
  input_.sync();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return editor->record().doc.layers()[0].layer.color.value == 0xEF4444; }, 3000));
  EXPECT_TRUE(edge_has(red));
}

// Pictures to look at (light, dark, en-US, zh-CN); runs only with PROPS_SHOT_DIR set.
TEST_F(PropsX11, ScreensForLooking) {
  const char* out = std::getenv("PROPS_SHOT_DIR");
  if (out == nullptr) GTEST_SKIP() << "PROPS_SHOT_DIR not set";
  vexil_core::testing::TempDir dir("props-screens");
  ShotAnnotateView* editor = open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  editor->choose_tool(AnnotateTool::text);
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
  editor = open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  editor->choose_tool(AnnotateTool::step);
  QTest::qWait(300);
  editor->grab().save(QString("%1/step-tool-zh.png").arg(out));
  i18n::manager::init(std::string("en-US"));
}

}  // namespace
}  // namespace vexil_ui::windows::shot_annotate::props
