// The settings file: its exact text, loading with backups, migration of old keys, the load
// repairs, private atomic saving and the folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <string>

#include "vexil_app/settings/json.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/testing/testdata.h"

namespace vexil_app::settings {
namespace {
namespace store_test {

namespace stdfs = std::filesystem;
using testing::mode_of;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

std::string golden_default() {
  return read_text(vexil_core::testing::testdata_dir() / "settings" / "default.json");
}

Settings read_ok(const std::string& text) {
  auto r = read_settings_json(text);
  EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.error().to_string());
  return r.ok() ? *r : Settings{};
}

TEST(SettingsDocument, DefaultRecordMatchesTheGoldenFileAndIsStable) {
  const std::string golden = golden_default();
  ASSERT_FALSE(golden.empty());
  auto first = write_settings_json(Settings::default_());
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, golden);
  EXPECT_EQ(write_settings_json(Settings::default_()).value(), *first);
  EXPECT_EQ(first->back(), '}');
  EXPECT_NE(first->find("\"hide_dock_migrated\": true"), std::string::npos);
  EXPECT_EQ(first->find("disabled_plugins"), std::string::npos);
  // The golden text reads back as the default record.
  EXPECT_EQ(read_ok(golden), Settings::default_());
}

TEST(SettingsDocument, FullRecordWritesReadsAndWritesIdentically) {
  const Settings full = testing::full_settings();
  const std::string first = write_settings_json(full).value();
  const Settings back = read_ok(first);
  EXPECT_EQ(back, full);
  EXPECT_EQ(write_settings_json(back).value(), first);
  // Keys written only when set are present here.
  for (const char* key :
       {"\"disabled_plugins\": [", "\"translate_target_lang\": \"zh-hant\"",
        "\"fixed_size_presets\": [", "\"default_fixed_size_preset_id\": \"b2\"",
        "\"last_dir\": \"/tmp/rec\"", "\"delay_secs\": 2.5", "\"x\": -40",
        "\"last_area\": [\n    10,\n    -20,\n    300,\n    200\n  ]", "\"locale\": \"zh-CN\"",
        "\"bar_position\": [\n      -12.5,\n      1e-7\n    ]"})
    EXPECT_NE(first.find(key), std::string::npos) << key;
  // A preset without position and delay writes id, name, width, height and lock_aspect only.
  EXPECT_NE(
      first.find("{\n        \"id\": \"b2\",\n        \"name\": \"Wide\",\n        \"width\": "
                 "1920,\n        \"height\": 1080,\n        \"lock_aspect\": false\n      }"),
      std::string::npos);
}

TEST(SettingsDocument, OptionalKeysAndLocaleForms) {
  Settings s;
  s.general.locale.reset();
  s.general.hide_dock_migrated = false;
  const std::string text = write_settings_json(s).value();
  EXPECT_NE(text.find("\"locale\": \"system\""), std::string::npos);
  EXPECT_EQ(text.find("hide_dock_migrated"), std::string::npos);
  // "system" for theme and locale: theme system, locale unset, written back as "system".
  Settings back = read_ok(
      R"({"general": {"theme": "system", "locale": "system", "hide_dock_migrated": true}})");
  EXPECT_EQ(back.general.theme, ThemeMode::System);
  EXPECT_FALSE(back.general.locale.has_value());
  EXPECT_NE(write_settings_json(back).value().find("\"locale\": \"system\""), std::string::npos);
  EXPECT_EQ(read_ok(R"({"general": {"theme": "dark", "locale": "System"}})").general.locale,
            "System");
  EXPECT_EQ(read_ok(R"({"general": {"theme": "dark", "locale": ""}})").general.locale, "");
}

TEST(SettingsDocument, PathsThatAreNotUtf8StopTheWriter) {
  Settings s;
  s.advanced.recordings_folder = stdfs::path("/tmp/\xff\xfe");
  auto r = write_settings_json(s);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "path contains invalid UTF-8 characters");
  s = Settings{};
  s.last_bundle = stdfs::path("\xc3");
  EXPECT_FALSE(write_settings_json(s).ok());
}

