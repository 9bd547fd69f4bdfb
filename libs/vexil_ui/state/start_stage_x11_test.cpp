// "Hide other apps" on a real X server under a window manager: the countdown of a display take
// minimises other programs' windows, and every road that ends without a take (a start refused at
// the countdown's end, a cancelled countdown) maps each of them again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_core/testing/servers.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"

namespace vexil_ui::state {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vexil_capture::testing::X11Fixture;

using vexil_ui::testing::wait_for;

enum class Road { RefusedAtTheEnd, Cancelled };

TEST(StartStageX11, EveryRoadWithoutATakeMapsTheHiddenWindowsAgain) {
  testing::x11_qt_app();
  auto fx = X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  if (!fx->window_manager_running()) GTEST_SKIP() << "needs a window manager (openbox)";
  // Two other programs' windows.
  std::vector<xcb_window_t> others;
  for (const int16_t x : {40, 400}) {
    const xcb_window_t w = fx->window(x, 100, 300, 200, 0x336699, /*map=*/false);
    fx->set_pid(w, 1);
    fx->set_wm_class(w, "xterm", "XTerm");
    fx->map(w);
    others.push_back(w);
  }
  fx->sync();
  auto shown = [&](xcb_window_t w) {
    for (const auto& cw : vexil_capture::x11::list_client_windows(fx->conn()))
      if (cw.id == w) return cw.viewable;
    return false;
  };
  auto all_shown = [&](bool want) {
    for (const xcb_window_t w : others)
      if (shown(w) != want) return false;
    return true;
  };
  ASSERT_TRUE(wait_for([&] { return all_shown(true); }));

  StateServices services = testing::ScopedAppState::fixed_services();
  uint64_t free = uint64_t{100} << 30;
  services.free_disk_space = [&free](const fs::path&) -> vexil_core::Result<uint64_t, std::string> {
    return free;
  };
  testing::ScopedAppState app(services);
  vexil_core::testing::TempDir folder("start-stage");
  auto& s = app->settings;
  s.advanced.recordings_folder = folder.path();
  s.last_source = vexil_app::settings::RecordSource::Display;
  s.recording.countdown_secs = 1;
  s.recording.sys_audio_mode = vexil_app::settings::SysAudioMode::Off;
  s.recording.hide_other_apps = true;

  for (const Road road : {Road::RefusedAtTheEnd, Road::Cancelled}) {
    free = uint64_t{100} << 30;
    const Clock::time_point t0 = Clock::now();
    start_or_countdown(*app, t0);
    ASSERT_EQ(app->phase, RecordPhase::Countdown);
    ASSERT_TRUE(wait_for([&] { return all_shown(false); })) << "the countdown hides them";
    if (road == Road::RefusedAtTheEnd) {
      // The disk filled during the countdown.
      free = 1000;
      tick_recording(*app, t0 + 1s);
      EXPECT_EQ(app->phase, RecordPhase::Idle);
      EXPECT_TRUE(app->last_error.has_value());
    } else {
      cancel_countdown(*app);
    }
    EXPECT_TRUE(wait_for([&] { return all_shown(true); })) << int(road);
    vexil_app::recording_stage::stage().wait_idle();
    EXPECT_FALSE(vexil_app::recording_stage::stage().applied()) << int(road);
  }
  for (const xcb_window_t w : others) xcb_destroy_window(fx->conn().raw(), w);
  fx->sync();
}

}  // namespace
}  // namespace vexil_ui::state
