#include "vexil_ui/shell/desktop_entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/fake_command_runner.h"

namespace {

namespace stdfs = std::filesystem;
using vexil_core::testing::FakeCommandRunner;
namespace entry = vexil_ui::shell::desktop_entry;

class DesktopEntryTest : public ::testing::Test {
 protected:
  vexil_app::settings::testing::TempDir tmp_;
  const stdfs::path& dir_ = tmp_.path();
  vexil_app::settings::testing::ScopedEnv data_home_{"XDG_DATA_HOME", dir_.string()};
};

TEST_F(DesktopEntryTest, FirstStartRegistersSecondWritesAndRunsNothing) {
  FakeCommandRunner runner;
  EXPECT_TRUE(entry::install("/home/u/src/build/app/glimmet", runner));
  const stdfs::path desktop = dir_ / "applications" / "glimmet.desktop";
  auto text = vexil_core::fs::read_file(desktop);
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("\nExec=\"/home/u/src/build/app/glimmet\" %u\n"), std::string::npos);
  EXPECT_NE(text->find("\nMimeType=x-scheme-handler/glimmet;application/x-glimmet-annotation;\n"),
            std::string::npos);
  auto mime = vexil_core::fs::read_file(dir_ / "mime" / "packages" / "glimmet.xml");
  ASSERT_TRUE(mime.ok());
  EXPECT_NE(mime->find("<glob pattern=\"*.glim\"/>"), std::string::npos);
  EXPECT_NE(mime->find("<glob pattern=\"*.annot\"/>"), std::string::npos);
  EXPECT_TRUE(stdfs::exists(dir_ / "icons" / "hicolor" / "scalable" / "apps" / "glimmet.svg"));
  EXPECT_EQ(runner.calls(), (std::vector<FakeCommandRunner::Call>{
                                {"update-desktop-database", {(dir_ / "applications").string()}},
                                {"update-mime-database", {(dir_ / "mime").string()}}}));

  const auto stamp = stdfs::last_write_time(desktop);
  runner.clear();
  EXPECT_FALSE(entry::install("/home/u/src/build/app/glimmet", runner));
  EXPECT_TRUE(runner.calls().empty());
  EXPECT_EQ(stdfs::last_write_time(desktop), stamp);
}

TEST_F(DesktopEntryTest, InstalledProgramAndFailingToolsLeaveTheStartAlone) {
  FakeCommandRunner runner;
  EXPECT_FALSE(entry::install("/usr/bin/glimmet", runner));
  EXPECT_FALSE(stdfs::exists(dir_ / "applications"));

  runner.set_answer(FakeCommandRunner::not_available());
  EXPECT_TRUE(entry::install("/opt/glimmet/glimmet", runner));
  EXPECT_EQ(runner.calls().size(), 2u);
}

TEST(DesktopEntryText, ExecQuotesThePath) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/a b/glimmet", "Exec=\"/a b/glimmet\" %u\n"},
      {"/a$b/100%/x\"y", "Exec=\"/a\\\\$b/100%%/x\\\\\"y\" %u\n"},
      {"/a\\b", "Exec=\"/a\\\\\\\\b\" %u\n"},
  };
  for (const auto& c : cases)
    EXPECT_NE(entry::desktop_file_text(c.path).find(c.exec), std::string::npos) << c.path;
  EXPECT_EQ(entry::desktop_file_text("/a\nExec=evil"), "");
}

}  // namespace