TEST(SettingsDocument, StoredFloatsThatAreNotFiniteAreWrittenAsTheirDefaults) {
  Settings s;
  s.editing.zoom_scale = std::numeric_limits<float>::quiet_NaN();
  s.editing.cursor_scale = -std::numeric_limits<float>::infinity();
  s.recording.bar_position = std::pair<float, float>{1.0f, std::numeric_limits<float>::infinity()};
  s.screenshot.region_record.speed = std::numeric_limits<float>::infinity();
  s.screenshot.fixed_size_presets.push_back(
      {"p", "P", 1, 1, std::nullopt, std::nullopt, std::numeric_limits<float>::quiet_NaN(), false});
  const std::string text = write_settings_json(s).value();
  EXPECT_NE(text.find("\"zoom_scale\": 1.5,"), std::string::npos);
  EXPECT_NE(text.find("\"bar_position\": null,"), std::string::npos);
  // An optional preset delay reads back from null as absent, so it is written null.
  EXPECT_NE(text.find("\"delay_secs\": null,\n        \"lock_aspect\": false"), std::string::npos);
  Settings back = read_ok(text);
  EXPECT_EQ(back.editing.zoom_scale, 1.5f);
  EXPECT_EQ(back.editing.cursor_scale, 1.5f);
  EXPECT_FALSE(back.recording.bar_position.has_value());
  EXPECT_EQ(back.screenshot.region_record.speed, 1.0f);
  EXPECT_FALSE(back.screenshot.fixed_size_presets.at(0).delay_secs.has_value());
}

// ---- loading ----

class SettingsFile : public ::testing::Test {
 protected:
  // The load notice is one per process: none from another test reaches these, none of theirs
  // stays for the next.
  SettingsFile() { (void)take_load_notice(); }
  ~SettingsFile() override { (void)take_load_notice(); }
  stdfs::path file() const { return dir_ / "settings.json"; }
  // The newest kept copy of a damaged file, or a path that does not exist.
  stdfs::path backup() const {
    const auto copies = kept_copies(file());
    return copies.empty() ? dir_ / "none" : copies.back();
  }
  TempDir dir_;
};

TEST_F(SettingsFile, NoFileGivesDefaultsAndWritesNothing) {
  EXPECT_EQ(Settings::load_from(file()), Settings::default_());
  EXPECT_FALSE(stdfs::exists(backup()));
  EXPECT_FALSE(stdfs::exists(file()));
  EXPECT_FALSE(take_load_notice().has_value());
}

TEST_F(SettingsFile, UnreadableDocumentsAreKeptAsBackupByteForByte) {
  const std::string cases[] = {
      "",                   // empty file
      "\xEF\xBB\xBF{}",     // byte-order mark
      "{}x",                // trailing text
      "{\"general\": {}}",  // theme required
      "{\"recording\": {\"countdown_secs\": 300}}",
      "[{\"theme\": \"dark\"}, 1, 2, 3, 4, 5, 6, 7, 8, [], \"display\", 0, null, null, null, null, "
      "1]",
      std::string(200, '[') + std::string(200, ']'),  // nested too deep
      "{\"general\": {\"theme\": \"dark\", \"brand_colors\": [\"\\u00e9\", 7]}, \"x\": \"\xff\"}",
  };
  for (const std::string& text : cases) {
    write_text(file(), text);
    (void)take_load_notice();
    (void)Settings::load_from(file());
    ASSERT_TRUE(stdfs::exists(backup())) << text;
    EXPECT_EQ(read_text(backup()), text);
    EXPECT_EQ(mode_of(backup()), 0600u);
    EXPECT_TRUE(take_load_notice().has_value()) << text;
    // settings.json itself is left as it was.
    EXPECT_EQ(read_text(file()), text);
  }
  // A newer damaged file is kept beside the older copy, which stays as it was.
  const stdfs::path older = backup();
  write_text(file(), "nope");
  (void)Settings::load_from(file());
  EXPECT_EQ(read_text(backup()), "nope");
  EXPECT_NE(backup(), older);
  EXPECT_EQ(read_text(older), cases[std::size(cases) - 1]);
  (void)take_load_notice();
}

