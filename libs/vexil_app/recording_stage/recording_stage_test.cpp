// The desktop stage against a fake command runner: the exact commands and their order, the
// record file, restoring at launch, ownership by screenshots, and the readers of the record.
#include "vexil_app/recording_stage/recording_stage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

#include "vexil_app/recording_stage/json.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/quit.h"
#include "vexil_core/testing/fake_command_runner.h"
#include "vexil_core/testing/random_gen.h"
#include "vexil_core/thread.h"

namespace vexil_app::recording_stage {
namespace {

namespace stdfs = std::filesystem;
using Call = vexil_core::testing::FakeCommandRunner::Call;
using vexil_core::process::CommandError;
using vexil_core::process::CommandOutput;
using vexil_core::testing::FakeCommandRunner;

const std::string kHide =
    "tell application \"System Events\" to set visible of (every process whose background only is "
    "false and frontmost is false) to false";
const std::string kShow =
    "tell application \"System Events\" to set visible of (every process whose background only is "
    "false) to true";

Call defaults(std::vector<std::string> args) { return Call{"defaults", std::move(args)}; }
Call killall(const char* name) { return Call{"killall", {name}}; }

std::string listing(const std::vector<Call>& calls) {
  std::string s;
  for (const Call& c : calls) s += vexil_core::testing::to_string(c) + "\n";
  return s;
}

// A preference store that answers `defaults` like macOS: read prints the value or fails for a
// missing key, write sets it, delete removes it. killall and osascript succeed.
class Preferences {
 public:
  std::map<std::string, std::string> values;  // "domain key" -> printed value

  FakeCommandRunner::Answer answer() {
    return [this](const Call& call) -> vexil_core::Result<CommandOutput, CommandError> {
      if (call.program != "defaults") return CommandOutput{0, {}};
      std::vector<std::string> a = call.args;
      if (!a.empty() && a[0] == "-currentHost") a.erase(a.begin());
      const std::string key = a.at(1) + " " + a.at(2);
      if (a[0] == "read") {
        auto it = values.find(key);
        if (it == values.end()) return CommandOutput{1, {}};
        return CommandOutput{0, it->second + "\n"};
      }
      if (a[0] == "write") {
        std::string v = a.at(4);
        if (a.at(3) == "-bool") v = v == "true" ? "1" : "0";
        values[key] = v;
      } else if (a[0] == "delete") {
        if (!values.erase(key)) return CommandOutput{1, {}};
      }
      return CommandOutput{0, {}};
    };
  }
};

class Stage : public ::testing::Test {
 protected:
  void TearDown() override { vexil_core::reset_quitting_for_tests(); }

  stdfs::path file() const { return temp_.path() / "config" / "recording-stage.json"; }
  void write_record(const std::string& text) {
    stdfs::create_directories(file().parent_path());
    settings::testing::write_text(file(), text);
  }

