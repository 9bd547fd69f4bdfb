// Server tests of the program as launched in this process with its tray: a private home (its
// XDG folders under a temporary folder, a settings file with the tray shown, the light theme and
// English), the program's own launch hooks with fixed system answers and nothing that reaches
// past the test (no key grabs, no record bar, no update check, no permissions window), and the
// tray's menu entries by their element ids. The language and the status item go with the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/run/run.h"
#include "vexil_ui/testing/status_item_scope.h"

class QAction;

namespace vexil_ui::testing {

class LaunchedAppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the settings file with `screenshot` (JSON members, without braces) added to the
  // screenshot settings.
  void write_settings(const std::string& screenshot = "");
  run::LaunchHooks hooks() const;
  // The tray menu's entry `name`, or null while the menu is not up.
  static QAction* tray_action(const char* name);
  std::filesystem::path home() const { return tmp_.path(); }

 private:
  ScopedStatusItem status_item_;
  vexil_app::settings::testing::TempDir tmp_;
  std::vector<std::unique_ptr<vexil_app::settings::testing::ScopedEnv>> env_;
};

}  // namespace vexil_ui::testing
