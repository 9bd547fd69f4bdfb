// What the notice of a running instance that does not answer says, and in which language.
#include "vexil_ui/windows/app/instance_notice/instance_notice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "vexil_core/fs.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::app::instance_notice {
namespace {

namespace stdfs = std::filesystem;

// The language comes from the settings file as it stands, which is read and never changed.
TEST(InstanceNotice, SpeaksTheLanguageOfTheSettingsFileWithoutTouchingIt) {
  vexil_core::testing::TempDir dir("instance-notice");
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  const stdfs::path file = dir.path() / "Glimmet" / "settings.json";
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: no file
    std::optional<std::string> language;
  } cases[] = {
      {"no file", std::nullopt, "en-US"},
      {"Chinese", R"({"general": {"locale": "zh-CN"}})", "zh-CN"},
      {"the system's", R"({"general": {"locale": "system"}})", std::nullopt},
      {"cut off", R"({"general": {"locale": "zh-)", "en-US"},
      {"not a name", R"({"general": {"locale": 7}})", "en-US"},
      {"other keys only", R"({"recording": {}, "general": {"theme": "dark"}})", "en-US"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    stdfs::remove_all(dir.path() / "Glimmet", ec);
    if (c.text) {
      stdfs::create_directories(file.parent_path());
      ASSERT_TRUE(vexil_core::fs::write_file_atomic(file, *c.text).ok());
    }
    EXPECT_EQ(stored_language(), c.language);
    if (c.text) {
      EXPECT_EQ(vexil_core::fs::read_file(file).value_or(""), *c.text);
    }
    // Nothing is kept aside or made beside it.
    size_t entries = 0;
    for (const auto& e : stdfs::directory_iterator(dir.path(), ec)) entries += !e.path().empty();
    EXPECT_EQ(entries, c.text ? 1u : 0u);
  }
  if (saved)
    ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

// The notice names the process that did not answer, when it is known, and the wait, in both
// languages.
TEST(InstanceNotice, NamesTheProcessAndTheWait) {
  for (const char* locale : {"en-US", "zh-CN"}) {
    SCOPED_TRACE(locale);
    i18n::manager::init(std::string(locale));
    EXPECT_FALSE(heading_text().empty());
    const std::string with_pid = hint_text(4242);
    EXPECT_NE(with_pid.find("4242"), std::string::npos) << with_pid;
    EXPECT_NE(with_pid.find('5'), std::string::npos) << with_pid;
    const std::string without = hint_text(0);
    EXPECT_EQ(without.find('0'), std::string::npos) << without;
    EXPECT_NE(without.find('5'), std::string::npos) << without;
  }
  i18n::manager::init(std::string("en-US"));
}

// The notice of a held way names what holds it, says which of the two it is, and shows the path
// in the order it is stored: a character that turns text around is left out.
TEST(InstanceNotice, NamesWhatHoldsTheWay) {
  const std::string lock = "/run/user/1000/glim.tarnell.app.lock";
  struct Case {
    const char* name;
    bool held;
    std::string path;
    std::string shown;
  } cases[] = {
      {"the lock held", true, lock, lock},
      {"an entry in the way", false, "/run/user/1000/glim.tarnell.app",
       "/run/user/1000/glim.tarnell.app"},
      {"a name that turns text", false, "/run/user/1000/a\u202e.kcol", "/run/user/1000/a.kcol"},
  };
  for (const char* locale : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(locale));
    EXPECT_FALSE(blocked_heading_text().empty()) << locale;
    EXPECT_NE(blocked_heading_text(), heading_text()) << locale;
    EXPECT_NE(blocked_hint_text(true, lock), blocked_hint_text(false, lock)) << locale;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + ": " + c.name);
      const std::string hint = blocked_hint_text(c.held, c.path);
      EXPECT_NE(hint.find(c.shown), std::string::npos) << hint;
      EXPECT_EQ(hint.find("\u202e"), std::string::npos) << hint;
    }
  }
  i18n::manager::init(std::string("en-US"));
}

}  // namespace
}  // namespace vexil_ui::windows::app::instance_notice
