#include "vexil_ui/flow/flow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"

namespace {

namespace vt = vexil_ui::testing;
using vt::logged;
using namespace vexil_ui;
using namespace vexil_ui::flow;

TEST(CaptureFlow, DefaultLogsEachFunctionByName) {
  vt::qt_app();
  vt::ScopedAppState app;
  flow::open_shot_area_picker_with(*app, ShotPickerMode::Scrolling);
  EXPECT_TRUE(logged("open_shot_area_picker_with: not built yet"));
  flow::capture_fullscreen_on(*app, std::nullopt);
  EXPECT_TRUE(logged("capture_fullscreen_on: not built yet"));
  flow::ui_shot_capture_picked_window(*app, 2);
  EXPECT_TRUE(logged("ui_shot::capture_picked_window: not built yet"));
}

TEST(CaptureFlow, PreviousAreaAndTakeoverPromptFollowTheSettings) {
  vt::qt_app();
  vt::ScopedAppState app;
  vt::ScopedCaptureFlow flow;
  app->settings.screenshot.takeover_prompted = false;
  flow::maybe_shot_takeover_prompt(*app);
  app->settings.screenshot.takeover_prompted = true;
  maybe_shot_takeover_prompt(*app);
  flow::shot_previous_area(*app);
  app->settings.screenshot.last_area = vexil_app::settings::CaptureArea{5, 6, 70, 80};
  shot_previous_area(*app);
  EXPECT_EQ(flow.calls(),
            (std::vector<std::string>{"open_shot_takeover_prompt", "open_shot_area_picker_with 0",
                                      "run_shot_capture_from area 5 6 70 80 intent 4"}));
}

TEST(CaptureFlow, InstallingNullPutsTheDefaultBack) {
  vt::qt_app();
  vt::ScopedAppState app;
  {
    vt::ScopedCaptureFlow flow;
    flow::open_shot_history(*app);
    EXPECT_EQ(flow.calls().size(), 1u);
  }
  flow::open_shot_history(*app);
  EXPECT_TRUE(logged("open_shot_history: not built yet"));
}

}  // namespace
