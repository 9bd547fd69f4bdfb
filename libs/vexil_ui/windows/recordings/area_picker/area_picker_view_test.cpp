// The recording area picker without a window system: a drag and Return store the area and start
// the recording once; too small a selection keeps it open with the error; Escape asks the watch.
#include "vexil_ui/windows/recordings/area_picker/area_picker_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/recordings/area_picker/opener.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"

namespace vexil_ui::windows::recordings::area_picker {
namespace {

using vexil_ui::testing::run_for;

class AreaPicker : public ::testing::Test {
 protected:
  void SetUp() override { i18n::manager::init(std::string("en-US")); }
  void TearDown() override {
    close_recording_pickers(*app_);
    picker_monitors::key_chain().cancel.store(false);
    run_for(5);
  }
  AreaPickerView* picker() {
    return qobject_cast<AreaPickerView*>(app_->area_picker_window.data());
  }
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(picker(), Qt::LeftButton, {}, from);
    QTest::mouseMove(picker(), to);
    QTest::mouseRelease(picker(), Qt::LeftButton, {}, to);
  }
  int calls(const std::string& name) {
    return static_cast<int>(std::count(flow_.calls().begin(), flow_.calls().end(), name));
  }

  testing::QtAppFirst qt_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
};

TEST_F(AreaPicker, ReturnWithNothingKeepsItOpenWithTheError) {
  app_->settings.last_source = vexil_app::settings::RecordSource::Display;
  flow::open_area_picker(*app_);
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(app_->settings.last_source, vexil_app::settings::RecordSource::Area);
  QTest::keyClick(picker(), Qt::Key_Return);
  ASSERT_TRUE(app_->last_error.has_value());
  EXPECT_EQ(*app_->last_error, "Selection must be at least 160\u00D790");
  EXPECT_NE(picker(), nullptr);
  // 159 × 300: still too small, and no Start.
  drag({100, 100}, {259, 400});
  EXPECT_FALSE(picker()->start_button()->isVisible());
  EXPECT_FALSE(picker()->confirm());
  EXPECT_NE(picker(), nullptr);
  EXPECT_EQ(calls("start_or_countdown"), 0);
}

TEST_F(AreaPicker, ConfirmStoresTheAreaAndStartsOnce) {
  flow::open_area_picker(*app_);
  ASSERT_NE(picker(), nullptr);
  const QPointer<AreaPickerView> view = picker();
  // A reverse drag of exactly 160 × 90.
  drag({460, 390}, {300, 300});
  ASSERT_TRUE(view->start_button()->isVisible()) << "valid: Start shows";
  EXPECT_EQ(view->start_button()->y(), 390 + 12);
  const QPoint origin = view->geometry().topLeft();
  view->start_button()->click();
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return calls("start_or_countdown") > 0 && view.isNull(); }));
  vexil_ui::testing::settle();  // a second start would be in by now
  ASSERT_TRUE(app_->settings.last_area.has_value());
  EXPECT_EQ(*app_->settings.last_area,
            (vexil_app::settings::CaptureArea{300 + origin.x(), 300 + origin.y(), 160, 90}));
  EXPECT_EQ(app_->settings.last_source, vexil_app::settings::RecordSource::Area);
  EXPECT_FALSE(app_->last_error.has_value());
  EXPECT_TRUE(view.isNull());
  EXPECT_TRUE(app_->area_picker_window.isNull());
  EXPECT_EQ(calls("start_or_countdown"), 1);
  EXPECT_EQ(calls("close_source_pickers"), 1);
}

TEST_F(AreaPicker, EscapeAndRightClickAskTheWatchWhileTheMonitorsAreArmed) {
  flow::open_area_picker(*app_);
  ASSERT_NE(picker(), nullptr);
  picker_monitors::key_chain().armed.store(true);
  picker_monitors::key_chain().cancel.store(false);
  QTest::keyClick(picker(), Qt::Key_Escape);
  EXPECT_TRUE(picker_monitors::key_chain().cancel.exchange(false));
  QTest::mouseClick(picker(), Qt::RightButton, {}, QPoint(50, 50));
  EXPECT_TRUE(picker_monitors::key_chain().cancel.exchange(false));
  QTest::mouseClick(picker(), Qt::MiddleButton, {}, QPoint(50, 50));
  EXPECT_FALSE(picker_monitors::key_chain().cancel.load());
  // A second open replaces the picker.
  const QPointer<AreaPickerView> first = picker();
  flow::open_area_picker(*app_);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return first.isNull(); }));
  EXPECT_NE(picker(), nullptr);
}

TEST_F(AreaPicker, TheRecordAreaCommandOpensThePickerOnlyBeforeTheTakeRuns) {
  auto previous = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  flow::start_record_area(*app_);
  EXPECT_NE(picker(), nullptr);
  flow::close_source_pickers(*app_);
  EXPECT_EQ(picker(), nullptr);
  app_->phase = state::RecordPhase::Recording;
  app_->bars_hidden = true;
  flow::start_record_area(*app_);
  EXPECT_EQ(picker(), nullptr);
  EXPECT_FALSE(app_->bars_hidden) << "the bar is asked for";
  app_->phase = state::RecordPhase::Idle;
  if (!app_->record_bar_window.isNull()) app_->record_bar_window->close();
  app_->record_bar_window.clear();
  if (!app_->capture_bar_window.isNull()) app_->capture_bar_window->close();
  app_->capture_bar_window.clear();
  flow::install_capture_flow(std::move(previous));
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_picker