  settings::testing::TempDir temp_;
  FakeCommandRunner runner_;
  DesktopStage stage_{runner_, file()};
};

StageOptions everything() {
  StageOptions o;
  o.control_center_items = {"Battery", "WiFi"};
  o.hide_desktop_icons = true;
  o.hide_dock = true;
  o.hide_menu_bar = true;
  o.hide_other_apps = true;
  return o;
}

TEST_F(Stage, ApplyAndRestoreRunTheExactCommandsInOrder) {
  runner_.set_answer(FakeCommandRunner::answering("1"));
  ASSERT_TRUE(stage_.apply_stage(everything()));
  EXPECT_TRUE(stage_.applied());
  EXPECT_FALSE(stage_.shot_owned());

  const std::vector<Call> applied{
      defaults({"read", "com.apple.finder", "CreateDesktop"}),
      defaults({"-currentHost", "read", "com.apple.controlcenter", "Battery"}),
      defaults({"-currentHost", "read", "com.apple.controlcenter", "WiFi"}),
      defaults({"read", "com.apple.dock", "autohide"}),
      defaults({"read", "com.apple.dock", "autohide-delay"}),
      defaults({"read", "NSGlobalDomain", "_HIHideMenuBar"}),
      // the record is written here
      defaults({"read", "com.apple.finder", "CreateDesktop"}),
      defaults({"write", "com.apple.finder", "CreateDesktop", "-bool", "false"}),
      killall("Finder"),
      defaults({"-currentHost", "write", "com.apple.controlcenter", "Battery", "-int", "8"}),
      defaults({"-currentHost", "write", "com.apple.controlcenter", "WiFi", "-int", "8"}),
      killall("ControlCenter"),
      defaults({"write", "com.apple.dock", "autohide", "-bool", "true"}),
      defaults({"write", "com.apple.dock", "autohide-delay", "-float", "0"}),
      killall("Dock"),
      defaults({"read", "NSGlobalDomain", "_HIHideMenuBar"}),  // already "1": nothing to change
      Call{"osascript", {"-e", kHide}},
  };
  EXPECT_EQ(runner_.calls(), applied) << listing(runner_.calls());
  EXPECT_EQ(settings::testing::read_text(file()),
            "{\n"
            "  \"desktop\": {\n"
            "    \"previous\": true\n"
            "  },\n"
            "  \"control_center\": [\n"
            "    [\n"
            "      \"Battery\",\n"
            "      1\n"
            "    ],\n"
            "    [\n"
            "      \"WiFi\",\n"
            "      1\n"
            "    ]\n"
            "  ],\n"
            "  \"dock\": {\n"
            "    \"previous_autohide\": true,\n"
            "    \"previous_delay\": 1.0\n"
            "  },\n"
            "  \"menu_bar\": {\n"
            "    \"previous\": true\n"
            "  },\n"
            "  \"other_apps\": true\n"
            "}");

  runner_.clear();
  stage_.restore_stage();
  const std::vector<Call> restored{
      defaults({"read", "com.apple.finder", "CreateDesktop"}),  // "1": visible already
      defaults({"-currentHost", "write", "com.apple.controlcenter", "Battery", "-int", "1"}),
      defaults({"-currentHost", "write", "com.apple.controlcenter", "WiFi", "-int", "1"}),
      killall("ControlCenter"),
      defaults({"write", "com.apple.dock", "autohide", "-bool", "true"}),
      defaults({"write", "com.apple.dock", "autohide-delay", "-float", "1"}),
      killall("Dock"),
      defaults({"read", "NSGlobalDomain", "_HIHideMenuBar"}),
      Call{"osascript", {"-e", kShow}},
  };
  EXPECT_EQ(runner_.calls(), restored) << listing(runner_.calls());
  EXPECT_FALSE(stdfs::exists(file()));
  EXPECT_FALSE(stage_.applied());
}

TEST_F(Stage, NothingToDoAndAStageAlreadyApplied) {
  EXPECT_FALSE(stage_.apply_stage(StageOptions{}));
  stage_.apply_in_background(StageOptions{});
  stage_.wait_idle();
  EXPECT_TRUE(runner_.calls().empty());
  EXPECT_FALSE(stdfs::exists(file()));
  EXPECT_FALSE(stage_.applied());
  EXPECT_FALSE(stage_.shot_owned());

  StageOptions dock;
  dock.hide_dock = true;
  ASSERT_TRUE(stage_.apply_stage(dock));
  const std::string record = settings::testing::read_text(file());
  runner_.clear();
  EXPECT_FALSE(stage_.apply_stage(everything()));
  EXPECT_TRUE(runner_.calls().empty());
  EXPECT_EQ(settings::testing::read_text(file()), record);
}

TEST_F(Stage, LeftoverRecordIsRestoredBeforeTheNextApply) {
  Preferences prefs;
  prefs.values["com.apple.finder CreateDesktop"] = "0";  // hidden by the stage that crashed
  runner_.set_answer(prefs.answer());
  write_record(R"({"desktop": {"previous": true}, "other_apps": false})");

  StageOptions icons;
  icons.hide_desktop_icons = true;
  ASSERT_TRUE(stage_.apply_stage(icons));
  // Restored to visible first, then recorded as visible and hidden again.
  EXPECT_EQ(settings::testing::read_text(file()),
            "{\n  \"desktop\": {\n    \"previous\": true\n  },\n  \"control_center\": null,\n"
            "  \"dock\": null,\n  \"menu_bar\": null,\n  \"other_apps\": false\n}");
  EXPECT_EQ(prefs.values["com.apple.finder CreateDesktop"], "0");
  const auto calls = runner_.calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1], defaults({"write", "com.apple.finder", "CreateDesktop", "-bool", "true"}));
  EXPECT_EQ(calls[2], killall("Finder"));
}

