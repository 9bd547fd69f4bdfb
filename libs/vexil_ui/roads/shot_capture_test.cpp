// The timed shot over an injected clock, and the delivery's defaults without a display.
#include "vexil_ui/roads/shot_capture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/countdown/countdown.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"

namespace vexil_ui::roads {
namespace {

using vexil_capture::CaptureTarget;

// The clock: every wait is kept until the test lets a second pass.
struct ManualClock {
  struct Wait {
    std::chrono::milliseconds delay;
    QPointer<const QObject> context;
    std::function<void()> fn;
  };
  std::vector<Wait> waits;

  // Runs the waits that were due after one more second.
  void second() {
    auto due = std::move(waits);
    waits.clear();
    for (auto& w : due)
      if (!w.context.isNull()) w.fn();
  }
};

class TimedShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    windows::shot_services() = windows::ShotServices::system();
    windows::shot_services().screen_available = [] { return true; };
    windows::shot_services().after = [this](std::chrono::milliseconds delay, const QObject* context,
                                            std::function<void()> fn) {
      clock_.waits.push_back({delay, QPointer<const QObject>(context), std::move(fn)});
    };
  }
  void TearDown() override {
    cancel_timed_shot(*app_);
    windows::shot_services() = windows::ShotServices::system();
  }

  windows::screenshots::countdown::ShotCountdownView* countdown() {
    return qobject_cast<windows::screenshots::countdown::ShotCountdownView*>(
        app_->shot_countdown.data());
  }
  std::vector<std::string> captures() {
    std::vector<std::string> out;
    for (const auto& call : flow_.calls())
      if (call.starts_with("run_shot_capture_from")) out.push_back(call);
    return out;
  }

  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
  ManualClock clock_;
};

TEST_F(TimedShotTest, DelayIsClampedToOneToSixty) {
  start_timed_shot(*app_, 0, CaptureTarget::Display{0}, state::ShotIntent::Default);
  ASSERT_NE(countdown(), nullptr);
  EXPECT_EQ(countdown()->seconds(), 1u);
  start_timed_shot(*app_, 90, CaptureTarget::Display{0}, state::ShotIntent::Default);
  ASSERT_NE(countdown(), nullptr);
  EXPECT_EQ(countdown()->seconds(), 60u);
  EXPECT_EQ(countdown()->text(), "Capturing in 60s · Esc to cancel");
}

// The capsule: the toast's size, title and colours, the clock at the left of its text.
TEST_F(TimedShotTest, TheCountdownIsACapsuleInTheToastColours) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    app_->settings.general.theme =
        dark ? vexil_app::settings::ThemeMode::Dark : vexil_app::settings::ThemeMode::Light;
    start_timed_shot(*app_, 3, CaptureTarget::Display{0}, state::ShotIntent::Default);
    windows::screenshots::countdown::ShotCountdownView* view = countdown();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), "shot-countdown");
    EXPECT_EQ(view->windowTitle(), "Timed Screenshot");
    EXPECT_EQ(windows::window_role(view), "Vexil Shot Toast");
    EXPECT_EQ(view->size(), QSize(360, 44));
    const QImage image = view->grab().toImage();
    QColor pill = windows::toast::ShotToastView::pill_colour(dark);
    pill.setAlpha(255);
    EXPECT_EQ(image.pixelColor(180, 4).rgb(), pill.rgb());
    // Something light (the clock or the text) is drawn around the middle row, nothing at the ends.
    int light = 0;
    for (int x = 0; x < image.width(); ++x) light += qGray(image.pixel(x, 22)) > 160;
    EXPECT_GT(light, 20);
    EXPECT_EQ(image.pixelColor(30, 22).rgb(), pill.rgb());
  }
}

