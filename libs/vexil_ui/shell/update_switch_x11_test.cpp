// The switch after an update with real builds: the program installed twice (0.3.0 and 0.4.0, hard
// links of this build) under a private root, a switch to 0.4.0 pending, and the previous
// version's entry watching it. The watcher is killed with SIGKILL at each step; the next start
// from the launcher's `current` settles the switch before it runs anything: a healthy version
// answers and the update state says what happened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/processes.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_updater/health.h"
#include "vexil_updater/update_state.h"

namespace {
namespace update_switch_x11_test {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using vexil_core::testing::poll_until;
using vexil_core::testing::process_runs;
using vexil_core::testing::process_state;
using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;
namespace health = vexil_updater::health;
namespace update_state = vexil_updater::update_state;

// The child of `pid` running as the update notice, or 0.
pid_t notice_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  while (in >> child) {
    std::ifstream cmd("/proc/" + std::to_string(child) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
    if (text.find(std::string("--update-notice") + '\0' + "0.4.0") != std::string::npos)
      return child;
  }
  return 0;
}

// The process id of the agent that answers at the home's socket within 30 s, or 0.
int answering_agent(const vexil_ui::testing::ProgramHome& home) {
  int answering = 0;
  poll_until(
      [&] { return (answering = vexil_ui::shell::single_instance::ping(home.socket())) != 0; },
      30s);
  return answering;
}

std::string exe_of(int pid) {
  std::error_code ec;
  return stdfs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

// Installs this build as version `v` under `root` (hard links where they can be made).
void install_version(const stdfs::path& root, const std::string& v) {
  const stdfs::path build = stdfs::path(VEXIL_GLIMMET_EXE).parent_path();
  const stdfs::path bin = root / "versions" / v / "bin";
  stdfs::create_directories(bin);
  for (const char* exe : {"glimmet", "glimmet-agent"}) {
    std::error_code ec;
    stdfs::create_hard_link(build / exe, bin / exe, ec);
    if (ec) stdfs::copy_file(build / exe, bin / exe);
  }
  stdfs::create_directories(root / "versions" / v / "share/glimmet");
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(root / "versions" / v / "share/glimmet/app-id",
                                                "glim.tarnell.app\n")
                  .ok());
}

std::set<std::string> versions_of(const stdfs::path& root) {
  std::set<std::string> out;
  for (const auto& e : stdfs::directory_iterator(root / "versions"))
    out.insert(e.path().filename().string());
  return out;
}

TEST(UpdateSwitchProcess, WatcherKilledAtEachStepLeavesAHealthyStart) {
  struct Case {
    const char* step;
    bool broken;       // 0.4.0's agent hangs without ever answering
    const char* runs;  // the version that answers afterwards
    const char* status;
    const char* failure;
  } cases[] = {
      {"before-start", false, "0.3.0", "failed", health::kInterruptedBeforeStart},
      {"waiting", true, "0.3.0", "failed", health::kInterruptedBeforeAnswer},
      {"answered", false, "0.4.0", "installed", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
    const stdfs::path root = home.root() / "inst";
    for (const char* v : {"0.3.0", "0.4.0"}) install_version(root, v);
    if (c.broken) {
      const stdfs::path agent = root / "versions/0.4.0/bin/glimmet-agent";
      stdfs::remove(agent);
      ASSERT_TRUE(
          vexil_core::fs::write_file_atomic(agent, "#!/bin/sh\nexec sleep 60\n", 0755).ok());
    }
    stdfs::create_directory_symlink("versions/0.3.0", root / "current");
    update_state::UpdateState pending;
    pending.previous_version = "0.3.0";
    pending.previous_build = 935;
    pending.target_version = "0.4.0";
    pending.target_build = 1043;
    pending.attempted_at = "2026-03-01T09:05:00Z";
    const stdfs::path state_file = home.root() / "cache/Glimmet/updates/update-state.json";
    stdfs::create_directories(state_file.parent_path());
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(state_file, update_state::to_text(pending)).ok());

    // The watcher, as the install leaves it, stopped at the step and killed there.
    home.set_exe((root / "versions/0.3.0/bin/glimmet").string());
    ::setenv(health::kStopAtVariable, c.step, 1);
    const pid_t watcher = home.start({health::kAfterUpdateArgument});
    ::unsetenv(health::kStopAtVariable);
    KillOnExit stop_watcher{watcher};
    ASSERT_TRUE(poll_until([&] { return process_state(watcher) == 'T'; }, 30s))
        << "the watcher never reached the step";
    // While the new version is awaited the notice is on screen; it ends with the verdict, and
    // with the watcher.
    const pid_t notice = notice_of(watcher);
    EXPECT_EQ(notice != 0, std::string(c.step) == "waiting");
    ::kill(watcher, SIGKILL);
    ASSERT_TRUE(wait_exit(watcher, 10s));
    stop_watcher.pid = 0;
    if (notice != 0) {
      EXPECT_TRUE(poll_until([&] { return !process_runs(notice); }, 10s))
          << "the notice outlived the watcher";
    }

    // The next start, from the launcher's entry.
    home.set_exe((root / "current/bin/glimmet").string());
    const pid_t start = home.start({});
    KillOnExit stop_start{start};
    const int answering = answering_agent(home);
    EXPECT_NE(answering, 0) << "nothing answers after the start";
    KillOnExit stop_agent{answering};
    if (answering != start) {
      // The start handed off to the version that answered (in the "answered" case that one
      // answered before the start ran at all): what it settled is in once it has ended.
      EXPECT_TRUE(wait_exit(start, 10s));
      stop_start.pid = 0;
    }
    EXPECT_EQ(exe_of(answering).rfind((root / "versions" / c.runs / "").string(), 0), 0u)
        << exe_of(answering);
    EXPECT_EQ(stdfs::read_symlink(root / "current"), stdfs::path("versions") / c.runs);
    auto state = update_state::from_text(vexil_core::fs::read_file(state_file).value_or(""));
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->status, c.status);
    EXPECT_EQ(state->failure, c.failure);
    EXPECT_EQ(stdfs::exists(root / "versions/0.4.0"), std::string(c.runs) == "0.4.0");
    ::kill(answering, SIGTERM);
    EXPECT_TRUE(poll_until([&] { return !process_runs(answering); }, 10s));
    if (answering == start) {
      wait_exit(start, 1s);
      stop_start.pid = 0;
    }
    stop_agent.pid = 0;
  }
}

// An update state whose version names lead out of the installation ("../../victim") is refused
// by a real start and by a watcher: nothing outside the installation is removed or started, the
// installed version runs, and the state is set aside and the user told where.
TEST(UpdateSwitchProcess, VersionNamesThatArePathsChangeNothingOutside) {
  for (const bool bad_target : {true, false}) {
    SCOPED_TRACE(bad_target ? "target ../../victim" : "previous ../../evil");
    vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
    const stdfs::path root = home.root() / "inst";
    install_version(root, "0.3.0");
    stdfs::create_directories(home.root() / "victim");
    stdfs::create_directories(home.root() / "evil/bin");
    stdfs::create_directories(home.root() / "cache/Glimmet/updates");
    stdfs::create_directory_symlink("versions/0.3.0", root / "current");
    // Beside the installation: a folder of the user's and a program that must never run.
    const stdfs::path victim = home.root() / "victim";
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(victim / "keep.txt", "mine").ok());
    const stdfs::path ran = home.root() / "evil-ran";
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(home.root() / "evil/bin/glimmet",
                                                  "#!/bin/sh\ntouch " + ran.string() + "\n", 0755)
                    .ok());
    update_state::UpdateState pending;
    pending.previous_version = bad_target ? "0.3.0" : "../../evil";
    pending.target_version = bad_target ? "../../victim" : "0.3.1";
    pending.attempted_at = "2026-03-01T09:05:00Z";
    const stdfs::path state_file = home.root() / "cache/Glimmet/updates/update-state.json";
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(state_file, update_state::to_text(pending)).ok());

    // The watcher's road first (it has nothing to watch and starts this version), then a start.
    home.set_exe((root / "current/bin/glimmet").string());
    const pid_t watcher = home.start({health::kAfterUpdateArgument});
    KillOnExit stop_watcher{watcher};
    const int answering = answering_agent(home);
    EXPECT_NE(answering, 0) << "nothing answers after the start";
    KillOnExit stop_agent{answering};
    EXPECT_EQ(exe_of(answering).rfind((root / "versions/0.3.0/").string(), 0), 0u)
        << exe_of(answering);
    const std::string told =
        "update: the update state was not used; kept at " + state_file.string() + ".refused-";
    EXPECT_TRUE(poll_until(
        [&] {
          for (const auto& line : home.log_lines())
            if (line.text.rfind(told, 0) == 0) return true;
          return false;
        },
        20s))
        << "the user was not told";
    const pid_t start = home.start({});
    EXPECT_TRUE(wait_exit(start, 20s)) << "the second start did not hand off";

    EXPECT_EQ(vexil_core::fs::read_file(victim / "keep.txt").value_or(""), "mine");
    EXPECT_FALSE(stdfs::exists(ran));
    EXPECT_EQ(stdfs::read_symlink(root / "current"), stdfs::path("versions/0.3.0"));
    EXPECT_FALSE(stdfs::exists(state_file));
    ::kill(answering, SIGTERM);
    EXPECT_TRUE(poll_until([&] { return !process_runs(answering); }, 10s));
    stop_agent.pid = 0;
    wait_exit(watcher, 5s);
    stop_watcher.pid = 0;
  }
}