TEST_F(Stage, RestoreAtLaunchFromALeftoverRecord) {
  Preferences prefs;
  prefs.values["NSGlobalDomain _HIHideMenuBar"] = "1";
  runner_.set_answer(prefs.answer());
  // Keys in another order, an unknown key, the Dock without a delay before.
  write_record(R"({"other_apps": true, "later_key": [1, {"x": null}],
                   "menu_bar": {"previous": false},
                   "dock": {"previous_delay": null, "previous_autohide": null}})");
  DesktopStage at_launch(runner_, file());
  at_launch.restore_stage();
  const std::vector<Call> expected{
      defaults({"write", "com.apple.dock", "autohide", "-bool", "false"}),
      defaults({"delete", "com.apple.dock", "autohide-delay"}),
      killall("Dock"),
      defaults({"read", "NSGlobalDomain", "_HIHideMenuBar"}),
      defaults({"write", "NSGlobalDomain", "_HIHideMenuBar", "-bool", "false"}),
      killall("SystemUIServer"),
      Call{"osascript", {"-e", kShow}},
  };
  EXPECT_EQ(runner_.calls(), expected) << listing(runner_.calls());
  EXPECT_FALSE(stdfs::exists(file()));

  runner_.clear();
  at_launch.restore_stage();  // no record: nothing
  EXPECT_TRUE(runner_.calls().empty());
}

TEST_F(Stage, PreferencesAsTheyWereComeBack) {
  Preferences prefs;
  prefs.values["com.apple.finder CreateDesktop"] = "0";  // icons already hidden
  prefs.values["com.apple.controlcenter Battery"] = "18";
  prefs.values["com.apple.dock autohide"] = "0";  // no autohide-delay key
  runner_.set_answer(prefs.answer());
  const auto before = prefs.values;

  StageOptions o = everything();
  o.hide_menu_bar = false;
  o.hide_other_apps = false;
  ASSERT_TRUE(stage_.apply_stage(o));
  auto saved = StageGlimshot::parse(settings::testing::read_text(file()));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->desktop, DesktopGlim{false});
  EXPECT_EQ(saved->control_center, (ControlCenterItems{{"Battery", 18}, {"WiFi", std::nullopt}}));
  EXPECT_EQ(saved->dock, (DockGlim{false, std::nullopt}));
  for (const Call& c : runner_.calls()) {
    EXPECT_NE(c, killall("Finder"));  // nothing to do for the icons
    EXPECT_FALSE(c.args.size() > 2 && c.args[0] == "write" && c.args[2] == "CreateDesktop");
  }
  EXPECT_EQ(prefs.values["com.apple.dock autohide-delay"], "0");

  stage_.restore_stage();
  EXPECT_EQ(prefs.values, before);  // the missing keys deleted again, the icons left hidden
}

TEST_F(Stage, UnknownPreviousValuesRestoreAsVisibleShownAndNotHidden) {
  runner_.set_answer(FakeCommandRunner::not_available());
  StageOptions o = everything();
  o.control_center_items = {"Sound"};
  ASSERT_TRUE(stage_.apply_stage(o));  // every tool unavailable
  EXPECT_EQ(StageGlimshot::parse(settings::testing::read_text(file())).value(),
            (StageGlimshot{DesktopGlim{}, ControlCenterItems{{"Sound", std::nullopt}}, DockGlim{},
                           MenuBarGlim{}, true, std::nullopt}));

  runner_.clear();
  stage_.restore_stage();
  const std::vector<Call> expected{
      defaults({"read", "com.apple.finder", "CreateDesktop"}),  // unknown: visible, as wanted
      defaults({"-currentHost", "delete", "com.apple.controlcenter", "Sound"}),
      killall("ControlCenter"),
      defaults({"write", "com.apple.dock", "autohide", "-bool", "false"}),
      defaults({"delete", "com.apple.dock", "autohide-delay"}),
      killall("Dock"),
      defaults({"read", "NSGlobalDomain", "_HIHideMenuBar"}),  // unknown: not hidden, as wanted
      Call{"osascript", {"-e", kShow}},
  };
  EXPECT_EQ(runner_.calls(), expected) << listing(runner_.calls());
}

