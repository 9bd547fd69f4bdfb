// The program's entry, kept small so that a second start costs little: it hands its URL
// arguments to a running instance and ends, or, as the new instance, registers the program with
// the desktop and replaces itself with the agent (glimmet-agent beside it), passing the listening
// socket on.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "vexil_core/process.h"
#include "vexil_ui/run/arguments.h"
#include "vexil_ui/shell/desktop_entry.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/relaunch.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_updater/health.h"

namespace {

// Must match vexil_ui::run::kInstanceFdVariable.
constexpr const char* kInstanceFdVariable = "VEXIL_INSTANCE_FD";

// This program's own path; empty (and said why) when it cannot be read.
std::filesystem::path own_path() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    std::fprintf(stderr, "glimmet: cannot find the program's own path: %s\n", ec.message().c_str());
  return exe;
}

std::string agent_beside(const std::filesystem::path& exe) {
  return (exe.parent_path() / "glimmet-agent").string();
}

// Replaces this process with the agent run with `args`; back only when it cannot start.
void exec_agent(std::initializer_list<const char*> args) {
  const std::filesystem::path exe = own_path();
  if (exe.empty()) return;
  const std::string agent = agent_beside(exe);
  std::vector<char*> argv{const_cast<char*>(agent.c_str())};
  for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
  argv.push_back(nullptr);
  ::execv(agent.c_str(), argv.data());
  std::fprintf(stderr, "glimmet: cannot start %s: %s\n", agent.c_str(), std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  // Started by the previous version after an update: watch the new one come up, and start this
  // one instead when it does not.
  if (argc > 1 && std::strcmp(argv[1], vexil_updater::health::kAfterUpdateArgument) == 0) {
    if (!vexil_ui::shell::watch_after_update()) return 0;
    argv[1] = argv[0];
    ++argv;
    --argc;
  } else {
    // A switch whose watcher is gone is settled before anything runs.
    vexil_ui::shell::settle_switch_at_start(argv);
  }
  namespace si = vexil_ui::shell::single_instance;
  using si::Claim;
  const Claim claim = si::claim(vexil_ui::run::url_arguments(argc, argv));
  for (const auto& refused : claim.refused)
    std::fprintf(stderr, "glimmet: %s\n", si::describe(refused).c_str());
  if (claim.kind == Claim::Kind::HandedOff) return claim.refused.empty() ? 0 : 1;
  if (claim.kind == Claim::Kind::NoAnswer) {
    // A second instance would start beside one that is stuck: the user is told, on the screen.
    const std::string line = si::describe_no_answer(claim.peer_pid);
    std::fprintf(stderr, "glimmet: %s\n", line.c_str());
    vexil_ui::shell::dlog::warn("single-instance: " + line);
    const std::string pid = std::to_string(claim.peer_pid);
    exec_agent({si::kNoAnswerNoticeArgument, pid.c_str()});
    return 1;
  }
  if (claim.kind == Claim::Kind::Alone && !claim.why.empty())
    std::fprintf(stderr, "glimmet: running without the single-instance guard: %s\n",
                 claim.why.c_str());
  if (claim.kind == Claim::Kind::Blocked) {
    // A second instance would start unseen beside the first: refused, and said why.
    std::fprintf(stderr, "glimmet: cannot set up the instance socket: %s\n", claim.why.c_str());
    vexil_ui::shell::dlog::warn("single-instance: cannot set up the instance socket: " + claim.why);
    // And on the screen, for the start from a launcher that shows no standard error.
    exec_agent({si::kBlockedNoticeArgument,
                claim.blocked_held ? si::kBlockedHeld : si::kBlockedInTheWay,
                claim.blocked_at.c_str()});
    return 1;
  }
  if (!claim.set_aside.empty()) {
    // The agent tells the user what was moved out of the guard's way.
    std::string lines;
    for (const auto& kept : claim.set_aside) lines += kept.string() + "\n";
    ::setenv(si::kSetAsideVariable, lines.c_str(), 1);
  }
  if (claim.kind == Claim::Kind::Listening) {
    ::fcntl(claim.listen_fd, F_SETFD, 0);  // the agent keeps listening on it
    ::setenv(kInstanceFdVariable, std::to_string(claim.listen_fd).c_str(), 1);
  }

  const std::filesystem::path exe = own_path();
  if (exe.empty()) return 1;
  vexil_ui::shell::desktop_entry::install(exe, vexil_core::process::system_runner());
  const std::string agent = agent_beside(exe);
  ::execv(agent.c_str(), argv);
  std::fprintf(stderr, "glimmet: cannot start %s: %s\n", agent.c_str(), std::strerror(errno));
  return 1;
}
