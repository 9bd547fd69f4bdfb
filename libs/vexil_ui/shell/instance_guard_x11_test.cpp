// One agent per session whatever the runtime folder holds: XDG_RUNTIME_DIR a dangling link, a
// pipe or a file (the socket goes to the private fallback folder), something else than a socket
// at the socket's name (kept aside under a name beside it), the instance lock held by another
// process for long (waited for a bounded time, then the instance asked or the start told, on the
// screen too). Each time one agent answers, links started after it are handed to it, and nothing
// is removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "vexil_capture/x11/connection.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/silent_listener.h"
#include "vexil_ui/testing/x11_windows.h"
#include "vexil_ui/windows/app/instance_notice/instance_notice.h"

namespace {
namespace instance_guard_x11_test {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using vexil_core::testing::poll_until;
using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

// How fast a link is answered is the hand-off benchmark's matter; the bound here tells a hang
// (or a wait without end) from a start slowed by a loaded machine or the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kAnswerWithin = 30s;
#else
constexpr auto kAnswerWithin = 15s;
#endif

// The notice of a start whose way is held, and how long it stays at most unless clicked away.
const std::string kBlockedHeading = "Glimmet could not start";
constexpr std::chrono::milliseconds kNoticeShown{vexil_ui::windows::app::instance_notice::kShownMs};

enum class Entry { Nothing, DanglingLink, Pipe, File, Folder };

// Puts an entry of `kind` at `at` (its parent made first).
void make(const stdfs::path& at, Entry kind) {
  stdfs::create_directories(at.parent_path());
  std::error_code ec;
  stdfs::remove_all(at, ec);
  switch (kind) {
    case Entry::Nothing:
      break;
    case Entry::DanglingLink:
      stdfs::create_symlink(at.string() + ".gone", at);
      break;
    case Entry::Pipe:
      ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
      break;
    case Entry::File:
      ASSERT_TRUE(vexil_core::fs::write_file_atomic(at, std::string("mine")).ok());
      break;
    case Entry::Folder:
      stdfs::create_directories(at / "inside");
      break;
  }
}

// Whether an entry named `at` + ".refused-…" stands beside `at` (lstat: a link is not followed)
// with the file type `type`.
bool kept_aside(const stdfs::path& at, mode_t type) {
  std::error_code ec;
  for (const auto& e : stdfs::directory_iterator(at.parent_path(), ec)) {
    if (!e.path().filename().string().starts_with(at.filename().string() + ".refused-")) continue;
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type) return true;
  }
  return false;
}

mode_t type_of(Entry kind) {
  switch (kind) {
    case Entry::DanglingLink:
      return S_IFLNK;
    case Entry::Pipe:
      return S_IFIFO;
    case Entry::File:
      return S_IFREG;
    case Entry::Folder:
      return S_IFDIR;
    case Entry::Nothing:
      break;
  }
  return 0;
}

// How the refusal of the entry begins: what stands there.
std::string said_of(Entry kind) {
  switch (kind) {
    case Entry::DanglingLink:
      return "a symbolic link stands there";
    case Entry::Pipe:
      return "a named pipe stands there";
    case Entry::File:
      return "a regular file stands there";
    case Entry::Folder:
      return "a folder stands there";
    case Entry::Nothing:
      break;
  }
  return "";
}

// Holds an exclusive flock on `path` in a child process for `hold`; the child's id.
pid_t hold_lock(const stdfs::path& path, std::chrono::seconds hold) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ::sleep(static_cast<unsigned>(hold.count()));
    ::_exit(0);
  }
  return pid;
}

bool holds_lock(pid_t pid, const stdfs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // /proc/locks: "1: FLOCK  ADVISORY  WRITE <pid> <maj>:<min>:<inode> ..."
  const std::string locks = vexil_core::fs::read_file("/proc/locks").value_or("");
  return locks.find(" " + std::to_string(pid) + " ") != std::string::npos &&
         locks.find(":" + std::to_string(st.st_ino) + " ") != std::string::npos;
}

