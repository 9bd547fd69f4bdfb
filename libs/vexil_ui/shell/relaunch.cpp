#include "vexil_ui/shell/relaunch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_updater/health.h"
#include "vexil_updater/update_state.h"

extern char** environ;

namespace vexil_ui::shell {

namespace {

namespace stdfs = std::filesystem;

std::mutex g_relaunch_mu;
std::optional<std::pair<stdfs::path, vexil_updater::installer::Installation>> g_relaunch;

}  // namespace

void relaunch_after_quit(const stdfs::path& exe,
                         const vexil_updater::installer::Installation& previous) {
  std::lock_guard lock(g_relaunch_mu);
  g_relaunch.emplace(exe, previous);
}

void relaunch_if_requested() {
  std::optional<std::pair<stdfs::path, vexil_updater::installer::Installation>> target;
  {
    std::lock_guard lock(g_relaunch_mu);
    target.swap(g_relaunch);
  }
  if (!target) return;
  dlog::log_line("update: relaunch " + target->first.string());
  // The instance socket and its lock close with this image (close-on-exec); the new program
  // claims the instance afresh.
  ::unsetenv("VEXIL_INSTANCE_FD");
  auto ec = vexil_updater::installer::relaunch(target->first, target->second);
  dlog::warn("update: relaunch failed: " + ec.message());
}

namespace {

// Starts this version's agent as the update notice; the returned call ends it.
std::function<void()> show_update_notice(const std::string& version) {
  std::error_code ec;
  const stdfs::path self = stdfs::read_symlink("/proc/self/exe", ec);
  if (ec) return nullptr;
  std::string agent = (self.parent_path() / "glimmet-agent").string();
  std::string argument = kUpdateNoticeArgument;
  std::string shown = version;
  std::string watcher = std::to_string(::getpid());
  char* argv[] = {agent.data(), argument.data(), shown.data(), watcher.data(), nullptr};
  // The watcher inherits the agent's blocked termination signals: the notice starts with none
  // blocked, so that the signal its end and the watcher's death send reaches it.
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, agent.c_str(), nullptr, &attr, argv, environ);
  ::posix_spawnattr_destroy(&attr);
  if (err != 0) {
    dlog::warn("update: cannot show the update notice");
    return nullptr;
  }
  return [pid] {
    ::kill(pid, SIGKILL);  // it holds nothing to save
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  };
}

}  // namespace

bool watch_after_update() {
  return vexil_updater::health::after_update([](int pid) { return single_instance::ping() == pid; },
                                             {}, show_update_notice);
}

void settle_switch_at_start(char** argv) {
  namespace health = vexil_updater::health;
  std::string why;
  const auto settled = health::settle_switch([](int pid) { return single_instance::ping() == pid; },
                                             health::kVerdictWait, &why);
  // The watched start has been told; what it starts later is not watched.
  ::unsetenv(health::kWatchedVariable);
  if (settled == health::Settled::SetAside) {
    dlog::warn("update: the pending update is not this installation's, set aside: " + why);
    return;
  }
  if (settled == health::Settled::Unsettled) {
    // The agent tells the user (updater::report_last_update); this version runs meanwhile.
    dlog::warn("update: the pending update cannot be settled: " + why);
    return;
  }
  if (settled == health::Settled::Nothing) return;
  auto state = vexil_updater::update_state::read();
  dlog::log_line("update: settled the switch at start: " +
                 (state
                      ? state->status + (state->failure.empty() ? "" : " (" + state->failure + ")")
                      : std::string("no state")));
  // This start ran the version that was just removed: the launcher's version runs instead.
  auto here = vexil_updater::installer::current_installation();
  std::error_code ec;
  if (!here.ok() || stdfs::exists(here->version_dir / "bin" / "glimmet", ec)) return;
  const std::string entry = (here->root / "current" / "bin" / "glimmet").string();
  ::execv(entry.c_str(), argv);
  dlog::warn("update: cannot start " + entry + ": " + std::string(std::strerror(errno)));
}

}  // namespace vexil_ui::shell
