// Picker control, deferred capture actions and file drags, without a display.
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/shared/drag.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"

// Qt's tray icon window goes by this class name; a stand-in of the same name.
class QSystemTrayIconSys : public QWidget {
  Q_OBJECT
};

namespace vexil_ui::windows {
namespace {

// Runs the deferred work queued so far: deferred closures run in order.
void run_deferred() {
  bool ran = false;
  shell::defer([&ran] { ran = true; });
  EXPECT_TRUE(vexil_ui::testing::wait_for([&ran] { return ran; }));
}

class RecordingPicker : public PickerWindow {
 public:
  using PickerWindow::PickerWindow;
  std::vector<dwell_kinds::DwellKind> applied;
  void apply_dwell(dwell_kinds::DwellKind action) override { applied.push_back(action); }
};

TEST(ShotPickers, CloseWithNoneOpenStillResetsTheFlagsAndRemovesTheMonitors) {
  testing::qt_app();
  testing::ScopedAppState app;
  picker_monitors::install_picker_monitors(picker_monitors::KeyGrab::EscapeOnly);
  app->picker_activation = true;
  app->region_playback = true;
  state::DockRequests& dock = state::dock_requests();
  dock.record_activation(true);
  dock.set_reveals_suppressed(true);
  dock.request_reveal();
  close_shot_pickers(*app);
  EXPECT_FALSE(app->picker_activation);
  EXPECT_FALSE(app->region_playback);
  EXPECT_EQ(dock.take_activation(), state::ActivationChange::None);
  EXPECT_FALSE(dock.reveals_suppressed());
  EXPECT_FALSE(dock.take_reveal());
  EXPECT_FALSE(picker_monitors::key_chain().armed);

  // The monitors' application-wide filter is gone: a right press reaches a window again.
  struct PressCounter : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  } window;
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &right);
  EXPECT_EQ(window.presses, 1);
}

TEST(ShotPickers, CloseFindsEveryPickerEvenUnlisted) {
  testing::qt_app();
  testing::ScopedAppState app;
  QPointer<QWidget> area = new RecordingPicker(PickerWindow::Kind::Area);
  QPointer<QWidget> window = new RecordingPicker(PickerWindow::Kind::Window);
  QPointer<QWidget> mini = new RecordingPicker(PickerWindow::Kind::RegionPlayMini);
  for (QWidget* w : {area.data(), window.data(), mini.data()}) {
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  }
  app->shot_area_pickers.push_back(area);  // the window picker was never listed
  close_shot_pickers(*app);
  EXPECT_TRUE(vexil_ui::testing::wait_for(
      [&] { return area.isNull() && window.isNull() && mini.isNull(); }));
  EXPECT_TRUE(app->shot_area_pickers.empty());
  EXPECT_TRUE(app->shot_window_pickers.empty());
}

TEST(ShotPickers, ActionReachesTheOpenMenuAndRespectsSubmenus) {
  testing::qt_app();
  testing::ScopedAppState app;
  RecordingPicker area(PickerWindow::Kind::Area);
  RecordingPicker window(PickerWindow::Kind::Window);
  app->shot_area_pickers.push_back(&area);
  app->shot_window_pickers.push_back(&window);
  using enum dwell_kinds::DwellKind;
  EXPECT_FALSE(broadcast_picker_action(*app, kDelayPage));  // no menu open anywhere

  window.dwell_menu_open = true;
  window.dwell_submenu = 1;
  // Taken, but dropped inside the submenu.
  EXPECT_TRUE(broadcast_picker_action(*app, kCaptureDefault));
  EXPECT_TRUE(broadcast_picker_action(*app, kDelayPage));  // a submenu action
  EXPECT_EQ(window.applied, (std::vector<dwell_kinds::DwellKind>{kDelayPage}));

  area.dwell_menu_open = true;  // area pickers come first; later pickers get nothing
  EXPECT_TRUE(broadcast_picker_action(*app, kApplyDefaultFixed));
  EXPECT_EQ(area.applied, (std::vector<dwell_kinds::DwellKind>{kApplyDefaultFixed}));
  EXPECT_EQ(window.applied.size(), 1u);
}

