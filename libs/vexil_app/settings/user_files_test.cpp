// What the user set up around the settings file survives loads and saves: a file that cannot be
// read is kept (or, when it cannot be kept, never written over), a linked file stays a link whose
// target takes the changes, and a folder keeps the mode its owner gave it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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
    bool kept_aside;                      // the original bytes are kept beside the file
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
    // A file that will not be saved over is said at start, not at the first change.
    EXPECT_EQ(notice.has_value(), c.read_fails || c.save_error.has_value());
    if (!c.read_fails && c.save_error && notice) {
      EXPECT_EQ(notice->saves_held, std::make_error_code(*c.save_error));
      EXPECT_EQ(notice->held_file, written);
    }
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

// The settings path as the user may have set it up: only a plain regular file they may write is
// ever replaced. Anything else stays the very entry it was (same inode, same kind) at start and
// at the first change, whoever runs the program; the user is told at start which file it is and
// why, and each save says why it did not happen.
TEST_F(UserFiles, OnlyAPlainWritableFileIsEverReplaced) {
  struct Case {
    const char* name;
    std::function<stdfs::path(const stdfs::path& dir)> make;  // makes the setup; the link's end
    std::optional<std::errc> refused;                         // why saves are held
    bool read_fails = false;
  };
  const std::string text = write_settings_json(Settings::default_()).value();
  const auto device = [](const stdfs::path& at) {
    // Without the right to make a device, a pipe stands in for it.
    if (::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
      EXPECT_EQ(::mkfifo(at.c_str(), 0666), 0);
    }
  };
  const Case cases[] = {
      {"regular file",
       [&](const stdfs::path& d) {
         write_text(d / "Glimmet/settings.json", text);
         return d / "Glimmet/settings.json";
       },
       std::nullopt},
      {"pipe",
       [](const stdfs::path& d) {
         EXPECT_EQ(::mkfifo((d / "Glimmet/settings.json").c_str(), 0600), 0);
         return d / "Glimmet/settings.json";
       },
       std::errc::invalid_argument},
      {"device node",
       [&](const stdfs::path& d) {
         device(d / "Glimmet/settings.json");
         return d / "Glimmet/settings.json";
       },
       std::errc::invalid_argument},
      {"link to a device",
       [&](const stdfs::path& d) {
         device(d / "fakenull");
         stdfs::create_symlink(d / "fakenull", d / "Glimmet/settings.json");
         return d / "fakenull";
       },
       std::errc::invalid_argument},
      {"link to an unreadable file",
       [&](const stdfs::path& d) {
         write_text(d / ".glimmet.json", text);
         ::chmod((d / ".glimmet.json").c_str(), 0);
         stdfs::create_symlink(d / ".glimmet.json", d / "Glimmet/settings.json");
         return d / ".glimmet.json";
       },
       std::errc::permission_denied, true},
      {"relative link into a read-only folder",
       [&](const stdfs::path& d) {
         stdfs::create_directories(d / "dotfiles");
         write_text(d / "dotfiles/glimmet.json", text);
         ::chmod((d / "dotfiles").c_str(), 0500);
         stdfs::create_symlink("../dotfiles/glimmet.json", d / "Glimmet/settings.json");
         return d / "dotfiles/glimmet.json";
       },
       std::errc::permission_denied},
      {"file made read-only",
       [&](const stdfs::path& d) {
         write_text(d / "Glimmet/settings.json", text);
         ::chmod((d / "Glimmet/settings.json").c_str(), 0400);
         return d / "Glimmet/settings.json";
       },
       std::errc::permission_denied},
  };
  struct Entry {
    ino_t inode;
    mode_t mode;
    bool link;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stdfs::remove_all(dir_.path());
    stdfs::create_directories(folder());
    ScopedEnv xdg("XDG_CONFIG_HOME", dir_.path().string());
    const stdfs::path end = c.make(dir_.path());
    const auto entry = [&] {
      struct stat at {
      }, path{};
      EXPECT_EQ(::lstat(end.c_str(), &at), 0);
      EXPECT_EQ(::lstat(file().c_str(), &path), 0);
      return Entry{at.st_ino, at.st_mode, S_ISLNK(path.st_mode)};
    };
    const Entry before = entry();

    // Start.
    ScopedReadFailure failing(c.read_fails);
    Settings s = Settings::load();
    const std::optional<LoadNotice> notice = take_load_notice();
    const Entry started = entry();
    EXPECT_EQ(started.inode, before.inode);
    EXPECT_EQ(started.mode, before.mode);
    EXPECT_EQ(started.link, before.link);
    EXPECT_EQ(notice.has_value(), c.refused.has_value());
    if (notice && c.refused) {
      EXPECT_EQ(notice->saves_held.value_or(std::error_code()), std::make_error_code(*c.refused));
      EXPECT_EQ(notice->held_file, end);
      EXPECT_FALSE(notice->kept_as.has_value()) << "the user's entry was moved";
    }

    // First change.
    s.general.theme = ThemeMode::Light;
    auto saved = s.save();
    EXPECT_EQ(saved.ok(), !c.refused);
    if (c.refused && !saved.ok()) {
      EXPECT_EQ(saved.error().code, std::make_error_code(*c.refused));
    }
    const Entry changed = entry();
    EXPECT_EQ(changed.link, before.link);
    if (c.refused) {
      EXPECT_EQ(changed.inode, before.inode);
      EXPECT_EQ(changed.mode, before.mode);
    } else {
      EXPECT_EQ(read_settings_json(read_text(end)).value().general.theme, ThemeMode::Light);
    }
    ::chmod((dir_ / "dotfiles").c_str(), 0700);
  }
}

// A link to a file that could not be read stays a link, and so does its file: once it reads
// again, the next change keeps a copy of it and saves through the link.
TEST_F(UserFiles, AnUnreadableLinkedFileIsKeptAndSavedThroughOnceItReads) {
  ScopedEnv xdg("XDG_CONFIG_HOME", dir_.path().string());
  stdfs::create_directories(folder());
  const stdfs::path dotfile = dir_ / ".glimmet.json";
  write_text(dotfile, "{\"general\": {}}");
  stdfs::create_symlink(dotfile, file());
  Settings s;
  {
    ScopedReadFailure failing(true);
    s = Settings::load();
    s.general.theme = ThemeMode::Light;
    EXPECT_FALSE(s.save().ok());
  }
  EXPECT_TRUE(stdfs::is_symlink(file()));
  EXPECT_EQ(read_text(dotfile), "{\"general\": {}}");
  ASSERT_TRUE(s.save().ok());
  EXPECT_TRUE(stdfs::is_symlink(file()));
  EXPECT_EQ(read_settings_json(read_text(dotfile)).value().general.theme, ThemeMode::Light);
  const std::vector<stdfs::path> copies = kept_copies(file());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_text(copies.back()), "{\"general\": {}}");
}

}  // namespace
}  // namespace vexil_app::settings