TEST_F(TimedShotTest, CountsThreeTwoOneAndFiresOnce) {
  start_timed_shot(*app_, 3, CaptureTarget::Area{10, 20, 300, 200}, state::ShotIntent::Copy);
  std::vector<uint32_t> shown{countdown()->seconds()};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(clock_.waits.size(), 1u);
    EXPECT_EQ(clock_.waits[0].delay, std::chrono::milliseconds(1000));
    clock_.second();
    ASSERT_NE(countdown(), nullptr);
    shown.push_back(countdown()->seconds());
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_TRUE(captures().empty());
  clock_.second();
  EXPECT_EQ(captures(),
            (std::vector<std::string>{"run_shot_capture_from area 10 20 300 200 intent 0"}));
  EXPECT_TRUE(app_->shot_countdown.isNull());
  EXPECT_TRUE(clock_.waits.empty());
  clock_.second();
  EXPECT_EQ(captures().size(), 1u);
}

TEST_F(TimedShotTest, EscapeCancels) {
  start_timed_shot(*app_, 3, CaptureTarget::Display{0}, state::ShotIntent::Default);
  const uint64_t seq = windows::shot_runtime().timed_shot_seq;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(countdown(), &escape);
  // The cancel is deferred past the key handler.
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([&] { return windows::shot_runtime().timed_shot_seq > seq; }));
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return app_->shot_countdown.isNull(); }));
  for (int i = 0; i < 4; ++i) clock_.second();
  EXPECT_TRUE(captures().empty());
}

TEST_F(TimedShotTest, SecondTimedShotReplacesTheFirst) {
  start_timed_shot(*app_, 2, CaptureTarget::Display{0}, state::ShotIntent::Default);
  QPointer<QWidget> first = app_->shot_countdown;
  start_timed_shot(*app_, 3, CaptureTarget::Display{1}, state::ShotIntent::Save);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return first.isNull() || !first->isVisible(); }));
  for (int i = 0; i < 5; ++i) clock_.second();
  EXPECT_EQ(captures(), (std::vector<std::string>{"run_shot_capture_from display 1 intent 1"}));
}

// The URL's self-timer names no target: at the end of the count the full screen under the pointer
// is taken with the intent, never an empty area.
TEST_F(TimedShotTest, WithoutATargetTakesTheFullScreenWhenItEnds) {
  start_timed_shot(*app_, 1, std::nullopt, state::ShotIntent::Save);
  EXPECT_TRUE(flow_.calls().empty() || flow_.calls().back().rfind("capture_fullscreen_on", 0));
  clock_.second();
  ASSERT_FALSE(flow_.calls().empty());
  EXPECT_EQ(flow_.calls().back(), "capture_fullscreen_on none intent 1");
  EXPECT_TRUE(captures().empty());
}

TEST_F(TimedShotTest, FiresWithoutItsWindow) {
  start_timed_shot(*app_, 2, CaptureTarget::Display{0}, state::ShotIntent::Default);
  countdown()->close();
  vexil_ui::testing::settle();  // what the close deferred has run
  for (int i = 0; i < 2; ++i) clock_.second();
  EXPECT_EQ(captures().size(), 1u);
}

// The answer is the display's number: after a removal it is not its place in the list.
TEST(DisplayUnderPointer, EdgesInsideEarlierWinsAndTheNumberIsTheDisplays) {
  std::vector<vexil_capture::ContentDisplay> displays(2);
  displays[0].bounds = {0, 0, 1920, 1080};
  displays[1].bounds = {1920, 0, 1280, 1024};
  EXPECT_EQ(display_under(vexil_capture::Point{100, 100}, displays), 0u);
  EXPECT_EQ(display_under(vexil_capture::Point{1920, 500}, displays), 0u);
  EXPECT_EQ(display_under(vexil_capture::Point{1921, 500}, displays), 1u);
  EXPECT_EQ(display_under(vexil_capture::Point{3200, 1024}, displays), 1u);
  EXPECT_EQ(display_under(vexil_capture::Point{5000, 5000}, displays), 0u);
  EXPECT_EQ(display_under(std::nullopt, displays), 0u);
  displays[0].id = 2;
  displays[1].id = 0;
  EXPECT_EQ(display_under(vexil_capture::Point{100, 100}, displays), 2u);
  EXPECT_EQ(display_under(vexil_capture::Point{2000, 100}, displays), 0u);
  EXPECT_EQ(display_under(vexil_capture::Point{5000, 5000}, displays), 2u);
  EXPECT_EQ(display_under(std::nullopt, {}), 0u);
}

}  // namespace
}  // namespace vexil_ui::roads