TEST(ShotPickers, HideHomeKeepsSettingsAndPanels) {
  testing::qt_app();
  testing::ScopedAppState app;
  QWidget home, settings, panel(nullptr, Qt::Tool);
  home.setWindowTitle("Glimmet");
  settings.setWindowTitle(" Settings ");
  panel.setWindowTitle("Vexil Shot Toast");
  for (QWidget* w : {&home, &settings, &panel}) w->show();
  app->settings.screenshot.include_vexil = true;
  hide_home_for_shot(*app);
  EXPECT_TRUE(home.isVisible());
  EXPECT_TRUE(app->sharing.include_own_windows);
  app->settings.screenshot.include_vexil = false;
  hide_home_for_shot(*app);
  EXPECT_FALSE(home.isVisible());
  EXPECT_TRUE(settings.isVisible());
  EXPECT_TRUE(panel.isVisible());
  EXPECT_FALSE(app->sharing.include_own_windows);
}

TEST(ShotPickers, WhatAShotHidesComesBackOnEveryRoadButTheTrayIsNeverHidden) {
  testing::qt_app();
  testing::ScopedAppState app;
  app->settings.screenshot.include_vexil = false;
  QSystemTrayIconSys tray;
  struct Road {
    const char* name;
    bool capture;  // a capture job holds the windows past the pickers' close
  };
  for (const Road road : {Road{"cancelled", false}, Road{"captured", true}}) {
    SCOPED_TRACE(road.name);
    QWidget history;
    auto* closed = new QWidget;
    history.setWindowTitle("History");
    for (QWidget* w : {static_cast<QWidget*>(&history), closed, static_cast<QWidget*>(&tray)})
      w->show();
    hide_home_for_shot(*app);
    EXPECT_TRUE(tray.isVisible());
    EXPECT_FALSE(history.isVisible());
    EXPECT_FALSE(closed->isVisible());
    delete closed;  // a window closed meanwhile is passed over

    close_shot_pickers(*app);
    if (road.capture) hold_home_hidden();  // the job starts in the handler that closed them
    run_deferred();
    if (road.capture) {
      EXPECT_FALSE(history.isVisible());  // still being taken
      release_home_hidden();
    }
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return history.isVisible(); }));
    EXPECT_TRUE(tray.isVisible());
  }
  // A picker opened again keeps them hidden: closing the one before it shows nothing.
  QWidget history;
  history.show();
  hide_home_for_shot(*app);
  close_shot_pickers(*app);
  RecordingPicker picker(PickerWindow::Kind::Area);
  app->shot_area_pickers.push_back(&picker);
  run_deferred();
  EXPECT_FALSE(history.isVisible());
  app->shot_area_pickers.clear();
  show_home_after_shot();
  EXPECT_TRUE(history.isVisible());
}

TEST(DeferredCaptureActions, RunAfterTheirHandler) {
  testing::qt_app();
  std::vector<std::string> order;
  QTimer::singleShot(0, [&] {
    order.push_back("handler begins");
    shell::defer([&] { order.push_back("closure"); });
    order.push_back("handler ends");
  });
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"handler begins", "handler ends", "closure"}));
}

TEST(ShotDrag, PictureFitsAndNothingStartsWithoutAButton) {
  testing::qt_app();
  EXPECT_EQ(drag_image_size({1920, 1080}), QSize(128, 72));
  EXPECT_EQ(drag_image_size({64, 64}), QSize(64, 64));
  EXPECT_EQ(drag_image_size({1, 500}), QSize(96, 96));
  vexil_app::settings::testing::TempDir dir;
  const auto path = dir / "Glimmet-1.png";
  QImage image(1920, 1080, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
  EXPECT_EQ(drag_pixmap(path).size(), QSize(128, 72));
  QWidget source;
  ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
  EXPECT_FALSE(begin_image_drag(&source, path));
  QMimeData foreign;
  foreign.setData("text/uri-list", "file:///tmp/a.png\r\n");
  EXPECT_FALSE(is_own_drag(&foreign));
}

}  // namespace
}  // namespace vexil_ui::windows

#include "shot_pickers_test.moc"