// A hand-edited number too large for a 32-bit float costs nothing else: the file loads (no
// backup), every other setting is kept, and the saved value is finite and reads back.
TEST_F(SettingsFile, FloatBeyondThe32BitRangeKeepsTheFile) {
  write_text(file(), R"({"general": {"theme": "dark", "hide_dock_migrated": true},
      "editing": {"zoom_scale": 1e39, "cursor_scale": 2.5}, "last_display": 7})");
  Settings s = Settings::load_from(file());
  EXPECT_FALSE(stdfs::exists(backup()));
  EXPECT_EQ(s.general.theme, ThemeMode::Dark);
  EXPECT_EQ(s.editing.cursor_scale, 2.5f);
  EXPECT_EQ(s.last_display, 7u);
  EXPECT_EQ(s.editing.zoom_scale, std::numeric_limits<float>::max());
  ASSERT_TRUE(s.save_to(file()).ok());
  EXPECT_NE(read_text(file()).find("\"zoom_scale\": 3.4028235e+38,"), std::string::npos);
  EXPECT_EQ(Settings::load_from(file()), s);
  EXPECT_FALSE(stdfs::exists(backup()));
}

// "-0" is an integer literal: 0 in an unsigned field, also in an old top-level key.
TEST(SettingsLoad, MinusZeroIsAnInteger) {
  Settings s = read_ok(R"({"last_display": -0, "recording": {"countdown_secs": -0}})");
  EXPECT_EQ(s.last_display, 0u);
  EXPECT_EQ(s.recording.countdown_secs, 0);
  EXPECT_EQ(read_ok(R"({"countdown_secs": -0})").recording.countdown_secs, 0);
  auto fraction = read_settings_json(R"({"last_display": -0.0})");
  ASSERT_FALSE(fraction.ok());
  EXPECT_EQ(fraction.error().to_string(), "invalid type: floating point `-0.0`, expected u32");
}

// settings.json may nest 128 levels deep, the root included; the 129th is an error.
TEST_F(SettingsFile, NestingOf128LevelsLoadsAnd129DoNot) {
  auto nested = [](int levels) {
    // The root object, then arrays under an unknown key.
    return "{\"deep\": " + std::string(levels - 1, '[') + std::string(levels - 1, ']') +
           ", \"last_display\": 3}";
  };
  write_text(file(), nested(128));
  EXPECT_EQ(Settings::load_from(file()).last_display, 3u);
  EXPECT_FALSE(stdfs::exists(backup()));
  write_text(file(), nested(129));
  EXPECT_EQ(Settings::load_from(file()), Settings::default_());
  EXPECT_TRUE(stdfs::exists(backup()));
  auto error = read_settings_json(nested(129));
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().message, "recursion limit exceeded");
}

// A named pipe in the file's place would block a plain open until a writer comes; it is an
// unreadable file: defaults at once, no backup, nothing written.
TEST_F(SettingsFile, NamedPipeGivesDefaultsAtOnce) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_EQ(Settings::load_from(file()), Settings::default_());
  EXPECT_FALSE(stdfs::exists(backup()));
  struct stat st {};
  ASSERT_EQ(::lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A save killed between writing and renaming leaves its temporary file; the next save removes it.
TEST_F(SettingsFile, NextSaveRemovesTheTemporaryOfAKilledSave) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Stands in for a save killed after writing its temporary file.
    std::ofstream(dir_ / (".settings.json.tmp-" + std::to_string(::getpid()) + "-0")) << "{";
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const stdfs::path leftover = dir_ / (".settings.json.tmp-" + std::to_string(child) + "-0");
  ASSERT_TRUE(stdfs::exists(leftover));
  ASSERT_TRUE(Settings::default_().save_to(file()).ok());
  EXPECT_FALSE(stdfs::exists(leftover));
  EXPECT_EQ(Settings::load_from(file()), Settings::default_());
}

TEST_F(SettingsFile, UnknownKeysAreDroppedOnTheNextSave) {
  write_text(file(), R"({"beta": {"x": [1, {"y": null}]}, "general": {"theme": "light", "zzz": 1,
      "hide_dock_migrated": true}, "screenshot": {"region_record": {"what": []}}})");
  Settings s = Settings::load_from(file());
  EXPECT_EQ(s.general.theme, ThemeMode::Light);
  ASSERT_TRUE(s.save_to(file()).ok());
  const std::string text = read_text(file());
  EXPECT_EQ(text.find("beta"), std::string::npos);
  EXPECT_EQ(text.find("zzz"), std::string::npos);
  EXPECT_EQ(text.find("what"), std::string::npos);
  EXPECT_FALSE(stdfs::exists(backup()));
}

