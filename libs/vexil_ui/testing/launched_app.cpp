#include "vexil_ui/testing/launched_app.h"

#include <QAction>
#include <QMenu>
#include <chrono>

#include "vexil_core/fs.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/shell_hooks.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"

namespace vexil_ui::testing {

namespace stdfs = std::filesystem;
using vexil_app::settings::testing::ScopedEnv;

void LaunchedAppTest::SetUp() {
  x11_qt_app();
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
    env_.emplace_back(std::make_unique<ScopedEnv>(var, tmp_.path().string()));
  stdfs::create_directories(tmp_.path() / "Glimmet");
  write_settings();
}

void LaunchedAppTest::TearDown() { i18n::manager::init(std::string("en-US")); }

void LaunchedAppTest::write_settings(const std::string& screenshot) {
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(
                  tmp_.path() / "Glimmet" / "settings.json",
                  R"({"general": {"theme": "light", "locale": "en-US", "show_in_menubar": true,
                      "hide_dock_icon": false, "auto_check_updates": false},
                      "screenshot": {"takeover_prompted": true)" +
                      (screenshot.empty() ? "" : ", " + screenshot) + "}}")
                  .ok());
}

run::LaunchHooks LaunchedAppTest::hooks() const {
  run::LaunchHooks h = run::shell_hooks();
  // The fixed system answers, but the program's own settings file and recordings folder.
  h.state_services = [] {
    state::StateServices s = ScopedAppState::fixed_services();
    s.find_incomplete_recordings = nullptr;
    s.save_settings = nullptr;
    return s;
  };
  h.hotkeys = [](state::AppState&) {};  // no key grabs on the shared test display
  h.open_record_bar = [](state::AppState&) {};
  h.update_check = [](state::AppState&) {};
  h.open_permissions = [](state::AppState&, bool) {};
  h.heartbeat_period = std::chrono::milliseconds(60000);
  return h;
}

QAction* LaunchedAppTest::tray_action(const char* name) {
  QMenu* menu = status_item::current_menu();
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

}  // namespace vexil_ui::testing
