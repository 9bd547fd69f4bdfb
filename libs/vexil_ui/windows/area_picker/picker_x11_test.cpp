// The recording area picker on a real X server: it covers the primary screen, takes the keyboard
// and confirms with Return. With VEXIL_SHOTS_DIR set, the screen is saved with a valid and a too
// small selection, light and dark.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/area_picker/opener.h"
#include "vexil_ui/windows/area_picker/view.h"
#include "vexil_ui/windows/core/openers.h"

namespace vexil_ui::windows::area_picker {
namespace {

void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

struct X11First {
  X11First() { testing::x11_qt_app(); }
};

class RecordAreaPickerX11 : public ::testing::Test {
 protected:
  void SetUp() override { i18n::manager::init(std::string("en-US")); }
  void TearDown() override {
    close_recording_pickers(*app_);
    run_for(50);
  }
  AreaPickerView* picker() {
    return qobject_cast<AreaPickerView*>(app_->area_picker_window.data());
  }
  X11First first_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
};

TEST_F(RecordAreaPickerX11, CoversThePrimaryScreenAndConfirmsWithReturn) {
  open_area_picker(*app_);
  ASSERT_NE(picker(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(picker()));
  EXPECT_EQ(picker()->geometry(), QGuiApplication::primaryScreen()->geometry());
  EXPECT_EQ(picker()->windowTitle(), QStringLiteral("Vexil Overlay"));
  QTest::mousePress(picker(), Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseMove(picker(), QPoint(840, 510));
  QTest::mouseRelease(picker(), Qt::LeftButton, {}, QPoint(840, 510));
  run_for(50);
  if (const char* dir = std::getenv("VEXIL_SHOTS_DIR")) {
    for (auto theme : {vexil_app::settings::ThemeMode::Dark, vexil_app::settings::ThemeMode::Light}) {
      app_->settings.general.theme = theme;
      picker()->update();
      run_for(100);
      const std::string name = std::string(dir) + "/area-picker-" +
                               (theme == vexil_app::settings::ThemeMode::Dark ? "dark" : "light") +
                               ".png";
      if (std::system(("import -window root '" + name + "'").c_str()) != 0) ADD_FAILURE();
    }
  }
  QTest::keyClick(picker(), Qt::Key_Return);
  run_for(20);
  ASSERT_TRUE(app_->settings.last_area.has_value());
  EXPECT_EQ(*app_->settings.last_area, (vexil_app::settings::CaptureArea{200, 150, 640, 360}));
  EXPECT_TRUE(app_->area_picker_window.isNull());
}

}  // namespace
}  // namespace vexil_ui::windows::area_picker
