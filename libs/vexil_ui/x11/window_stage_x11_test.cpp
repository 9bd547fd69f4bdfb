// The desktop stage on a real X server, as the program puts the two together (the stage knows no
// window system; the X11 windows are handed to it): under a window manager the windows of other
// programs are minimised while the stage is applied and come back when it is restored, ours stay
// and keep the focus; without a window manager the stage does nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/app_windows.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"

namespace vexil_app::recording_stage {
namespace {

namespace x11 = vexil_capture::x11;
using vexil_capture::testing::X11Fixture;
using vexil_core::testing::poll_until;

class WindowStageX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    layer_ = x11::x11_app_windows(fx_->conn().display_name());
    stage_ = std::make_unique<DesktopStage>(*layer_, temp_.path() / "recording-stage.json",
                                            int32_t(::getpid()));
  }
  void TearDown() override {
    if (stage_) stage_->restore_stage();
  }

  // A mapped top-level window of the program `pid` (0: one that names no process).
  xcb_window_t app_window(int16_t x, uint32_t pid, const std::string& app) {
    const xcb_window_t w = fx_->window(x, 100, 200, 150, 0x336699, /*map=*/false);
    if (pid) fx_->set_pid(w, pid);
    fx_->set_wm_class(w, app, app);
    fx_->map(w);
    return w;
  }
  bool iconic(xcb_window_t w) const {
    const auto& c = fx_->conn();
    auto state = c.property(w, c.atom("WM_STATE"), 8);
    return state && state->first_u32() == 3u;
  }
  bool shown(xcb_window_t w) const {
    for (const auto& cw : x11::list_client_windows(fx_->conn()))
      if (cw.id == w) return cw.viewable;
    return false;
  }

  settings::testing::TempDir temp_;
  std::unique_ptr<X11Fixture> fx_;
  std::unique_ptr<vexil_capture::AppWindows> layer_;
  std::unique_ptr<DesktopStage> stage_;
};

StageOptions other_apps() {
  StageOptions o;
  o.hide_other_apps = true;
  return o;
}

TEST_F(WindowStageX11, OtherProgramsWindowsGoAndComeBackOursStay) {
  if (!fx_->window_manager_running()) GTEST_SKIP() << "needs a window manager (openbox)";
  const xcb_window_t term = app_window(40, 1, "XTerm");
  const xcb_window_t note = app_window(300, 0, "Xmessage");
  const xcb_window_t ours = app_window(560, uint32_t(::getpid()), "Glimmet");
  fx_->activate(ours);
  ASSERT_TRUE(stage_->can_hide_other_apps());

  ASSERT_TRUE(stage_->apply_stage(other_apps()));
  EXPECT_TRUE(poll_until([&] { return iconic(term) && iconic(note); }));
  EXPECT_FALSE(shown(term));
  EXPECT_FALSE(shown(note));
  EXPECT_TRUE(shown(ours));
  EXPECT_FALSE(iconic(ours));

  stage_->restore_stage();
  EXPECT_TRUE(poll_until([&] { return shown(term) && shown(note); }));
  EXPECT_FALSE(iconic(term) || iconic(note));
  EXPECT_TRUE(shown(ours));
  // The window the user was in keeps the focus.
  EXPECT_TRUE(
      poll_until([&] { return x11::active_window(fx_->conn()) == std::optional<uint32_t>(ours); }));
}

TEST_F(WindowStageX11, ACrashedStageBringsTheWindowsBackAtTheNextLaunch) {
  if (!fx_->window_manager_running()) GTEST_SKIP() << "needs a window manager (openbox)";
  const xcb_window_t term = app_window(40, 1, "XTerm");
  ASSERT_TRUE(stage_->apply_stage(other_apps()));
  ASSERT_TRUE(poll_until([&] { return iconic(term); }));
  // A new process: another pid, the record on disk alone.
  auto layer = x11::x11_app_windows(fx_->conn().display_name());
  DesktopStage next_launch(*layer, stage_->state_file(), 1);
  next_launch.restore_stage();
  EXPECT_TRUE(poll_until([&] { return shown(term); }));
}

TEST_F(WindowStageX11, NothingWithoutAWindowManager) {
  if (fx_->window_manager_running()) GTEST_SKIP() << "runs on a server without a window manager";
  const xcb_window_t term = app_window(40, 1, "XTerm");
  EXPECT_FALSE(stage_->can_hide_other_apps());
  EXPECT_FALSE(stage_->apply_stage(other_apps()));
  EXPECT_FALSE(std::filesystem::exists(stage_->state_file()));
  EXPECT_TRUE(shown(term));
}

}  // namespace
}  // namespace vexil_app::recording_stage