TEST_F(Stage, NoDockRestartOnceQuittingHasBegun) {
  runner_.set_answer(FakeCommandRunner::answering("1"));
  write_record(R"({"dock": {"previous_autohide": false, "previous_delay": 0.25}})");
  (void)vexil_core::begin_quitting();
  stage_.restore_stage();
  const std::vector<Call> expected{
      defaults({"write", "com.apple.dock", "autohide", "-bool", "false"}),
      defaults({"write", "com.apple.dock", "autohide-delay", "-float", "0.25"}),
  };
  EXPECT_EQ(runner_.calls(), expected) << listing(runner_.calls());
}

TEST_F(Stage, DesktopIconsAndMenuBarHelpers) {
  runner_.set_answer(FakeCommandRunner::not_available());
  EXPECT_FALSE(stage_.toggle_desktop_icons());
  const std::vector<Call> hide{
      defaults({"read", "com.apple.finder", "CreateDesktop"}),
      defaults({"read", "com.apple.finder", "CreateDesktop"}),
      defaults({"write", "com.apple.finder", "CreateDesktop", "-bool", "false"}),
      killall("Finder"),
  };
  EXPECT_EQ(runner_.calls(), hide) << listing(runner_.calls());

  Preferences prefs;
  prefs.values["com.apple.finder CreateDesktop"] = "NO";
  runner_.set_answer(prefs.answer());
  EXPECT_TRUE(stage_.toggle_desktop_icons());
  EXPECT_EQ(prefs.values["com.apple.finder CreateDesktop"], "1");
  runner_.clear();
  stage_.set_menu_bar_autohide(false);  // missing key counts as not hidden
  EXPECT_EQ(runner_.calls().size(), 1u);

  struct Case {
    CommandOutput out;
    std::optional<bool> value;
  };
  const Case cases[] = {{{0, "1\n"}, true},         {{0, " YES "}, true},
                        {{0, "true"}, true},        {{0, "0"}, false},
                        {{0, "NO\n"}, false},       {{0, "false"}, false},
                        {{0, "yes"}, std::nullopt}, {{0, "2"}, std::nullopt},
                        {{1, "1"}, std::nullopt},   {{std::nullopt, "1"}, std::nullopt}};
  for (const Case& c : cases) {
    runner_.set_answer(
        [&](const Call&) -> vexil_core::Result<CommandOutput, CommandError> { return c.out; });
    EXPECT_EQ(stage_.read_defaults_bool("d", "k"), c.value) << c.out.stdout_text;
  }
}

TEST_F(Stage, ScreenshotOwnsOnlyTheStageItApplied) {
  std::atomic<bool> on_restore_thread{false};
  runner_.set_answer([&](const Call& c) -> vexil_core::Result<CommandOutput, CommandError> {
    if (c.program == "osascript" && c.args.at(1) == kShow)
      on_restore_thread =
          vexil_core::current_thread_name() == vexil_core::os_thread_name("vexil-stage-restore");
    return CommandOutput{0, "1"};
  });
  StageOptions shot;
  shot.hide_other_apps = true;

  // A recording's stage is applied: the screenshot changes nothing and restores nothing.
  ASSERT_TRUE(stage_.apply_stage(shot));
  EXPECT_FALSE(stage_.apply_for_screenshot(shot));
  stage_.restore_if_shot_owned();
  stage_.wait_idle();
  EXPECT_TRUE(stage_.applied());
  EXPECT_TRUE(stdfs::exists(file()));
  stage_.restore_stage();

  // The screenshot's own stage is restored in the background.
  ASSERT_TRUE(stage_.apply_for_screenshot(shot));
  EXPECT_TRUE(stage_.shot_owned());
  stage_.restore_if_shot_owned();
  EXPECT_FALSE(stage_.shot_owned());
  stage_.wait_idle();
  EXPECT_FALSE(stage_.applied());
  EXPECT_FALSE(stdfs::exists(file()));
  EXPECT_TRUE(on_restore_thread);
}

