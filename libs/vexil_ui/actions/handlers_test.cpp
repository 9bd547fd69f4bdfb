#include "vexil_ui/actions/handlers.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"

namespace {

namespace vt = vexil_ui::testing;
using namespace std::chrono_literals;
using vexil_ui::actions::Action;
using vexil_ui::actions::ActionKind;
using vexil_ui::state::AppState;
using vexil_ui::state::RecordPhase;
using Clock = std::chrono::steady_clock;

struct Handlers : ::testing::Test {
  Handlers() {
    app->settings.screenshot.takeover_prompted = true;
    QObject::connect(app.operator->(), &AppState::changed, [this] { ++notifications; });
  }
  vt::QtAppFirst qt;
  vt::ScopedAppState app;
  vt::ScopedCaptureFlow flow;
  int notifications = 0;
};

TEST(HandlerTable, EdgeCases) {
  vt::QtAppFirst qt;
  const Clock::time_point now = Clock::now();
  const struct Case {
    const char* name;
    ActionKind kind;
    std::function<void(AppState&)> given;
    std::vector<std::string> calls;
    int notifications;
    std::function<void(AppState&)> then;
  } cases[] = {
      {"stop while idle: no notification, the helpers still close",
       ActionKind::StopRecording,
       [](AppState&) {},
       {"close_speaker_notes"},
       0,
       [](AppState& s) { EXPECT_FALSE(s.stop_requested); }},
      {"stop while starting: only the flag",
       ActionKind::StopRecording,
       [](AppState& s) { s.phase = RecordPhase::Starting; },
       {"close_speaker_notes"},
       1,
       [](AppState& s) { EXPECT_TRUE(s.stop_requested); }},
      {"stop 2.5 s after the resume",
       ActionKind::StopRecording,
       [now](AppState& s) {
         s.phase = RecordPhase::Recording;
         s.active_ms = 1000;
         s.resumed_at = now - 2500ms;
       },
       {"begin_save", "close_speaker_notes"},
       1,
       [now](AppState& s) {
         // The 2.5 s since the resume and the time this test has run so far: no bound that a
         // slow machine could break.
         const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - now);
         EXPECT_GE(s.active_ms, 3500u);
         EXPECT_LE(s.active_ms, 3500u + static_cast<uint64_t>(ran.count()));
         EXPECT_FALSE(s.resumed_at);
       }},
      {"stop while paused saves",
       ActionKind::StopRecording,
       [](AppState& s) { s.phase = RecordPhase::Paused; },
       {"begin_save", "close_speaker_notes"},
       1,
       nullptr},
      {"previous area with a remembered area: captured at once",
       ActionKind::ScreenshotPreviousArea,
       [](AppState& s) {
         s.settings.screenshot.takeover_prompted = false;
         s.settings.screenshot.last_area = vexil_app::settings::CaptureArea{3, 4, 50, 60};
       },
       {"open_shot_takeover_prompt", "run_shot_capture_from area 3 4 50 60 intent 4"},
       0,
       nullptr},
      {"previous area without one: the plain picker",
       ActionKind::ScreenshotPreviousArea,
       [](AppState&) {},
       {"open_shot_area_picker_with 0"},
       0,
       nullptr},
      {"capture text before the takeover prompt was answered",
       ActionKind::CaptureText,
       [](AppState& s) { s.settings.screenshot.takeover_prompted = false; },
       {"open_shot_takeover_prompt", "open_shot_area_picker_with 1"},
       0,
       nullptr},
      {"record area while recording: only the bar",
       ActionKind::RecordArea,
       [](AppState& s) { s.phase = RecordPhase::Recording; },
       {},
       0,
       nullptr},
      {"record window during the countdown opens the picker",
       ActionKind::RecordWindow,
       [](AppState& s) { s.phase = RecordPhase::Countdown; },
       {"open_window_picker"},
       0,
       nullptr},
      {"hide while idle hides the capture bar",
       ActionKind::HideRecordBar,
       [](AppState&) {},
       {"hide_idle_capture_bar"},
       0,
       [](AppState& s) { EXPECT_FALSE(s.bars_hidden); }},
      {"hide while recording with no bar: the flag only",
       ActionKind::HideRecordBar,
       [](AppState& s) { s.phase = RecordPhase::Recording; },
       {},
       0,
       [](AppState& s) { EXPECT_TRUE(s.bars_hidden); }},
      {"restart keeps the helpers open",
       ActionKind::RestartRecording,
       [](AppState&) {},
       {"restart_recording"},
       1,
       nullptr},
      {"cancel closes them",
       ActionKind::CancelRecording,
       [](AppState&) {},
       {"cancel_recording", "close_speaker_notes"},
       1,
       nullptr},
      {"scrolling capture",
       ActionKind::ScrollingCapture,
       [](AppState&) {},
       {"open_shot_area_picker_with 5"},
       0,
       nullptr},
      {"the UI snapshot",
       ActionKind::ShotUiWindows,
       [](AppState&) {},
       {"ui_shot::show_pick_badges"},
       0,
       nullptr},
      {"no effect", ActionKind::RenameProject, [](AppState&) {}, {}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt::ScopedAppState fresh;
    vt::ScopedCaptureFlow calls;
    fresh->settings.screenshot.takeover_prompted = true;
    int told = 0;
    QObject::connect(fresh.operator->(), &AppState::changed, [&told] { ++told; });
    c.given(*fresh);
    vexil_ui::actions::perform(*fresh, Action{c.kind});
    EXPECT_EQ(calls.calls(), c.calls);
    EXPECT_EQ(told, c.notifications);
    if (c.then) c.then(*fresh);
  }
}

TEST_F(Handlers, StopClosesTheAreaFrameAndTheCameraWindow) {
  auto guide = std::make_unique<QWidget>();
  auto camera = std::make_unique<QWidget>();
  guide->show();
  camera->show();
  app->area_guide_window = guide.get();
  app->camera_pip_window = camera.get();
  vexil_ui::actions::perform(*app, Action{ActionKind::StopRecording});
  EXPECT_TRUE(app->area_guide_window.isNull());
  EXPECT_TRUE(app->camera_pip_window.isNull());
  EXPECT_FALSE(guide->isVisible());
  EXPECT_FALSE(camera->isVisible());
  EXPECT_EQ(notifications, 0);
}

TEST_F(Handlers, ThePickedBadgeReachesTheSnapshot) {
  vexil_ui::actions::perform(*app, Action{ActionKind::ShotUiPick, 3});
  EXPECT_EQ(flow.calls(), std::vector<std::string>{"ui_shot::capture_picked_window 3"});
}

}  // namespace
