#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/threads.h"
#include "vexil_ui/crash/crash.h"
#include "vexil_ui/run/run.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"

namespace {

namespace stdfs = std::filesystem;
using namespace vexil_ui;
using state::PermissionState;
using vexil_app::settings::testing::ScopedEnv;

QApplication& x11_app() { return vexil_ui::testing::x11_qt_app(); }

// The log lines written since the last `mark` (a repeated run writes it again), without their
// time stamps.
std::vector<std::string> lines_after(const std::string& mark) {
  std::vector<std::string> out;
  bool seen = false;
  for (const auto& crumb : shell::dlog::breadcrumbs()) {
    std::string line = crumb.substr(crumb.find(' ') + 1);
    if (line == mark) {
      seen = true;
      out.clear();
    }
    if (seen) out.push_back(line);
  }
  return out;
}

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    x11_app();
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
      env_.emplace_back(std::make_unique<ScopedEnv>(var, dir_.string()));
  }
  void TearDown() override {
    status_item::remove();
    // A permission request runs on a thread of its own and logs when it is answered: it ends
    // here, not in the middle of the next test's log.
    EXPECT_TRUE(vexil_ui::testing::wait_for(
        [] { return vexil_core::testing::threads_named("vexil-perm-request") == 0; }));
  }

  void store_settings(const std::string& json) {
    stdfs::create_directories(dir_ / "Glimmet");
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(dir_ / "Glimmet" / "settings.json", json).ok());
  }

  // Hooks that record their step; permissions as given.
  run::LaunchHooks hooks(PermissionState screen, PermissionState input) {
    run::LaunchHooks h;
    h.state_services = [screen, input] {
      state::StateServices s;
      s.probe_fast = [screen, input] {
        state::PermissionSnapshot p;
        p.screen_recording = screen;
        p.microphone = p.camera = PermissionState::Granted;
        p.input_monitoring = input;
        return p;
      };
      s.probe_full = s.probe_fast;
      s.free_disk_space = [](const stdfs::path&) -> vexil_core::Result<uint64_t, std::string> {
        return uint64_t{100} << 30;
      };
      s.default_mic_is_bluetooth = [] { return false; };
      return s;
    };
    auto step = [this](const char* name) {
      return [this, name](state::AppState& app) {
        steps_.push_back(name);
        handed_.insert(&app);
      };
    };
    h.app_menus = step("menus");
    h.url_task = [this](state::AppState&, run::UrlReceiver) { steps_.push_back("url task"); };
    h.key_bindings = step("key bindings");
    h.dock_reveal_hook = step("dock reveal");
    h.restore_stage = step("restore stage");
    h.action_handlers = step("action handlers");
    h.hotkeys = step("hotkeys");
    h.status_item = [this](state::AppState&) {
      steps_.push_back("status item");
      status_item::set_current([] {});
    };
    h.recording_tick = step("recording tick");
    h.open_record_bar = step("record bar");
    h.update_check = step("update check");
    h.open_permissions = [this](state::AppState&, bool from_launch) {
      steps_.push_back(from_launch ? "permissions window (launch)" : "permissions window");
    };
    h.heartbeat_period = std::chrono::milliseconds(50);
    return h;
  }

  // Removed quietly: a detached permission-request thread may still write the sound server's
  // cookie into it.
  vexil_app::settings::testing::TempDir tmp_;
  const stdfs::path& dir_ = tmp_.path();
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  std::vector<std::string> steps_;
  // The states the steps were handed.
  std::set<const state::AppState*> handed_;
};

TEST_F(LaunchTest, StepsRunInOrderAndTheHeartbeatCounts) {
  store_settings("{}");
  auto [sender, receiver] = vexil_core::channel<std::string>();
  shell::dlog::log_line("test: launch 1");
  auto context =
      run::launch(std::move(receiver), hooks(PermissionState::Granted, PermissionState::Granted));
  ASSERT_TRUE(vexil_ui::testing::wait_for([] {
    auto lines = lines_after("test: launch 1");
    return !lines.empty() && lines.back() == "heartbeat #5 phase=Idle";
  }));

  EXPECT_EQ(
      lines_after("test: launch 1"),
      (std::vector<std::string>{
          "test: launch 1", "launch: begin", "state: settings+i18n ready",
          "state: permissions probed (fast)", "state: preflight warnings done",
          "state: incomplete scan started", "launch: state ready",
          "launch: capture control bar ready", "launch: screen=Granted input=Granted prompt=false",
          "---- app launched ----", "heartbeat #1 phase=Idle", "heartbeat #2 phase=Idle",
          "heartbeat #3 phase=Idle", "heartbeat #4 phase=Idle", "heartbeat #5 phase=Idle"}));
  EXPECT_EQ(steps_,
            (std::vector<std::string>{"menus", "url task", "key bindings", "restore stage",
                                      "action handlers", "hotkeys", "status item", "recording tick",
                                      "record bar", "update check", "dock reveal"}));
  EXPECT_EQ(crash::screen_size(), (std::pair<uint32_t, uint32_t>{1920, 1080}));
  // Every step worked on the state of the context the launch built.
  EXPECT_EQ(handed_, (std::set<const state::AppState*>{&context->state()}));
}

TEST_F(LaunchTest, NoUpdateCheckWhenOffAndPermissionsAskedWhenMissing) {
  store_settings("{\"general\": {\"theme\": \"dark\", \"auto_check_updates\": false}}");
  auto [sender, receiver] = vexil_core::channel<std::string>();
  shell::dlog::log_line("test: launch 2");
  auto state = run::launch(std::move(receiver),
                           hooks(PermissionState::NotDetermined, PermissionState::NotDetermined));
  auto lines = lines_after("test: launch 2");
  auto at = std::find(lines.begin(), lines.end(),
                      "launch: screen=NotDetermined input=NotDetermined prompt=true");
  ASSERT_NE(at, lines.end());
  ASSERT_NE(at + 1, lines.end());
  EXPECT_EQ(*(at + 1), "launch: requesting permissions");
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "update check"), 0);
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "permissions window (launch)"), 1);
}

TEST_F(LaunchTest, OnlyInputMonitoringMissingAsksForIt) {
  store_settings("{\"general\": {\"theme\": \"dark\", \"permissions_prompted\": true}}");
  auto [sender, receiver] = vexil_core::channel<std::string>();
  shell::dlog::log_line("test: launch 3");
  auto state =
      run::launch(std::move(receiver), hooks(PermissionState::Granted, PermissionState::Denied));
  auto lines = lines_after("test: launch 3");
  auto at =
      std::find(lines.begin(), lines.end(), "launch: screen=Granted input=Denied prompt=false");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "launch: requesting input monitoring");
  // Already prompted once: no window.
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "permissions window (launch)"), 0);
  // The request's thread logs its answer. Waited for here: the thread takes its name only once it
  // runs, so the tear-down's look for it by name may come too early and let the line fall into
  // the next test's log.
  EXPECT_TRUE(vexil_ui::testing::wait_for([] {
    const auto lines = lines_after("test: launch 3");
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("launch: input monitoring request granted=");
    });
  }));
}

}  // namespace
