// The record bar without a window system, through a recording capture flow and a fake clock:
// where it opens and how large, the one window of two spawns, a failing window, and what Hide,
// Cancel and Stop do; the watch's closing of the helper windows and its hand-over.
#include "vexil_ui/windows/recordings/record_bar/record_bar_view.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "vexil_app/testing/live_services.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/label_mouse.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/record_bar/opener.h"

namespace vexil_ui::windows::recordings::record_bar {
namespace {
namespace view_test {

using state::RecordPhase;
using text::selectable::SelectableText;
using Clock = std::chrono::steady_clock;

using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

// The lines of the diagnostic ring after the test's mark that end with `text`. Counted over the
// whole ring, a count stops growing once the ring is full and older lines leave it.
constexpr const char* kMark = "record bar test: mark";
int count_log(const std::string& text) {
  int n = 0;
  for (const auto& line : shell::dlog::breadcrumbs()) {
    if (line.ends_with(kMark)) n = 0;
    if (line.ends_with(text)) ++n;
  }
  return n;
}

class RecordBar : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  void SetUp() override {
    i18n::manager::init(std::string("en-US"));
    now_ = Clock::now();
    RecordBarView::set_clock([this] { return now_; });
  }
  void TearDown() override {
    RecordBarView::set_clock(nullptr);
    set_bar_factory(nullptr);
    if (!app_->record_bar_window.isNull()) app_->record_bar_window->close();
    app_->record_bar_window.clear();
    settle();
  }

  RecordBarView* bar() { return qobject_cast<RecordBarView*>(app_->record_bar_window.data()); }
  SelectableText* counter(const char* id) {
    return bar() ? bar()->findChild<SelectableText*>(QString::fromLatin1(id)) : nullptr;
  }
  QToolButton* button(const char* id) {
    return bar() ? bar()->findChild<QToolButton*>(QString::fromLatin1(id)) : nullptr;
  }
  void click(const char* id) {
    QToolButton* b = button(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
    settle();
  }
  int calls(const std::string& name) {
    return static_cast<int>(std::count(flow_.calls().begin(), flow_.calls().end(), name));
  }
  void set_phase(RecordPhase phase) {
    app_->phase = phase;
    app_->notify();
  }

  testing::QtAppFirst qt_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
  Clock::time_point now_;
};

TEST_F(RecordBar, OpensOnceCentredAboveTheBottomOfThePrimaryScreen) {
  app_->phase = RecordPhase::Countdown;
  shell::dlog::log_line(kMark);
  const int huds = count_log("spawn_record_bar: hud");
  flow::spawn_record_bar(*app_);
  flow::spawn_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(count_log("spawn_record_bar: hud"), huds + 1) << "the second spawn finds the bar";
  // The window opens at the size of "00:00:00", then takes that of its clock "00:00" in place.
  EXPECT_TRUE(testing::logged(
      "record_bar: place size=470x56 viewport=490x56 phase=Countdown settled=false"));
  EXPECT_EQ(bar()->size(), QSize(470, 56));
  const QRect d = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(bar()->x(), d.x() + (d.width() - 470) / 2);
  EXPECT_EQ(bar()->y(), d.y() + d.height() - 56 - 28);
  EXPECT_NE(button("bar-cancel-start"), nullptr);
  EXPECT_EQ(button("bar-pause"), nullptr);
  // The bar never has the focus, yet its buttons' tips show.
  EXPECT_TRUE(bar()->testAttribute(Qt::WA_AlwaysShowToolTips));

  // A bar whose window went away is no bar: the next spawn makes one.
  bar()->close();
  settle();
  flow::spawn_record_bar(*app_);
  EXPECT_NE(bar(), nullptr);
  EXPECT_EQ(count_log("spawn_record_bar: hud"), huds + 2);
}

TEST_F(RecordBar, LabeledStyleWidensTheBarAndATakesBarHoldsStill) {
  app_->settings.recording.bar_style = vexil_app::settings::RecordBarStyle::Labeled;
  app_->phase = RecordPhase::Countdown;
  flow::spawn_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  EXPECT_TRUE(testing::logged("viewport=402x72 phase=Countdown settled=true"));
  EXPECT_EQ(bar()->size(), QSize(402, 72));
  bar()->close();
  settle();

  app_->settings.recording.bar_style = vexil_app::settings::RecordBarStyle::Compact;
  app_->phase = RecordPhase::Recording;
  app_->active_ms = 3000;
  app_->resumed_at = now_ - std::chrono::seconds(2);
  app_->live_fps = 35.9f;
  flow::spawn_record_bar(*app_);
  ASSERT_TRUE(wait_for([&] {
    if (bar() == nullptr) return false;
    const BarSize w = bar()->wanted_size();
    return bar()->size() == QSize(int(w.width), int(w.height));
  }));
  // A take's bar is as wide as its counters at their widest, and no narrower than the estimate.
  const QSize take = bar()->size();
  EXPECT_GE(take.width(), 480);
  EXPECT_EQ(take.height(), 56);
  auto* clock = counter("record-bar-clock");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->text(), "00:05");
  auto* fps = counter("record-bar-fps");
  ASSERT_NE(fps, nullptr);
  EXPECT_EQ(fps->text(), "35.9 fps");
  EXPECT_TRUE(fps->property("warning").toBool());
  EXPECT_TRUE(bar()->meter_visible());
  EXPECT_NE(button("bar-left"), nullptr);
  EXPECT_EQ(button("bar-left")->accessibleName(), QStringLiteral("Hide"));