TEST(InstanceGuard, WhateverTheRuntimeFolderHoldsThereIsOneAgent) {
  auto conn = vexil_capture::x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  struct Case {
    const char* name;
    Entry runtime;         // what stands at XDG_RUNTIME_DIR
    Entry socket;          // what stands at the socket's name
    bool lock_held_first;  // the lock held by another process before the agent starts
    bool lock_held_after;  // the lock held by another process once the agent runs
  } cases[] = {
      {"runtime dir a dangling link", Entry::DanglingLink, Entry::Nothing, false, false},
      {"runtime dir a pipe", Entry::Pipe, Entry::Nothing, false, false},
      {"runtime dir a file", Entry::File, Entry::Nothing, false, false},
      {"socket a pipe", Entry::Nothing, Entry::Pipe, false, false},
      {"socket a folder", Entry::Nothing, Entry::Folder, false, false},
      {"socket a file", Entry::Nothing, Entry::File, false, false},
      {"socket a dangling link", Entry::Nothing, Entry::DanglingLink, false, false},
      {"lock held for long before the start", Entry::Nothing, Entry::Nothing, true, false},
      {"lock held for long while the agent runs", Entry::Nothing, Entry::Nothing, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
    const stdfs::path runtime = home.root() / "rt";
    stdfs::path socket = home.socket();
    if (c.runtime != Entry::Nothing) {
      make(runtime, c.runtime);
      socket = home.root() / "cache/Glimmet/run" / vexil_ui::shell::single_instance::kIdentifier;
    }
    if (c.socket != Entry::Nothing) make(socket, c.socket);
    const stdfs::path lock = socket.string() + ".lock";
    const stdfs::path errors = home.root() / "errors.txt";

    pid_t holder = 0;
    if (c.lock_held_first) {
      holder = hold_lock(lock, 20s);
      ASSERT_TRUE(poll_until([&] { return holds_lock(holder, lock); }, 10s));
      // No instance runs: the start is told why, on the screen too, within a bound, and no agent
      // comes up.
      const pid_t start = home.start({}, true, errors.string());
      KillOnExit stop_start{start};
      EXPECT_TRUE(poll_until(
          [&] { return !vexil_ui::testing::find_titled(*conn.value(), kBlockedHeading).empty(); },
          kAnswerWithin))
          << "the start was not told on the screen";
      const auto ended = wait_exit(start, kAnswerWithin + kNoticeShown);
      ASSERT_TRUE(ended.has_value()) << "the start waits on the held lock without end";
      stop_start.pid = 0;
      EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 1);
      EXPECT_TRUE(vexil_ui::testing::find_titled(*conn.value(), kBlockedHeading).empty());
      const std::string said = vexil_core::fs::read_file(errors).value_or("");
      EXPECT_NE(said.find(lock.string() + ": held by another process"), std::string::npos) << said;
      EXPECT_TRUE(home.logged(
          "warning: single-instance: cannot set up the instance socket: " + lock.string() +
          ": held by another process for 3 s, and no instance answers"));
      EXPECT_EQ(vexil_ui::shell::single_instance::ping(socket), 0);
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
      holder = 0;
    }

    const pid_t first = home.start({}, true, errors.string());
    KillOnExit stop_first{first};
    int agent = 0;
    for (auto until = std::chrono::steady_clock::now() + kAnswerWithin;
         agent == 0 && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms))
      agent = vexil_ui::shell::single_instance::ping(socket);
    ASSERT_NE(agent, 0) << "no agent answers at " << socket << "\n"
                        << vexil_core::fs::read_file(errors).value_or("");
    if (c.lock_held_after) {
      holder = hold_lock(lock, 20s);
      ASSERT_TRUE(poll_until([&] { return holds_lock(holder, lock); }, 10s));
    }
    // Three links, each a start of its own: every one handed to the agent, none an agent itself.
    for (int i = 0; i < 3; ++i) {
      const pid_t link = home.start({"glimmet://show-desktop-icons"});
      KillOnExit stop_link{link};
      const auto answered = wait_exit(link, kAnswerWithin);
      if (answered) stop_link.pid = 0;
      EXPECT_TRUE(answered && WIFEXITED(*answered) && WEXITSTATUS(*answered) == 0)
          << "link " << i << " was not handed to the agent";
    }
    EXPECT_EQ(vexil_ui::shell::single_instance::ping(socket), agent) << "another agent answers";
    if (c.socket != Entry::Nothing) {
      EXPECT_TRUE(kept_aside(socket, type_of(c.socket))) << "the entry in the way was not kept";
      bool logged = false;
      for (const auto& line : home.log_lines())
        logged = logged || (line.text.rfind("warning: single-instance: " + socket.string() + ": " +
                                                said_of(c.socket),
                                            0) == 0 &&
                            line.text.find("; set aside as " + socket.string() + ".refused-") !=
                                std::string::npos);
      EXPECT_TRUE(logged) << "the log does not name the entry set aside";
      // And the user is told where it is kept, on screen.
      bool shown = false;
      for (const auto& line : home.log_lines())
        shown = shown || (line.text.rfind("shot toast: ", 0) == 0 &&
                          line.text.find(socket.string() + ".refused-") != std::string::npos);
      EXPECT_TRUE(shown) << "the user was not told where the entry is kept";
    }
    if (c.runtime != Entry::Nothing) {
      struct stat st {};
      EXPECT_EQ(::lstat(runtime.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, type_of(c.runtime)) << "the runtime entry was changed";
    }
    if (holder > 0) {
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
    }
    // The agent is the first start's process, its program replaced.
    EXPECT_EQ(agent, first);
    ::kill(agent, SIGTERM);
    EXPECT_TRUE(wait_exit(first, 10s));
    stop_first.pid = 0;
  }
}

