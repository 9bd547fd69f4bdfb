// Child processes through the system runner: argument lists reach the program unchanged, exit
// statuses and output come back, and macOS tools are never started.
#include "vexil_core/process.h"

#include <gtest/gtest.h>

namespace vexil_core::process {
namespace {

TEST(SystemCommandRunner, PassesArgumentsUnchangedAndCapturesOutput) {
  SystemCommandRunner runner;
  auto r = runner.run("printf", {"%s|%s|%s", "a b", "$HOME;ls *", ""});
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_TRUE(r->success());
  EXPECT_EQ(r->stdout_text, "a b|$HOME;ls *|");

  auto big = runner.run("head", {"-c", "200000", "/dev/zero"});
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->stdout_text.size(), 200000u);
}

TEST(SystemCommandRunner, ReportsExitStatusAndStartFailures) {
  SystemCommandRunner runner;
  auto f = runner.run("false", {});
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->exit_code, 1);
  EXPECT_FALSE(f->success());

  auto stdin_closed = runner.run("cat", {});
  ASSERT_TRUE(stdin_closed.ok());
  EXPECT_EQ(stdin_closed->stdout_text, "");

  auto missing = runner.run("vexil-no-such-program", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, CommandError::Kind::SpawnFailed);
  EXPECT_NE(missing.error().text.find("vexil-no-such-program"), std::string::npos);
}

TEST(SystemCommandRunner, MacToolsAreNotAvailable) {
  SystemCommandRunner runner;
  for (const char* tool : {"defaults", "killall", "osascript", "/usr/bin/killall", "sips",
                           "iconutil", "codesign", "lsregister"}) {
    auto r = runner.run(tool, {"Dock"});
    ASSERT_FALSE(r.ok()) << tool;
    EXPECT_EQ(r.error().kind, CommandError::Kind::NotAvailable) << tool;
  }
  EXPECT_EQ(system_runner().run("killall", {"Finder"}).error().text,
            "killall is not available on Linux");
  EXPECT_TRUE(available_on_linux("date"));
  EXPECT_TRUE(available_on_linux("killall5"));
}

}  // namespace
}  // namespace vexil_core::process