// A record nothing can be restored from (damaged, or larger than any stage) restores nothing
// and is kept aside under a name beside it, never deleted.
TEST_F(Stage, BrokenRecordsAreSetAsideWithoutRestoring) {
  for (const char* text :
       {R"({"other_apps": true, "other_apps": true})", R"({"dock": )", R"({"menu_bar": []})",
        R"([null, null, null, null, true, 1])", "oversized"}) {
    const bool oversized = std::string(text) == "oversized";
    write_record(oversized ? "{" : text);
    if (oversized) stdfs::resize_file(file(), uint64_t{2} << 30);  // a hole: no disk used
    runner_.clear();
    stage_.restore_stage();
    EXPECT_TRUE(runner_.calls().empty()) << text;
    EXPECT_FALSE(stdfs::exists(file())) << text;
    int kept = 0;
    for (const auto& e : stdfs::directory_iterator(file().parent_path())) {
      if (e.path().filename().string().rfind(file().filename().string() + ".damaged-", 0) != 0)
        continue;
      ++kept;
      EXPECT_EQ(stdfs::file_size(e.path()), oversized ? uint64_t{2} << 30 : std::strlen(text));
      stdfs::remove(e.path());
    }
    EXPECT_EQ(kept, 1) << text;
  }
  // The whole record as an array in key order.
  write_record(R"([null, [], null, null, true])");
  stage_.restore_stage();
  EXPECT_EQ(runner_.calls(),
            (std::vector<Call>{killall("ControlCenter"), Call{"osascript", {"-e", kShow}}}));
}