// A start whose agent holds the socket but never answers (stopped, or stuck) is told on the
// screen once the hand-off's wait has passed: a notice in the user's language, a warning in the
// log, and the start ends with a failure. No second agent starts beside the first, and the first
// one's socket stays where it is.
TEST(InstanceGuard, AStartWhoseAgentNeverAnswersIsToldOnTheScreen) {
  auto conn = vexil_capture::x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
  const stdfs::path socket = home.socket();
  stdfs::create_directories(socket.parent_path());
  // The agent that never answers: a socket that listens and never takes a connection.
  vexil_ui::testing::SilentListener listener(socket, 16);
  ASSERT_TRUE(listener.ok());
  struct stat before {};
  ASSERT_EQ(::stat(socket.c_str(), &before), 0);

  const pid_t start = home.start({"glimmet://capture-area"});
  KillOnExit stop{start};
  const std::string heading = "Glimmet is already running but does not answer";
  EXPECT_TRUE(
      poll_until([&] { return !vexil_ui::testing::find_titled(*conn.value(), heading).empty(); },
                 kAnswerWithin + 15s))
      << "the start was never told on the screen";
  EXPECT_TRUE(home.logged("warning: single-instance: the running instance (pid=" +
                          std::to_string(::getpid()) + ") did not answer within 5 s"));
  // The notice goes by itself, and the start fails.
  const auto status = wait_exit(start, 60s);
  ASSERT_TRUE(status.has_value()) << "the notice never ended";
  stop.pid = 0;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_TRUE(vexil_ui::testing::find_titled(*conn.value(), heading).empty());
  struct stat after {};
  ASSERT_EQ(::stat(socket.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the socket was replaced";
  EXPECT_FALSE(home.logged("---- app launched ----")) << "a second agent started";
}

}  // namespace instance_guard_x11_test
}  // namespace
