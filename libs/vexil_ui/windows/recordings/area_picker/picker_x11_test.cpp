// The recording area picker on a real X server: it covers the monitor of the pointer, and on two
// monitors the other one too, takes the keyboard and confirms with Return. With VEXIL_SHOTS_DIR
// set, the screen is saved with a valid and a too small selection, light and dark.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <functional>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/source_picker_x11.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/recordings/area_picker/area_picker_view.h"
#include "vexil_ui/windows/recordings/area_picker/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"

namespace vexil_ui::windows::recordings::area_picker {
namespace {

class RecordAreaPickerX11 : public testing::SourcePickerX11 {
 protected:
  AreaPickerView* picker() {
    return qobject_cast<AreaPickerView*>(app_->area_picker_window.data());
  }
  testing::ScopedCaptureFlow flow_;
};

TEST_F(RecordAreaPickerX11, CoversThePrimaryScreenAndConfirmsWithReturn) {
  // Monitors a suite before added are gone from Qt's list too.
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return QGuiApplication::screens().size() == 1; }));
  flow::open_area_picker(*app_);
  ASSERT_NE(picker(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(picker()));
  EXPECT_EQ(picker()->geometry(), QGuiApplication::primaryScreen()->geometry());
  EXPECT_EQ(vexil_ui::windows::window_role(picker()), QStringLiteral("Vexil Overlay"));
  QTest::mousePress(picker(), Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseMove(picker(), QPoint(840, 510));
  QTest::mouseRelease(picker(), Qt::LeftButton, {}, QPoint(840, 510));
  testing::run_events_for(50);
  if (std::getenv("VEXIL_SHOTS_DIR") != nullptr) {
    for (auto theme :
         {vexil_app::settings::ThemeMode::Dark, vexil_app::settings::ThemeMode::Light}) {
      app_->settings.general.theme = theme;
      picker()->update();
      testing::run_events_for(100);
      save_screen(std::string("area-picker-") +
                  (theme == vexil_app::settings::ThemeMode::Dark ? "dark" : "light"));
    }
  }
  QTest::keyClick(picker(), Qt::Key_Return);
  testing::run_events_for(20);
  ASSERT_TRUE(app_->settings.last_area.has_value());
  EXPECT_EQ(*app_->settings.last_area, (vexil_app::settings::CaptureArea{200, 150, 640, 360}));
  EXPECT_TRUE(app_->area_picker_window.isNull());
}

// On two monitors (xrandr --setmonitor on the one screen) the picker opens on the monitor the
// pointer is on, and its area is in global points there.
TEST_F(RecordAreaPickerX11, OpensOnTheMonitorOfThePointer) {
  const auto xrandr = [](const QStringList& args) {
    return QProcess::execute(QStringLiteral("xrandr"), args) == 0;
  };
  ASSERT_TRUE(xrandr({"--setmonitor", "VexilRecLeft", "960/254x1080/286+0+0", "screen"}) &&
              xrandr({"--setmonitor", "VexilRecRight", "960/254x1080/286+960+0", "none"}));
  struct Monitors {
    std::function<bool(const QStringList&)> run;
    ~Monitors() {
      run({"--delmonitor", "VexilRecRight"});
      run({"--delmonitor", "VexilRecLeft"});
    }
  } monitors{xrandr};
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return QGuiApplication::screens().size() == 2; }));
  QCursor::setPos(1400, 500);
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return QCursor::pos() == QPoint(1400, 500); }));
  flow::open_area_picker(*app_);
  ASSERT_NE(picker(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(picker()));
  EXPECT_EQ(picker()->geometry(), QRect(960, 0, 960, 1080));
  // The left monitor has a panel of its own, owned by this one.
  const std::vector<AreaPickerView*> panels = picker()->panels();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[1]->geometry(), QRect(0, 0, 960, 1080));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(panels[1]));
  QTest::mousePress(picker(), Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(picker(), QPoint(500, 400));
  QTest::mouseRelease(picker(), Qt::LeftButton, {}, QPoint(500, 400));
  testing::run_events_for(50);
  QTest::keyClick(picker(), Qt::Key_Return);
  testing::run_events_for(20);
  ASSERT_TRUE(app_->settings.last_area.has_value());
  EXPECT_EQ(*app_->settings.last_area, (vexil_app::settings::CaptureArea{1060, 100, 400, 300}));
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_picker