// A named pipe in the record's place is an unreadable file: nothing to restore, at once, and the
// pipe stays.
TEST_F(Stage, NamedPipeRecordRestoresNothingAtOnce) {
  stdfs::create_directories(file().parent_path());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  stage_.restore_stage();
  EXPECT_TRUE(runner_.calls().empty());
  struct stat st {};
  ASSERT_EQ(::lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Stage, NoChangeWithoutARecord) {
  // The configuration folder cannot be made: a file stands in its place.
  settings::testing::write_text(file().parent_path(), "not a folder");
  runner_.set_answer(FakeCommandRunner::answering("1"));
  EXPECT_FALSE(stage_.apply_stage(everything()));
  EXPECT_FALSE(stage_.applied());
  for (const Call& c : runner_.calls())
    EXPECT_TRUE(c.args.size() > 1 && (c.args[0] == "read" || c.args[1] == "read"))
        << vexil_core::testing::to_string(c);
}

TEST_F(Stage, ARestoreCutShortKeepsItsRecord) {
  write_record(R"({"dock": {"previous_autohide": true, "previous_delay": 2}})");
  runner_.set_answer([](const Call& c) -> vexil_core::Result<CommandOutput, CommandError> {
    if (c.program == "killall") throw std::runtime_error("ended");
    return CommandOutput{0, {}};
  });
  EXPECT_THROW(stage_.restore_stage(), std::runtime_error);
  EXPECT_TRUE(stdfs::exists(file()));
  runner_.set_answer(nullptr);
  stage_.restore_stage();
  EXPECT_FALSE(stdfs::exists(file()));
}

TEST_F(Stage, ApplyAndRestoreNeverOverlap) {
  std::atomic<int> active{0};
  std::atomic<int> most{0};
  runner_.set_answer([&](const Call&) -> vexil_core::Result<CommandOutput, CommandError> {
    int now = ++active;
    most = std::max(most.load(), now);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    --active;
    return CommandOutput{0, "1"};
  });
  for (int i = 0; i < 10; ++i) {
    stage_.apply_in_background(everything());
    stage_.restore_in_background();
  }
  stage_.wait_idle();
  stage_.restore_stage();
  EXPECT_EQ(most.load(), 1);
  EXPECT_FALSE(stage_.applied());
  EXPECT_FALSE(stdfs::exists(file()));
}

TEST(StageFormat, PlainFloats) {
  EXPECT_EQ(format_plain_float(0), "0");
  EXPECT_EQ(format_plain_float(-0.0), "0");
  EXPECT_EQ(format_plain_float(1), "1");
  EXPECT_EQ(format_plain_float(0.25), "0.25");
  EXPECT_EQ(format_plain_float(-1.5), "-1.5");
  EXPECT_EQ(format_plain_float(0.1), "0.1");
  EXPECT_EQ(format_plain_float(1e-7), "0.0000001");
  EXPECT_EQ(format_plain_float(1e21), "1000000000000000000000");
}

TEST(StageRecordReaders, PartsAndTheirErrors) {
  using vexil_core::json::from_json;
  auto rec = [](const std::string& text) { return from_json<StageGlimshot>(text); };
  EXPECT_EQ(rec(R"({"dock": null})")->dock, std::nullopt);
  EXPECT_EQ(rec(R"({"dock": {}})")->dock, DockGlim{});
  EXPECT_EQ(rec(R"({"dock": {"previous_delay": 0}})")->dock->previous_delay, 0.0);
  EXPECT_EQ(rec(R"({"dock": [true, 2.5]})")->dock, (DockGlim{true, 2.5}));
  EXPECT_EQ(rec(R"({"menu_bar": {}})")->menu_bar, MenuBarGlim{});
  EXPECT_EQ(rec(R"({"desktop": {"previous": false, "x": [1]}})")->desktop, DesktopGlim{false});
  EXPECT_EQ(rec(R"({"control_center": []})")->control_center, ControlCenterItems{});
  EXPECT_EQ(rec(R"({"control_center": null})")->control_center, std::nullopt);
  EXPECT_EQ(rec(R"({"control_center": [["a", null], ["b", -2147483648]]})")->control_center,
            (ControlCenterItems{{"a", std::nullopt}, {"b", INT32_MIN}}));
  EXPECT_EQ(*rec("{}"), StageGlimshot{});

  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"menu_bar": []})", "invalid length 0, expected struct MenuBarGlim with 1 element"},
      {R"({"desktop": []})", "invalid length 0, expected struct DesktopGlim with 1 element"},
      {R"({"dock": [true]})", "invalid length 1, expected struct DockGlim with 2 elements"},
      {R"({"desktop": [true, false]})", "trailing characters"},
      {R"({"dock": "x"})", "invalid type: string \"x\", expected struct DockGlim"},
      {R"({"menu_bar": 1})", "invalid type: integer `1`, expected struct MenuBarGlim"},
      {R"({"desktop": {"previous": 1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"desktop": {"previous": nul}})", "expected ident"},
      {R"({"dock": {"previous_delay": "0"}})", "invalid type: string \"0\", expected f64"},
      {R"({"dock": {"previous_delay": 1, "previous_delay": 1}})",
       "duplicate field `previous_delay`"},
      {R"({"control_center": {}})", "invalid type: map, expected a sequence"},
      {R"({"control_center": ["a"]})", "invalid type: string \"a\", expected a tuple of size 2"},
      {R"({"control_center": [[1, 2]]})", "invalid type: integer `1`, expected a string"},
      {R"({"control_center": [["a", 2.5]]})", "invalid type: floating point `2.5`, expected i32"},
      {R"({"control_center": [["a", 2147483648]]})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"control_center": [["a"]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"control_center": [["a", 1, 2]]})", "trailing characters"},
      {R"({"other_apps": null})", "invalid type: null, expected a boolean"},
      {R"("stage")", "invalid type: string \"stage\", expected struct StageGlimshot"},
  };
  for (const Case& c : cases) {
    auto r = rec(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
}

TEST(StageRecordProperty, RandomRecordsSurviveWritingAndReading) {
  vexil_core::testing::RandomGen g(2120);
  auto maybe_bool = [&]() -> std::optional<bool> {
    if (g.coin(3)) return std::nullopt;
    return g.coin();
  };
  for (int i = 0; i < 10000; ++i) {
    g.lossless = i % 2 == 0;
    StageGlimshot s;
    if (g.coin()) s.desktop = DesktopGlim{maybe_bool()};
    if (g.coin()) {
      ControlCenterItems items(g.below(4));
      for (auto& [name, value] : items) {
        name = g.text();
        if (!g.coin(3)) value = g.integer<int32_t>();
      }
      s.control_center = std::move(items);
    }
    if (g.coin()) {
      s.dock = DockGlim{maybe_bool(), std::nullopt};
      if (g.coin()) s.dock->previous_delay = g.finite_double();
    }
    if (g.coin()) s.menu_bar = MenuBarGlim{maybe_bool()};
    s.other_apps = g.coin();
    const std::string text = s.serialize().value();
    auto back = StageGlimshot::parse(text);
    ASSERT_TRUE(back.ok()) << text;
    ASSERT_EQ(back->serialize().value(), text);
    if (g.lossless) {
      ASSERT_TRUE(*back == s) << "reads back changed: " << text;  // field by field
    }
  }
}

}  // namespace
}  // namespace vexil_app::recording_stage
