#include "vexil_core/app_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_core::app_dirs {
namespace {

namespace stdfs = std::filesystem;
using vexil_core::testing::ScopedEnv;
using vexil_core::testing::TempDir;

// Every folder of the program follows its base folder, under the one product name.
TEST(AppDirs, EachFolderLiesInItsBaseUnderTheProductName) {
  TempDir home("app-dirs");
  ScopedEnv h("HOME", home.path().string());
  ScopedEnv config_base("XDG_CONFIG_HOME", std::string("/srv/config"));
  ScopedEnv data_base("XDG_DATA_HOME", std::nullopt);
  ScopedEnv state_base("XDG_STATE_HOME", std::string("/srv/state"));
  ScopedEnv cache_base("XDG_CACHE_HOME", std::nullopt);
  ScopedEnv runtime_base("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(config(), stdfs::path("/srv/config/Glimmet"));
  EXPECT_EQ(data(), home.path() / ".local/share/Glimmet");
  EXPECT_EQ(state(), stdfs::path("/srv/state/Glimmet"));
  EXPECT_EQ(cache(), home.path() / ".cache/Glimmet");
  EXPECT_EQ(crashes(), stdfs::path("/srv/state/Glimmet/crashes"));
  EXPECT_EQ(log_file(), stdfs::path("/srv/state/Glimmet/glimmet.log"));
  EXPECT_EQ(updates(), home.path() / ".cache/Glimmet/updates");
  // Without a runtime folder, runtime files go with the cache, never beside the working folder.
  EXPECT_EQ(runtime(), home.path() / ".cache/Glimmet/run");
  // Nor when the variable names no folder of the user's (here: nothing there).
  {
    ScopedEnv gone("XDG_RUNTIME_DIR", (home.path() / "gone").string());
    EXPECT_EQ(runtime(), home.path() / ".cache/Glimmet/run");
  }
  stdfs::create_directory(home.path() / "run");
  ScopedEnv run("XDG_RUNTIME_DIR", (home.path() / "run").string());
  EXPECT_EQ(runtime(), home.path() / "run/glimmet");
}

}  // namespace
}  // namespace vexil_core::app_dirs
