#include "vexil_core/xdg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_core::xdg {
namespace {

namespace stdfs = std::filesystem;
using vexil_core::testing::ScopedEnv;
using vexil_core::testing::TempDir;

// Each base folder: an absolute variable wins; a relative or empty one falls back to the home
// folder's default, as the base-directory rules say.
TEST(Xdg, BaseFoldersTakeAbsoluteVariablesOnly) {
  TempDir home("xdg");
  ScopedEnv h("HOME", home.path().string());
  struct Case {
    const char* variable;
    std::optional<stdfs::path> (*lookup)();
    const char* fallback;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", config_home, ".config"},
      {"XDG_DATA_HOME", data_home, ".local/share"},
      {"XDG_STATE_HOME", state_home, ".local/state"},
      {"XDG_CACHE_HOME", cache_home, ".cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    {
      ScopedEnv unset(c.variable, std::nullopt);
      EXPECT_EQ(c.lookup(), home.path() / c.fallback);
    }
    for (const char* ignored : {"", "relative/folder"}) {
      ScopedEnv set(c.variable, std::string(ignored));
      EXPECT_EQ(c.lookup(), home.path() / c.fallback) << "value \"" << ignored << '"';
    }
    ScopedEnv set(c.variable, std::string("/srv/xdg"));
    EXPECT_EQ(c.lookup(), stdfs::path("/srv/xdg"));
  }
  // The runtime folder has no fallback.
  {
    ScopedEnv unset("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(runtime_dir(), std::nullopt);
  }
  {
    ScopedEnv relative("XDG_RUNTIME_DIR", std::string("run"));
    EXPECT_EQ(runtime_dir(), std::nullopt);
  }
  // Only a folder of the user's: a dangling link, a pipe or a file in its place is refused.
  const stdfs::path run = home.path() / "run";
  stdfs::create_directories(run / "folder");
  stdfs::create_symlink(run / "gone", run / "dangling");
  ASSERT_EQ(::mkfifo((run / "pipe").c_str(), 0600), 0);
  std::ofstream(run / "file") << "x";
  for (const char* name : {"dangling", "pipe", "file", "missing"}) {
    ScopedEnv bad("XDG_RUNTIME_DIR", (run / name).string());
    EXPECT_EQ(runtime_dir(), std::nullopt) << name;
    EXPECT_EQ(refused_runtime_dir(), run / name) << name;
  }
  ScopedEnv absolute("XDG_RUNTIME_DIR", (run / "folder").string());
  EXPECT_EQ(runtime_dir(), run / "folder");
  EXPECT_EQ(refused_runtime_dir(), std::nullopt);
}

// user-dirs.dirs is read once and again only when it changes; one past any sane size (here 2 GB
// of hole) is not read at all: no folder comes from it, and nothing is held in memory.
TEST(Xdg, UserDirsAreReadOnceAndAnOversizedFileIsNotRead) {
  TempDir home("xdg-user-dirs");
  ScopedEnv h("HOME", home.path().string());
  ScopedEnv c("XDG_CONFIG_HOME", (home.path() / "config").string());
  const stdfs::path file = home.path() / "config/user-dirs.dirs";
  stdfs::create_directories(file.parent_path());
  const auto write = [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };
  write("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(user_dir("PICTURES"), home.path() / "Bilder");
  // Changed (another size): read again.
  write("XDG_PICTURES_DIR=\"/srv/pictures\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
  EXPECT_EQ(user_dir("PICTURES"), stdfs::path("/srv/pictures"));
  EXPECT_EQ(user_dir("VIDEOS"), home.path() / "Filme");
  stdfs::resize_file(file, uint64_t{2} << 30);
  EXPECT_EQ(user_dir("PICTURES"), std::nullopt);
  stdfs::remove(file);
  EXPECT_EQ(user_dir("PICTURES"), std::nullopt);
}

TEST(Xdg, PrivateFolderIsMadeOnceAndAnExistingOneKeepsItsBits) {
  TempDir root("xdg");
  const stdfs::path folder = root.path() / "a" / "b" / "private";
  ASSERT_TRUE(create_private_folder(folder).ok());
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(folder.c_str(), 0750);
  ASSERT_TRUE(create_private_folder(folder).ok());
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  // A file in the way is an error, not a folder.
  const stdfs::path file = root.path() / "file";
  std::ofstream(file) << "x";
  EXPECT_FALSE(create_private_folder(file / "inside").ok());
}

}  // namespace
}  // namespace vexil_core::xdg
