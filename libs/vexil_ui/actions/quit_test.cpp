#include "vexil_ui/actions/quit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/fs.h"
#include "vexil_core/quit.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/threads.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/state/settings_writer.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"

namespace {

namespace stdfs = std::filesystem;
namespace actions = vexil_ui::actions;
namespace state = vexil_ui::state;

// Quitting is once per process: each case runs in a child of its own and answers through its
// exit status.
int in_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

int count_crumbs(const std::string& message) {
  int n = 0;
  for (const auto& crumb : vexil_ui::shell::dlog::breadcrumbs())
    if (crumb.substr(crumb.find(' ') + 1) == message) ++n;
  return n;
}

TEST(NativeQuitTest, QuitCommandThenObserverQuitsOnce) {
  int status = in_child([] {
    static int removed = 0;
    vexil_ui::status_item::set_current([] { ++removed; });
    actions::set_watchdog_exit([](int) {});
    state::dock_requests().request_reveal();
    const int begun_before = count_crumbs("quit: begin");
    actions::quit_app();
    actions::on_application_quit();
    int failures = 0;
    if (count_crumbs("quit: begin") != begun_before + 1) failures |= 1;
    if (actions::watchdog_starts() != 1) failures |= 2;
    if (removed != 1 || vexil_ui::status_item::present()) failures |= 4;
    if (!vexil_core::quitting() || state::dock_requests().take_reveal()) failures |= 8;
    return failures;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 log, 2 watchdogs, 4 status item, 8 flags";
}

// The watchdog waits for the pending save, then asks for the three seconds' grace (not spent
// here: the test's grace only notes that the save was on disk when it was asked for).
TEST(NativeQuitTest, StalledTerminationEndsAfterThePendingSave) {
  vexil_app::settings::testing::TempDir tmp;
  const stdfs::path& dir = tmp.path();
  const stdfs::path err = dir / "stderr.txt";
  static stdfs::path saved;
  saved = dir / "saved";
  int status = in_child([&] {
    int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    actions::set_watchdog_exit(nullptr);
    actions::set_watchdog_grace([](std::chrono::milliseconds grace) {
      vexil_ui::shell::dlog::log_line("test grace " + std::to_string(grace.count()) + " ms" +
                                      (stdfs::exists(saved) ? " after the save" : " before it"));
    });
    vexil_ui::shell::dlog::set_verbose(true);
    vexil_ui::state::SettingsWriter writer([&](const vexil_app::settings::Settings&) {
      // A slow save: it lands once the watchdog is asleep waiting for it.
      (void)vexil_core::testing::poll_until(
          [] { return vexil_core::testing::threads_named_asleep("vexil-quit-exit") == 1; });
      (void)vexil_core::fs::write_file_atomic(saved, "done");
      return vexil_core::Result<void, vexil_app::settings::SettingsIoError>();
    });
    writer.save(vexil_app::settings::Settings{});
    actions::begin_native_quit();
    for (;;) ::pause();  // the termination never comes
    return 1;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(stdfs::exists(saved));
  auto text = vexil_core::fs::read_file(err);
  ASSERT_TRUE(text.ok());
  ASSERT_FALSE(text->empty());
  EXPECT_NE(text->find("] test grace 3000 ms after the save\n"), std::string::npos) << *text;
  const std::string last = text->substr(text->rfind('\n', text->size() - 2) + 1);
  EXPECT_TRUE(last.ends_with("] quit: terminate stalled, exiting\n")) << *text;
}

TEST(NativeQuitTest, OnceQuittingActivationIsSilentAndTerminationEndsNow) {
  vexil_ui::testing::qt_app();
  vexil_ui::testing::ScopedAppState app;
  const int status = in_child([&app] {
    int failures = 0;
    if (!actions::should_terminate()) ++failures;
    if (!vexil_core::quitting()) ++failures;
    (void)state::dock_requests().take_reveal();
    app->picker_activation = true;
    state::on_application_active(*app, true);
    if (state::dock_requests().take_reveal() ||
        state::dock_requests().take_activation() != state::ActivationChange::None)
      ++failures;
    return failures;
  });
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