  // The counters change, the bar and its controls hold still: past an hour, at a slow rate with
  // frames dropped, past a gigabyte. The counters are shown whole.
  auto* bytes = counter("record-bar-bytes");
  ASSERT_NE(bytes, nullptr);
  const auto where = [&](const char* id) { return button(id)->mapTo(bar(), QPoint(0, 0)); };
  const QPoint stop = where("bar-stop"), pause = where("bar-pause");
  const int fps_x = fps->mapTo(bar(), QPoint(0, 0)).x();
  for (const uint64_t ms : {uint64_t{3600 * 1000}, uint64_t{36'000 * 1000 - 1000}}) {
    app_->active_ms = ms;
    app_->live_fps = 29.97f;
    app_->recorded_bytes = 2'500'000'000ull;
    app_->notify();
    settle();
    EXPECT_EQ(bar()->size(), take) << ms;
    EXPECT_EQ(where("bar-stop"), stop) << ms;
    EXPECT_EQ(where("bar-pause"), pause) << ms;
    EXPECT_EQ(fps->mapTo(bar(), QPoint(0, 0)).x(), fps_x) << ms;
    for (SelectableText* label : {clock, bytes, fps}) {
      EXPECT_GE(label->width(),
                label->fontMetrics().horizontalAdvance(QString::fromStdString(label->text())))
          << label->objectName().toStdString() << " " << label->text();
      EXPECT_LE(label->mapTo(bar(), QPoint(label->width(), 0)).x(), stop.x())
          << label->objectName().toStdString();
    }
  }
  // A disk warning adds its row below; the width stays.
  app_->disk_warning = state::DiskWarning{"200.0 MB", 1, true};
  app_->notify();
  EXPECT_TRUE(wait_for([&] { return bar()->size() == QSize(take.width(), 82); }));
  EXPECT_EQ(bar()->size(), QSize(take.width(), 82));
  EXPECT_NE(bar()->findChild<QWidget*>(QStringLiteral("disk-warn")), nullptr);
}

TEST_F(RecordBar, FailingWindowLeavesNoHandle) {
  set_bar_factory([](state::AppState&) -> vexil_core::Result<QWidget*, std::string> {
    return vexil_core::err(std::string("no display"));
  });
  app_->phase = RecordPhase::Recording;
  ::testing::internal::CaptureStderr();
  flow::spawn_record_bar(*app_);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("open record bar failed: no display"), std::string::npos) << err;
  EXPECT_TRUE(app_->record_bar_window.isNull());
  set_bar_factory(nullptr);
  flow::switch_to_record_bar(*app_);
  EXPECT_NE(bar(), nullptr) << "the next switch tries again";
}

TEST_F(RecordBar, HideClosesTheBarAndTheRecordingGoesOn) {
  app_->phase = RecordPhase::Recording;
  app_->resumed_at = now_;
  flow::spawn_record_bar(*app_);
  QPointer<RecordBarView> window = bar();
  click("bar-left");
  settle();
  EXPECT_TRUE(app_->bars_hidden);
  EXPECT_TRUE(app_->record_bar_window.isNull());
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(app_->phase, RecordPhase::Recording);
  EXPECT_EQ(calls("begin_save"), 0);
}

TEST_F(RecordBar, CancelWhileStartingAsksToStopOnlyIfStillStarting) {
  app_->phase = RecordPhase::Starting;
  flow::spawn_record_bar(*app_);
  // Pressed without turning the event loop: the bar's own watch would act on the request (and
  // draw the bar anew) before it could be read.
  const auto press = [this](const char* id) {
    QToolButton* b = button(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
  };
  // The phase moved on without a re-render: the button drawn for Starting does nothing.
  app_->phase = RecordPhase::Recording;
  press("bar-left");
  EXPECT_FALSE(app_->stop_requested);
  app_->phase = RecordPhase::Starting;
  press("bar-left");
  EXPECT_TRUE(app_->stop_requested);
  app_->stop_requested = false;
  press("bar-cancel-start");
  EXPECT_TRUE(app_->stop_requested);
}

// The pause button pauses through the flow while recording and continues while paused; its tip
// says which it does.
TEST_F(RecordBar, ThePauseButtonTogglesThroughTheFlowAndNamesItsTurn) {
  struct Case {
    RecordPhase phase;
    const char* name;
  };
  for (const Case c :
       {Case{RecordPhase::Recording, "Pause"}, Case{RecordPhase::Paused, "Continue"}}) {
    if (bar() == nullptr) {
      app_->phase = c.phase;
      flow::spawn_record_bar(*app_);
    } else {
      set_phase(c.phase);
    }
    ASSERT_TRUE(wait_for([&] {
      return button("bar-pause") != nullptr && button("bar-pause")->accessibleName() == c.name;
    })) << c.name;
    const int before = calls("toggle_pause");
    click("bar-pause");
    EXPECT_EQ(calls("toggle_pause"), before + 1) << c.name;
  }
}

TEST_F(RecordBar, StopAddsTheRunningIntervalOnlyWhileRecording) {
  app_->phase = RecordPhase::Paused;
  app_->active_ms = 4000;
  flow::spawn_record_bar(*app_);
  QPointer<QWidget> guide = new QWidget;
  guide->setAttribute(Qt::WA_DeleteOnClose);
  app_->area_guide_window = guide.data();
  click("bar-stop");
  EXPECT_EQ(app_->active_ms, 4000u);
  EXPECT_EQ(calls("begin_save"), 1);
  settle();
  EXPECT_TRUE(guide.isNull()) << "stop closes the area guide";

  set_phase(RecordPhase::Recording);
  app_->resumed_at = now_ - std::chrono::milliseconds(2500);
  app_->notify();
  click("bar-stop");
  EXPECT_EQ(app_->active_ms, 6500u);
  EXPECT_FALSE(app_->resumed_at.has_value());
  EXPECT_EQ(calls("begin_save"), 2);

  // Other phases only notify.
  set_phase(RecordPhase::Saving);
  click("bar-stop");
  EXPECT_EQ(calls("begin_save"), 2);
  EXPECT_EQ(app_->active_ms, 6500u);
}

// The take's counters and the disk warning can be selected and copied: a drag over the clock
// selects from where it began, a double click takes a whole counter, one selection at a time. A
// press on the bar's free part drops it, and the buttons still do what they did.
TEST_F(RecordBar, TheCountersAreSelectedAndCopiedAndTheButtonsStillWork) {
  app_->phase = RecordPhase::Paused;
  app_->active_ms = 3'723'000;
  app_->recorded_bytes = 2'500'000'000ull;
  app_->disk_warning = state::DiskWarning{"200.0 MB", 1, true};
  flow::spawn_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  bar()->show();
  (void)QTest::qWaitForWindowExposed(bar());
  settle();
  SelectableText* clock = counter("record-bar-clock");
  SelectableText* bytes = counter("record-bar-bytes");
  SelectableText* disk =
      bar()->findChild<QWidget*>(QStringLiteral("disk-warn"))->findChild<SelectableText*>();
  ASSERT_TRUE(clock && bytes && disk);
  ASSERT_EQ(clock->text(), "1:02:03");
  // From the right end back to the middle of the clock: its last half.
  const QFontMetrics m(clock->font());
  const int y = clock->height() / 2;
  testing::drag_over(clock, QPoint(clock->width() - 1, y),
                     QPoint(m.horizontalAdvance(QStringLiteral("1:02")) + 1, y));
  EXPECT_EQ(testing::copy_with_keys(clock), QStringLiteral(":03"));
  EXPECT_FALSE(clock->highlight().empty());

  testing::double_click(bytes, QPoint(2, bytes->height() / 2));
  EXPECT_EQ(testing::copy_with_keys(bytes), QString::fromStdString(bytes->text()));
  EXPECT_TRUE(clock->highlight().empty()) << "one selection in the whole program";
  testing::double_click(disk, QPoint(2, disk->height() / 2));
  EXPECT_EQ(testing::copy_with_keys(disk).toStdString(), app_->disk_warning->message());

  // A press on the tray beside the counters drops the selection (and moves the bar).
  QWidget* tray = bar()->findChild<QWidget*>(QStringLiteral("record-bar-tray"));
  QTest::mousePress(tray, Qt::LeftButton, {}, QPoint(tray->width() / 2, 1));
  QTest::mouseRelease(tray, Qt::LeftButton, {}, QPoint(tray->width() / 2, 1));
  EXPECT_FALSE(text::selectable::selected_label().has_value());
  EXPECT_TRUE(disk->highlight().empty());
  QTest::mouseClick(button("bar-stop"), Qt::LeftButton);
  settle();
  EXPECT_EQ(calls("begin_save"), 1);
  text::selectable::clear_label_selection();
  app_->disk_warning.reset();
}

TEST_F(RecordBar, FirstSavingTickClosesTheHelpersOnce) {
  app_->phase = RecordPhase::Recording;
  flow::spawn_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  QPointer<QWidget> guide = new QWidget;
  QPointer<QWidget> pip = new QWidget;
  for (QWidget* w : {guide.data(), pip.data()}) w->setAttribute(Qt::WA_DeleteOnClose);
  app_->area_guide_window = guide.data();
  app_->camera_pip_window = pip.data();
  const int before = calls("close_speaker_notes");
  app_->phase = RecordPhase::Saving;
  for (int i = 0; i < 45; ++i) bar()->tick_now();
  settle();
  EXPECT_TRUE(guide.isNull());
  EXPECT_TRUE(pip.isNull());
  EXPECT_EQ(calls("close_speaker_notes"), before + 1);
}

TEST_F(RecordBar, IdleAtTheFirstTickHandsOverOnce) {
  app_->phase = RecordPhase::Idle;
  flow::spawn_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  QPointer<RecordBarView> window = bar();
  window->tick_now();
  window->tick_now();
  EXPECT_TRUE(wait_for([&] { return window.isNull(); }));
  settle();  // a second hand-over would have come by now
  EXPECT_EQ(calls("switch_to_capture_control_bar screenshot"), 1);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(app_->record_bar_window.isNull());
  EXPECT_TRUE(testing::logged("hand_over_to_capture_control_bar"));
}

// A take on a fake capture, with its bar: the bar's retake and trash buttons act on it.
class RecordBarTake : public ::testing::Test {
 protected:
  RecordBarTake() {
    i18n::manager::init(std::string("en-US"));
    state::install_capture_services(
        [fake = fake_] { return vexil_app::testing::fake_services(fake); });
    app_->settings.advanced.recordings_folder = folder_.path();
    app_->settings.recording.countdown_secs = 0;
    app_->settings.last_source = vexil_app::settings::RecordSource::Display;
  }
  ~RecordBarTake() override {
    if (app_->phase != RecordPhase::Idle) {
      state::stop_sequence(*app_);
      wait_for([&] { return app_->phase == RecordPhase::Idle; }, 10000);
    }
    if (!app_->record_bar_window.isNull()) app_->record_bar_window->close();
    // Tasks of the worker pool let go of the folder.
    wait_for([] { return false; }, 300);
    state::install_capture_services(nullptr);
  }
  bool recording_frames() {
    const uint64_t before = fake_->frames_sent.load();
    return wait_for([&] { return app_->phase == RecordPhase::Recording; }, 10000) &&
           wait_for([&] { return fake_->frames_sent.load() >= before + 3; }, 10000);
  }
  void click(const char* id) {
    if (app_->record_bar_window.isNull()) flow::spawn_record_bar(*app_);
    ASSERT_FALSE(app_->record_bar_window.isNull());
    auto* button = app_->record_bar_window->findChild<QToolButton*>(QString::fromLatin1(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }

  testing::QtAppFirst qt_;
  vexil_ui::testing::NoAnimations no_animations_;
  std::shared_ptr<vexil_app::testing::FakeCapture> fake_ =
      std::make_shared<vexil_app::testing::FakeCapture>();
  vexil_core::testing::TempDir folder_{"record-bar-take"};
  testing::ScopedAppState app_;
};

// Retake starts again in the same folder; the trash stops the take and removes its folder.
TEST_F(RecordBarTake, RetakeKeepsTheFolderAndTheTrashRemovesIt) {
  state::start_or_countdown(*app_);
  ASSERT_TRUE(recording_frames());
  ASSERT_TRUE(app_->bundle_path.has_value());
  const std::filesystem::path bundle = *app_->bundle_path;
  click("bar-rerecord");
  EXPECT_EQ(app_->phase, RecordPhase::Starting);
  ASSERT_TRUE(recording_frames());
  EXPECT_EQ(app_->bundle_path, bundle);
  click("bar-discard-project");
  EXPECT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle; }, 10000));
  EXPECT_TRUE(wait_for([&] { return !std::filesystem::exists(bundle); }, 10000));
}

}  // namespace view_test
}  // namespace
}  // namespace vexil_ui::windows::recordings::record_bar
