// The display picker without a window system: its card, Start storing the display and starting
// the recording once, Escape and a right click only asking the watch to cancel.
#include "vexil_ui/windows/recordings/display_picker/display_picker_view.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/recordings/display_picker/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"

namespace vexil_ui::windows::recordings::display_picker {
namespace {

using vexil_app::settings::RecordSource;
using vexil_capture::sources::DisplaySource;

using vexil_ui::testing::run_for;

class DisplayPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    i18n::manager::init(std::string("en-US"));
    app_->settings.last_source = RecordSource::Window;
    app_->settings.last_display = 7;
  }
  void TearDown() override {
    for (auto& p : app_->display_pickers)
      if (!p.isNull()) p->close();
    app_->display_pickers.clear();
    picker_monitors::remove_event_monitors();
    run_for(5);
  }
  // One listed display on the one offscreen screen, numbered `index` in the backend's list.
  void open_one(uint32_t index) {
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    std::vector<DisplaySource> listed(index + 1, DisplaySource{-9999, 0, 0, 1, 1});
    listed[index] = DisplaySource{double(g.x()), double(g.y()), index, uint32_t(g.width()),
                                  uint32_t(g.height())};
    open(*app_, [listed] { return std::optional(listed); });
  }
  DisplayPickerView* picker() {
    return app_->display_pickers.empty()
               ? nullptr
               : qobject_cast<DisplayPickerView*>(app_->display_pickers.front().data());
  }
  int calls(const std::string& name) {
    return int(std::count(flow_.calls().begin(), flow_.calls().end(), name));
  }

  testing::QtAppFirst qt_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
};

TEST_F(DisplayPicker, TheCardNamesTheDisplayAndStartRecordsIt) {
  open_one(1);
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(app_->settings.last_source, RecordSource::Display) << "set on opening";
  const QRect g = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(picker()->geometry(), g);
  EXPECT_EQ(vexil_ui::windows::window_role(picker()), QStringLiteral("Vexil Overlay 1"));
  EXPECT_EQ(picker()->findChild<QLabel*>(QStringLiteral("display-title"))->text(),
            QStringLiteral("Display 2"));
  EXPECT_EQ(picker()->findChild<QLabel*>(QStringLiteral("display-size"))->text(),
            QStringLiteral("%1\u00D7%2").arg(g.width()).arg(g.height()));
  EXPECT_EQ(picker()->findChild<QLabel*>(QStringLiteral("display-hint"))->text(),
            QStringLiteral("Esc or right-click to cancel"));
  // A left click on the dimmed screen does nothing.
  QTest::mouseClick(picker(), Qt::LeftButton, {}, QPoint(5, 5));
  run_for(5);
  EXPECT_EQ(calls("start_or_countdown"), 0);
  picker()->start_button()->click();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return calls("start_or_countdown") > 0; }));
  vexil_ui::testing::settle();  // a second start would be in by now
  EXPECT_EQ(app_->settings.last_display, 1u);
  EXPECT_EQ(app_->settings.last_source, RecordSource::Display);
  EXPECT_EQ(calls("close_source_pickers"), 1);
  EXPECT_EQ(calls("start_or_countdown"), 1);
}

TEST_F(DisplayPicker, ReturnConfirmsEscapeAndRightClickOnlyAskToCancel) {
  open_one(0);
  ASSERT_NE(picker(), nullptr);
  picker_monitors::key_chain().cancel = false;
  QTest::keyClick(picker(), Qt::Key_Escape);
  EXPECT_TRUE(picker_monitors::key_chain().cancel.exchange(false));
  QTest::mouseClick(picker(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(picker_monitors::key_chain().cancel.exchange(false));
  EXPECT_EQ(app_->settings.last_display, 7u) << "cancelling stores nothing";
  QTest::keyClick(picker(), Qt::Key_Return);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return calls("start_or_countdown") > 0; }));
  vexil_ui::testing::settle();
  EXPECT_EQ(app_->settings.last_display, 0u);
  EXPECT_EQ(calls("start_or_countdown"), 1);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::display_picker