TEST_F(SettingsFile, SaveCreatesAPrivateFolderAndFileWithoutLeftovers) {
  const stdfs::path nested = dir_.path() / "a" / "Glimmet" / "settings.json";
  Settings s = testing::full_settings();
  ASSERT_TRUE(s.save_to(nested).ok());
  EXPECT_EQ(mode_of(nested), 0600u);
  EXPECT_EQ(mode_of(nested.parent_path()), 0700u);
  EXPECT_EQ(Settings::load_from(nested), s);
  // Saving again replaces the file in place; an older world-readable file becomes private, its
  // owner's bits as they were.
  stdfs::permissions(nested, stdfs::perms::all);
  s.general.theme = ThemeMode::Light;
  ASSERT_TRUE(s.save_to(nested).ok());
  EXPECT_EQ(mode_of(nested), 0700u);
  EXPECT_EQ(Settings::load_from(nested).general.theme, ThemeMode::Light);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(nested.parent_path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsFile, SaveFailuresLeaveTheOldFile) {
  ASSERT_TRUE(Settings::default_().save_to(file()).ok());
  const std::string before = read_text(file());
  Settings bad;
  bad.last_bundle = stdfs::path("/x/\xff");
  auto r = bad.save_to(file());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(read_text(file()), before);
  // A file where the folder should be.
  write_text(dir_ / "blocker", "x");
  auto blocked = Settings::default_().save_to(dir_ / "blocker" / "settings.json");
  ASSERT_FALSE(blocked.ok());
  EXPECT_FALSE(blocked.error().to_string().empty());
}

TEST_F(SettingsFile, SaveToTheConfigFolderMakesItPrivate) {
  ScopedEnv xdg("XDG_CONFIG_HOME", dir_.path().string());
  stdfs::create_directory(dir_ / "Glimmet");
  stdfs::permissions(dir_ / "Glimmet", stdfs::perms::owner_all | stdfs::perms::group_read |
                                           stdfs::perms::group_exec | stdfs::perms::others_read |
                                           stdfs::perms::others_exec);
  ASSERT_EQ(settings_path(), dir_.path() / "Glimmet" / "settings.json");
  ASSERT_TRUE(testing::full_settings().save().ok());
  EXPECT_EQ(mode_of(dir_ / "Glimmet"), 0700u);
  EXPECT_EQ(mode_of(settings_path()), 0600u);
  EXPECT_EQ(Settings::load(), testing::full_settings());
}

// ---- repairs and migration ----

TEST(SettingsLoad, EmptyObjectKeepsDefaultsAndTheDockRepairDoesNothing) {
  Settings s = read_ok("{}");
  EXPECT_EQ(s, Settings::default_());
  EXPECT_TRUE(s.general.hide_dock_migrated);
}

TEST(SettingsLoad, PresentGeneralWithoutMigrationFlagTurnsDockAndMenuBarOn) {
  Settings s = read_ok(
      R"({"general": {"theme": "light", "show_in_menubar": false, "hide_dock_icon": false}})");
  EXPECT_EQ(s.general.theme, ThemeMode::Light);
  EXPECT_TRUE(s.general.hide_dock_icon);
  EXPECT_TRUE(s.general.hide_dock_migrated);
  EXPECT_TRUE(s.general.show_in_menubar);
  // Once migrated, the user's choice stays.
  s = read_ok(
      R"({"general": {"theme": "light", "show_in_menubar": false, "hide_dock_icon": false, "hide_dock_migrated": true}})");
  EXPECT_FALSE(s.general.hide_dock_icon);
  EXPECT_FALSE(s.general.show_in_menubar);
}

TEST(SettingsLoad, OldFlatFormIsMigrated) {
  Settings s = read_ok(R"({"theme": "light", "permissions_prompted": true, "sys_audio": true,
                           "shortcuts": {"record": "shift-cmd-2"}})");
  EXPECT_EQ(s.general.theme, ThemeMode::Light);
  EXPECT_TRUE(s.general.permissions_prompted);
  EXPECT_EQ(s.recording.sys_audio_mode, SysAudioMode::AllApps);
  EXPECT_TRUE(s.recording.sys_audio);
  EXPECT_EQ(s.shortcuts.recording.start, "shift-cmd-2");
  EXPECT_EQ(s.shortcuts.recording.stop, "cmd-shift-r");

  s = read_ok(R"({"theme": {"system": null}, "bar_style": "labeled", "countdown_secs": 300,
                  "mic": true, "camera": true, "pip_corner": "top_left", "camera_device": "cam",
                  "bar_position": [10, 20.5],
                  "shortcuts": {"stop": "x", "hide_bar": "y", "settings": "z", "new_recording": "w",
                                "screenshot": {"area": "double-cmd"}}})");
  EXPECT_EQ(s.general.theme, ThemeMode::System);
  EXPECT_EQ(s.recording.bar_style, RecordBarStyle::Labeled);
  EXPECT_EQ(s.recording.countdown_secs, 44);  // 300 keeps its low eight bits
  EXPECT_TRUE(s.recording.mic);
  EXPECT_TRUE(s.recording.camera);
  EXPECT_EQ(s.recording.pip_corner, PipCorner::TopLeft);
  EXPECT_EQ(s.recording.camera_device, "cam");
  EXPECT_EQ(s.recording.bar_position, (std::pair<float, float>{10.0f, 20.5f}));
  EXPECT_EQ(s.shortcuts.recording.stop, "x");
  EXPECT_EQ(s.shortcuts.recording.hide, "y");
  EXPECT_EQ(s.shortcuts.recording.settings, "z");
  EXPECT_EQ(s.shortcuts.recording.new_recording, "w");
  EXPECT_EQ(s.shortcuts.screenshot.area, "double-cmd");
}

