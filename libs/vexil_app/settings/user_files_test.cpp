// What the user set up around the settings file survives loads and saves: a file that cannot be
// read is kept (or, when it cannot be kept, never written over), a linked file stays a link whose
// target takes the changes, and a folder keeps the mode its owner gave it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "vexil_app/settings/internal.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/settings_fixtures.h"

namespace vexil_app::settings {
namespace {

namespace stdfs = std::filesystem;
using testing::mode_of;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// Reads fail while it lives (the tests may run with every right, so a mode cannot do it).
class ScopedReadFailure {
 public:
  explicit ScopedReadFailure(bool on) {
    if (on) internal::fail_reads_for_tests(std::make_error_code(std::errc::permission_denied));
  }
  ~ScopedReadFailure() { internal::fail_reads_for_tests(std::nullopt); }
  ScopedReadFailure(const ScopedReadFailure&) = delete;
  ScopedReadFailure& operator=(const ScopedReadFailure&) = delete;
};

class UserFiles : public ::testing::Test {
 protected:
  UserFiles() { (void)take_load_notice(); }
  ~UserFiles() override {
    (void)take_load_notice();
    ::chmod(folder().c_str(), 0700);
  }
  stdfs::path folder() const { return dir_ / "Glimmet"; }
  stdfs::path file() const { return folder() / "settings.json"; }
  TempDir dir_;
};

TEST_F(UserFiles, LoadAndThreeSavesKeepWhatTheUserSetUp) {
  struct Case {
    const char* name;
    bool read_fails;
    // What stands at the settings path: a file, or a link to this (relative to the folder when
    // not absolute) in a folder of dotfiles.
    std::optional<std::string> link_to;
    unsigned folder_mode;
    std::optional<std::errc> save_error;  // every save fails with it
    bool kept_aside;                       // the original bytes are kept beside the file
  };
  const std::string dotfile = "../dotfiles/glimmet.json";
  const Case cases[] = {
      {"unreadable", true, std::nullopt, 0700, std::nullopt, true},
      {"unreadable in a read-only folder", true, std::nullopt, 0500, std::errc::permission_denied,
       false},
      {"absolute link", false, "absolute", 0700, std::nullopt, false},
      {"relative link", false, dotfile, 0700, std::nullopt, false},
      {"read-only folder", false, std::nullopt, 0500, std::errc::permission_denied, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stdfs::remove_all(dir_.path());
    stdfs::create_directories(folder());
    ScopedEnv xdg("XDG_CONFIG_HOME", dir_.path().string());
    ASSERT_EQ(settings_path(), file());

    Settings original = testing::full_settings();
    original.general.theme = ThemeMode::Light;
    const std::string original_text = write_settings_json(original).value();
    const stdfs::path dotfiles = dir_ / "dotfiles";
    stdfs::path written = file();
    if (c.link_to) {
      stdfs::create_directories(dotfiles);
      ::chmod(dotfiles.c_str(), 0755);
      written = dotfiles / "glimmet.json";
      stdfs::create_symlink(*c.link_to == "absolute" ? written : stdfs::path(*c.link_to), file());
    }
    write_text(written, original_text);
    ASSERT_EQ(::chmod(folder().c_str(), c.folder_mode), 0);

    ScopedReadFailure failing(c.read_fails);
    Settings s = Settings::load();
    const std::optional<LoadNotice> notice = take_load_notice();
    EXPECT_EQ(notice.has_value(), c.read_fails);
    if (c.read_fails) {
      EXPECT_EQ(s, Settings::default_());
      ASSERT_TRUE(notice);
      EXPECT_TRUE(notice->all_reset);
      EXPECT_EQ(notice->kept_as.has_value(), c.kept_aside);
    } else {
      EXPECT_EQ(s, original);
    }

    for (ThemeMode theme : {ThemeMode::Dark, ThemeMode::System, ThemeMode::Dark}) {
      s.general.theme = theme;
      auto saved = s.save();
      EXPECT_EQ(saved.ok(), !c.save_error);
      if (c.save_error && !saved.ok()) {
        EXPECT_EQ(saved.error().code, *c.save_error);
      }
    }
    // Told once: the saves leave no second notice.
    EXPECT_FALSE(take_load_notice().has_value());

    const std::string now = read_text(written);
    if (c.save_error) {
      EXPECT_EQ(now, original_text);
    } else {
      EXPECT_EQ(read_settings_json(now).value().general.theme, ThemeMode::Dark);
    }
    const std::vector<stdfs::path> copies = kept_copies(file());
    ASSERT_EQ(copies.size(), c.kept_aside ? 1u : 0u);
    if (c.kept_aside) {
      EXPECT_EQ(read_text(copies.back()), original_text);
    }
    if (c.link_to) {
      EXPECT_TRUE(stdfs::is_symlink(file()));
      EXPECT_EQ(mode_of(dotfiles), 0755u);
    }
    EXPECT_EQ(mode_of(folder()), c.folder_mode);
  }
}

// A file that could not be kept aside is saved over only once it can be: the folder made
// writable again, the next save moves it aside first.
TEST_F(UserFiles, AHeldFileIsKeptAsideOnceTheFolderAllowsIt) {
  ScopedEnv xdg("XDG_CONFIG_HOME", dir_.path().string());
  stdfs::create_directories(folder());
  write_text(file(), "{\"general\": {}}");
  ASSERT_EQ(::chmod(folder().c_str(), 0500), 0);
  {
    ScopedReadFailure failing(true);
    (void)Settings::load();
  }
  EXPECT_FALSE(Settings::default_().save().ok());
  ASSERT_EQ(::chmod(folder().c_str(), 0700), 0);
  ASSERT_TRUE(Settings::default_().save().ok());
  const std::vector<stdfs::path> copies = kept_copies(file());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_text(copies.back()), "{\"general\": {}}");
  EXPECT_EQ(Settings::load(), Settings::default_());
}

}  // namespace
}  // namespace vexil_app::settings
