// Windows that open over an editor draw their content on the screen: the editor's File menu and
// the Settings window, opened over an editor on an X server without a compositing manager, are
// read back from the root window (what the user sees, not the window's own picture): their
// background colour fills them and text recognition reads their words there.
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vexil_capture/ocr.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/editor_driver.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::roads {
namespace {

using windows::screenshots::editor::ShotAnnotateView;

xcb_connection_t* conn() {
  return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The pixels the screen shows in `r` (global coordinates), BGRA with opaque alpha.
std::vector<uint8_t> screen_pixels(const QRect& r) {
  xcb_connection_t* c = conn();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> img(
      xcb_get_image_reply(
          c,
          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(r.x()), int16_t(r.y()),
                        uint16_t(r.width()), uint16_t(r.height()), ~0U),
          nullptr),
      &std::free);
  std::vector<uint8_t> out;
  if (!img || xcb_get_image_data_length(img.get()) < r.width() * r.height() * 4) return out;
  const uint8_t* data = xcb_get_image_data(img.get());
  out.assign(data, data + size_t(r.width()) * r.height() * 4);
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

// The share of pixels within 10 of `want` in each channel.
double share_of(const std::vector<uint8_t>& px, const QColor& want) {
  if (px.empty()) return 0;
  size_t n = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    n += std::abs(px[i] - want.blue()) <= 10 && std::abs(px[i + 1] - want.green()) <= 10 &&
         std::abs(px[i + 2] - want.red()) <= 10;
  return double(n) / double(px.size() / 4);
}

// The words text recognition reads in the screen's pixels of `r`.
std::string read_screen(const QRect& r) {
  const std::vector<uint8_t> px = screen_pixels(r);
  if (px.empty()) return {};
  auto text = vexil_capture::recognize_text(px, uint32_t(r.width()), uint32_t(r.height()));
  return text.ok() ? *text : std::string();
}

class EditorOverlapX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::x11_qt_app();
    previous_ = flow::install_capture_flow(std::make_unique<ShotCaptureFlow>());
    ASSERT_TRUE(input_.ok());
  }
  void TearDown() override {
    flow::install_capture_flow(std::move(previous_));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<ShotAnnotateView*>(w) != nullptr || w == app_->settings_window.data())
        delete w;
    app_->annotate_windows.clear();
    QTest::qWait(50);
  }

  testing::ScopedAppState app_;
  vexil_capture::testing::XTestInput input_;
  testing::EditorDriver driver_{*app_, input_};
  std::unique_ptr<flow::CaptureFlow> previous_;
};

TEST_F(EditorOverlapX11, TheFileMenuAndSettingsDrawOverAnEditor) {
  vexil_core::testing::TempDir dir("editor-overlap");
  ShotAnnotateView* editor = driver_.open_plain(dir.path(), 400, 300);
  ASSERT_NE(editor, nullptr);
  const auto& palette = editor->palette_in_use();

  // The File menu, opened from its button.
  auto* button = editor->findChild<QWidget*>("shot-annotate-file-menu");
  ASSERT_NE(button, nullptr);
  driver_.click(button->mapToGlobal(button->rect().center()));
  QMenu* menu = nullptr;
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "shot-annotate-file-pop" && w->isVisible())
        menu = qobject_cast<QMenu*>(w);
    return menu != nullptr && menu->windowHandle() && menu->windowHandle()->isExposed();
  }));
  // Painted on the screen, the menu's own colour over most of it.
  const QRect menu_rect = menu->frameGeometry().adjusted(8, 8, -8, -8);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
    return share_of(screen_pixels(menu_rect), theme::to_qcolor(palette[theme::Role::Surface])) >
           0.5;
  }));
  const std::string menu_text = read_screen(menu->frameGeometry());
  EXPECT_NE(menu_text.find("Export"), std::string::npos) << menu_text;
  EXPECT_NE(menu_text.find("Copy"), std::string::npos) << menu_text;
  menu->close();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return menu == nullptr || !menu->isVisible(); }));

  // Settings, opened after the editor and laid over its canvas.
  auto* settings = windows::app::settings::open_settings(*app_);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
  const QRect over = editor->frameGeometry();
  settings->move(over.center() - QPoint(settings->width() / 2, settings->height() / 2));
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return settings->frameGeometry().intersects(editor->frameGeometry()); }));
  // Settings painted over the editor where it was moved.
  const QColor background = theme::to_qcolor(
      theme::palette_for(app_->settings.general.theme)[theme::Role::WindowBackground]);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
    return share_of(screen_pixels(settings->geometry().adjusted(20, 20, -20, -20)), background) >
           0.3;
  }));
  const std::string settings_text = read_screen(settings->geometry());
  EXPECT_NE(settings_text.find("Screenshot"), std::string::npos) << settings_text;
}

}  // namespace
}  // namespace vexil_ui::roads