// An update state the launcher's start must not act on, or a switch whose watch lock is a named
// pipe: the launcher's version starts and answers, `current` still leads to a program, no
// installed version but the never-answered target of a settled switch is removed, and the user
// is told.
TEST(UpdateSwitchProcess, StatesThatAreNotOursAndAPipeAsLockLeaveTheLauncherStarting) {
  struct Case {
    const char* name;
    std::vector<std::string> installed;
    const char* current;
    const char* previous;
    const char* target;
    const char* entry;  // an entry made in the updates folder: "refused-folder", "lock-fifo"
    std::set<std::string> left;
    std::string told;  // the log line the start or the agent begins with
  } cases[] = {
      {"previous missing",
       {"0.3.5"},
       "0.3.5",
       "0.2.0",
       "0.3.0",
       "",
       {"0.3.5"},
       "warning: update: the pending update is not this installation's, set aside: "},
      {"target older",
       {"0.2.9", "0.3.0"},
       "0.3.0",
       "0.3.0",
       "0.2.9",
       "",
       {"0.2.9", "0.3.0"},
       "warning: update: the pending update is not this installation's, set aside: "},
      {"foreign",
       {"0.3.0", "0.3.5"},
       "0.3.5",
       "0.3.0",
       "0.3.1",
       "",
       {"0.3.0", "0.3.5"},
       "warning: update: the pending update is not this installation's, set aside: "},
      {"refused state not movable",
       {"0.2.9", "0.3.0"},
       "0.3.0",
       "0.3.0",
       "0.2.9",
       "refused-folder",
       {"0.2.9", "0.3.0"},
       "warning: update: a pending update cannot be settled; in the way: "},
      {"watch lock a pipe",
       {"0.3.0", "0.4.0"},
       "0.3.0",
       "0.3.0",
       "0.4.0",
       "lock-fifo",
       {"0.3.0"},
       "update: last attempt 0.3.0 -> 0.4.0: failed (" +
           std::string(health::kInterruptedBeforeStart) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
    const stdfs::path root = home.root() / "inst";
    for (const auto& v : c.installed) install_version(root, v);
    stdfs::create_directory_symlink(std::string("versions/") + c.current, root / "current");
    const stdfs::path updates = home.root() / "cache/Glimmet/updates";
    stdfs::create_directories(updates);
    update_state::UpdateState pending;
    pending.previous_version = c.previous;
    pending.target_version = c.target;
    pending.attempted_at = "2026-03-01T09:05:00Z";
    const stdfs::path state_file = updates / "update-state.json";
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(state_file, update_state::to_text(pending)).ok());
    if (std::string(c.entry) == "refused-folder")
      stdfs::create_directories(updates / "update-state.json.refused/earlier");
    if (std::string(c.entry) == "lock-fifo") {
      ASSERT_EQ(::mkfifo((updates / "update-watch.lock").c_str(), 0600), 0);
    }

    home.set_exe((root / "current/bin/glimmet").string());
    const pid_t start = home.start({});
    KillOnExit stop_start{start};
    const int answering = answering_agent(home);
    EXPECT_NE(answering, 0) << "nothing answers after the start";
    KillOnExit stop_agent{answering};
    EXPECT_EQ(exe_of(answering).rfind((root / "versions" / c.current / "").string(), 0), 0u)
        << exe_of(answering);
    EXPECT_TRUE(poll_until(
        [&] {
          for (const auto& line : home.log_lines())
            if (line.text.rfind(c.told, 0) == 0) return true;
          return false;
        },
        20s))
        << "not told: " << c.told << "\n"
        << [&] {
             std::string all;
             for (const auto& line : home.log_lines()) all += line.text + "\n";
             return all;
           }();
    EXPECT_EQ(stdfs::read_symlink(root / "current"), stdfs::path("versions") / c.current);
    EXPECT_TRUE(stdfs::is_regular_file(root / "current/bin/glimmet"));
    EXPECT_EQ(versions_of(root), c.left);
    // A state that is not ours is kept, set aside or where it was.
    if (std::string(c.entry) != "lock-fifo") {
      bool kept = false;
      for (const auto& e : stdfs::directory_iterator(updates))
        kept = kept || (e.is_regular_file() &&
                        e.path().filename().string().starts_with("update-state.json"));
      EXPECT_TRUE(kept) << "the state was deleted";
    }
    ::kill(answering, SIGTERM);
    EXPECT_TRUE(poll_until([&] { return !process_runs(answering); }, 10s));
    wait_exit(start, 5s);
    stop_start.pid = 0;
    stop_agent.pid = 0;
  }
}

}  // namespace update_switch_x11_test
}  // namespace