TEST(SettingsLoad, OldKeysOfTheWrongTypeArePassedOver) {
  Settings s = read_ok(R"({"theme": "Light", "permissions_prompted": 1, "bar_style": "huge",
                           "countdown_secs": -1, "sys_audio": "yes", "mic": null,
                           "pip_corner": 3, "camera_device": 5, "bar_position": [1, true],
                           "shortcuts": {"record": 7}})");
  EXPECT_EQ(s, Settings::default_());
  s = read_ok(R"({"bar_position": null})");
  EXPECT_FALSE(s.recording.bar_position.has_value());
}

TEST(SettingsLoad, OldKeysGiveWayToPresentSections) {
  Settings s =
      read_ok(R"({"theme": "light", "general": {"theme": "dark", "hide_dock_migrated": true},
                           "countdown_secs": 9, "recording": {}, "shortcuts": {"record": "q", "recording": {}}})");
  EXPECT_EQ(s.general.theme, ThemeMode::Dark);
  EXPECT_EQ(s.recording.countdown_secs, 3);
  EXPECT_EQ(s.shortcuts.recording.start, "cmd-r");
}

TEST(SettingsLoad, SystemAudioModeKeyWinsOverTheOldFlag) {
  struct Case {
    const char* text;
    SysAudioMode mode;
  } cases[] = {
      {R"({"recording": {"sys_audio": true, "sys_audio_mode": "off"}})", SysAudioMode::Off},
      {R"({"recording": {"sys_audio": true}})", SysAudioMode::AllApps},
      {R"({"recording": {"sys_audio": false}, "sys_audio": true})", SysAudioMode::Off},
      {R"({"recording": {}, "sys_audio": true})", SysAudioMode::AllApps},
      {R"({"recording": {"sys_audio_mode": "app"}})", SysAudioMode::App},
      {R"({"recording": {"sys_audio_mode": "off"}, "sys_audio": true})", SysAudioMode::Off},
  };
  for (const Case& c : cases) {
    Settings s = read_ok(c.text);
    EXPECT_EQ(s.recording.sys_audio_mode, c.mode) << c.text;
    EXPECT_EQ(s.recording.sys_audio, c.mode != SysAudioMode::Off) << c.text;
  }
}

TEST(SettingsLoad, PauseBindingOfThePaletteIsRepaired) {
  EXPECT_EQ(read_ok(R"({"shortcuts": {"recording": {"pause": "cmd-shift-p"}}})")
                .shortcuts.recording.pause,
            "ctrl-shift-p");
  EXPECT_EQ(read_ok(R"({"shortcuts": {"recording": {"pause": "cmd-shift-P"}}})")
                .shortcuts.recording.pause,
            "cmd-shift-P");
}

TEST(SettingsLoad, QuickExportFrameRatesSnapToTheFormat) {
  struct Case {
    const char* format;
    uint32_t fps, expected;
  } cases[] = {
      {"gif", 60, 15}, {"gif", 30, 15},          {"gif", 11, 10},     {"gif", 0, 10},
      {"gif", 13, 12}, {"gif", 17, 15},          {"gif", 18, 20},     {"gif", 22, 20},
      {"gif", 29, 24}, {"gif", 24, 24},          {"mp4", 45, 30},     {"mp4", 46, 60},
      {"mp4", 0, 30},  {"mov", 4294967295u, 60}, {"fcp_xml", 30, 30}, {"mov_hevc", 60, 60},
  };
  for (const Case& c : cases) {
    std::string text = std::string(R"({"quick_export": {"format": ")") + c.format +
                       R"(", "fps": )" + std::to_string(c.fps) + "}}";
    EXPECT_EQ(read_ok(text).quick_export.fps, c.expected) << text;
  }
}

TEST(SettingsLoad, RepeatedKeysKeepTheLaterValue) {
  EXPECT_EQ(read_ok(R"({"last_display": 1, "last_display": 2})").last_display, 2u);
}

TEST(SettingsLoad, RootArrayIsReadPositionally) {
  Settings s =
      read_ok(R"([{"theme": "light", "hide_dock_migrated": true}, {"countdown_secs": 5}])");
  EXPECT_EQ(s.general.theme, ThemeMode::Light);
  EXPECT_EQ(s.recording.countdown_secs, 5);
  EXPECT_EQ(s.editing, EditingSettings{});
  for (const char* root : {"1", "\"x\"", "null", "true"})
    EXPECT_FALSE(read_settings_json(root).ok());
}

// ---- folders ----

TEST(SettingsFolders, FollowXdgAndTheUserDirsFile) {
  TempDir home;
  ScopedEnv h("HOME", home.path().string());
  ScopedEnv x("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(config_dir(), home.path() / ".config" / "Glimmet");
  EXPECT_EQ(settings_path(), home.path() / ".config" / "Glimmet" / "settings.json");
  EXPECT_EQ(backup_path(settings_path()),
            home.path() / ".config" / "Glimmet" / "settings.json.bak");
  EXPECT_EQ(default_screenshot_dir(), home.path() / "Pictures" / "Glimmet");
  EXPECT_EQ(default_recordings_dir(), home.path() / "Videos" / "Glimmet");

  stdfs::create_directories(home.path() / ".config");
  write_text(home.path() / ".config" / "user-dirs.dirs",
             "# written by xdg-user-dirs-update\n"
             "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
             "  XDG_VIDEOS_DIR = \"/data/Film \\\"x\\\"\"\n"
             "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  EXPECT_EQ(default_screenshot_dir(), home.path() / "Bilder" / "Glimmet");
  EXPECT_EQ(default_recordings_dir(), stdfs::path("/data/Film \"x\"") / "Glimmet");

  // A relative XDG_CONFIG_HOME is ignored; an absolute one holds the configuration and the
  // user-dirs file.
  {
    ScopedEnv rel("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(config_dir(), home.path() / ".config" / "Glimmet");
  }
  TempDir cfg;
  ScopedEnv abs("XDG_CONFIG_HOME", cfg.path().string());
  EXPECT_EQ(config_dir(), cfg.path() / "Glimmet");
  write_text(cfg / "user-dirs.dirs",
             "XDG_PICTURES_DIR=\"relative/not/allowed\"\nXDG_VIDEOS_DIR=\"$HOME/\"\n");
  EXPECT_EQ(default_screenshot_dir(), home.path() / "Pictures" / "Glimmet");
  EXPECT_EQ(default_recordings_dir(), home.path() / "Glimmet");

  // The screenshot folder: a set, trimmed save_dir wins; blanks only fall back.
  ScreenshotSettings shot;
  shot.save_dir = "  /srv/shots \t";
  EXPECT_EQ(shot.screenshot_dir(), stdfs::path("/srv/shots"));
  shot.save_dir = " \t ";
  EXPECT_EQ(shot.screenshot_dir(), home.path() / "Pictures" / "Glimmet");
  AdvancedSettings adv;
  EXPECT_EQ(adv.recordings_dir(), home.path() / "Glimmet");
  adv.recordings_folder = stdfs::path("/rec");
  EXPECT_EQ(adv.recordings_dir(), stdfs::path("/rec"));
}

}  // namespace store_test
}  // namespace
}  // namespace vexil_app::settings
