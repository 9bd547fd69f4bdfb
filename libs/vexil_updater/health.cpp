#include "vexil_updater/health.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "vexil_core/fs.h"
#include "vexil_core/open_file.h"
#include "vexil_updater/installer.h"
#include "vexil_updater/services.h"
#include "vexil_updater/update_state.h"
#include "vexil_updater/version.h"

extern char** environ;

namespace vexil_updater::health {

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ended(int status) {
  if (WIFEXITED(status))
    return "exited with status " + std::to_string(WEXITSTATUS(status)) + " before it answered";
  if (WIFSIGNALED(status))
    return "ended by signal " + std::to_string(WTERMSIG(status)) + " before it answered";
  return "ended before it answered";
}

// Ends the child: SIGTERM, then SIGKILL when it is still there after two seconds.
void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  const auto until = Clock::now() + std::chrono::seconds(2);
  int status = 0;
  while (Clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// When process `pid` started (clock ticks after boot), or "" when it is gone: with the process
// id it names one process, not a later one that took the id over.
std::string start_time(pid_t pid) {
  auto text = vexil_core::fs::read_file("/proc/" + std::to_string(pid) + "/stat", 4096);
  if (!text.ok()) return "";
  const size_t paren = text->rfind(')');
  if (paren == std::string::npos) return "";
  // Fields after the name: state is the 3rd of the line, the start time the 22nd.
  size_t at = paren + 1;
  for (int field = 3; field <= 22; ++field) {
    at = text->find_first_not_of(' ', at);
    if (at == std::string::npos) return "";
    const size_t end = text->find(' ', at);
    if (field == 22) return text->substr(at, end == std::string::npos ? end : end - at);
    if (field == 3 && (*text)[at] == 'Z') return "";  // ended, not yet reaped
    at = end;
  }
  return "";
}

// Another kind of entry than a regular file stands where one is expected.
bool wrong_kind(std::error_code ec) {
  return ec == std::errc::invalid_argument || ec == std::errc::is_a_directory ||
         ec == std::errc::too_many_symbolic_link_levels;
}

// The watch lock, open; held (flock) or not.
class WatchLock {
 public:
  WatchLock() {
    std::error_code ec;
    stdfs::create_directories(watch_lock_path().parent_path(), ec);
    // A regular file of ours only, never waited on: a pipe, a folder or a link there is no lock.
    // It is moved aside (kept, not deleted) for a fresh lock; one that cannot be moved leaves the
    // lock unusable.
    const vexil_core::fs::OpenRule rule{vexil_core::fs::Expect::Regular, O_RDWR | O_CREAT, 0600,
                                        false};
    auto opened = vexil_core::fs::open_as(watch_lock_path(), rule);
    if (!opened.ok() && wrong_kind(opened.error())) {
      vexil_core::fs::tell_refusal(watch_lock_path(), opened.error());
      if (vexil_core::fs::set_aside(watch_lock_path(), ".refused").ok())
        opened = vexil_core::fs::open_as(watch_lock_path(), rule);
    }
    if (opened.ok())
      fd_ = *opened;
    else
      vexil_core::fs::tell_refusal(watch_lock_path(), opened.error());
  }
  ~WatchLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  WatchLock(const WatchLock&) = delete;
  WatchLock& operator=(const WatchLock&) = delete;

  // Whether the lock file could be opened at all; without it no switch is settled.
  bool usable() const { return fd_ >= 0; }
  bool try_take() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
  void record_child(pid_t pid) {
    const std::string text = std::to_string(pid) + " " + start_time(pid) + "\n";
    if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return;
    (void)!::pwrite(fd_, text.data(), text.size(), 0);
    ::fsync(fd_);
  }
  // The recorded child: its id, and whether that process still runs (the same process: its
  // start time matches).
  std::pair<pid_t, bool> child() const {
    char buf[64] = {};
    if (fd_ < 0 || ::pread(fd_, buf, sizeof buf - 1, 0) <= 0) return {0, false};
    char* end = nullptr;
    const long pid = std::strtol(buf, &end, 10);
    if (pid <= 0) return {0, false};
    std::string started(end);
    while (!started.empty() && (started.back() == '\n' || started.back() == ' '))
      started.pop_back();
    while (!started.empty() && started.front() == ' ') started.erase(0, 1);
    const auto id = static_cast<pid_t>(pid);
    return {id, !started.empty() && start_time(id) == started};
  }
  void clear_child() {
    if (fd_ >= 0) (void)!::ftruncate(fd_, 0);
  }

 private:
  int fd_ = -1;
};

// Stops this process at `step` when a test asked for it.
void stop_at(const char* step) {
  const char* at = std::getenv(kStopAtVariable);
  if (at != nullptr && std::strcmp(at, step) == 0) ::raise(SIGSTOP);
}

bool alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Ends a child this process did not start: SIGTERM, SIGKILL after two seconds.
void end_orphan(pid_t pid) {
  ::kill(pid, SIGTERM);
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (alive(pid) && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (alive(pid)) ::kill(pid, SIGKILL);
}

std::string current_name(const stdfs::path& root) {
  std::error_code ec;
  return stdfs::read_symlink(root / "current", ec).filename().string();
}

bool older(const std::string& a, const std::string& b) {
  const auto x = version::parse_semver(a), y = version::parse_semver(b);
  return x && y && version::compare(*x, *y) < 0;
}

// The switch succeeded: `next` becomes current, the state says so, older versions go.
void keep(const stdfs::path& root, update_state::UpdateState state, const std::string& previous,
          const std::string& next) {
  if (current_name(root) != next && installer::has_program(root, next))
    (void)installer::switch_current(root, (stdfs::path("versions") / next).string());
  state.status = update_state::kInstalled;
  state.failure.clear();
  state.reported = false;
  (void)update_state::write(state);
  clean(root, {previous, next});
}

// The switch failed: `previous` stays (or is made) current, `next` is removed, the state says why.
void put_back(const stdfs::path& root, update_state::UpdateState state, const std::string& previous,
              const std::string& next, std::string failure) {
  if (current_name(root) != previous) {
    if (auto sw = installer::switch_current(root, (stdfs::path("versions") / previous).string()))
      failure += "; switching back failed: " + sw.message();
  }
  // The target was installed for this switch (the state is ours); it goes only once nothing
  // starts it.
  std::error_code ec;
  if (current_name(root) == previous && next != previous)
    stdfs::remove_all(root / "versions" / next, ec);
  state.status = update_state::kFailed;
  state.failure = std::move(failure);
  state.reported = false;
  (void)update_state::write(state);
}

}  // namespace

stdfs::path watch_lock_path() { return services()->updates_dir / "update-watch.lock"; }

Outcome watch_start(const stdfs::path& exe, const Answered& answered, const WatchTimes& times,
                    const std::function<void(int pid)>& started) {
  Outcome out;
  std::string path = exe.string();
  char* argv[] = {path.data(), nullptr};
  // The child is told it is watched, so that it does not look for a watcher itself.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, kWatchedVariable, std::strlen(kWatchedVariable)) != 0 ||
        (*e)[std::strlen(kWatchedVariable)] != '=')
      env_text.emplace_back(*e);
  env_text.push_back(std::string(kWatchedVariable) + "=1");
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  if (int err = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, env.data()); err != 0) {
    out.failure = "cannot start " + path + ": " + std::generic_category().message(err);
    return out;
  }
  out.pid = pid;
  if (started) started(pid);
  const auto deadline = Clock::now() + times.deadline;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      out.failure = ended(status);
      return out;
    }
    if (answered(pid)) {
      out.healthy = true;
      return out;
    }
    if (Clock::now() >= deadline) {
      stop(pid);
      out.failure =
          "did not answer within " +
          std::to_string(std::chrono::ceil<std::chrono::seconds>(times.deadline).count()) + " s";
      return out;
    }
    std::this_thread::sleep_for(times.poll);
  }
}

void clean(const stdfs::path& root, const std::vector<std::string>& keep) {
  // Only what earlier switches left: versions older than every kept one, and unfinished unpacks.
  // `current`, a newer version and folders of other names are never ours to remove.
  const std::string in_use = current_name(root);
  std::error_code ec;
  for (auto it = stdfs::directory_iterator(root / "versions", ec);
       !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    bool old = name != in_use && version::parse_semver(name).has_value();
    for (const auto& k : keep) old = old && older(name, k);
    std::error_code ignored;
    if (old || name.rfind(".incoming-", 0) == 0) stdfs::remove_all(it->path(), ignored);
  }
  const stdfs::path updates = services()->updates_dir;
  for (auto it = stdfs::directory_iterator(updates, ec); !ec && it != stdfs::directory_iterator();
       it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      stdfs::remove_all(it->path(), ignored);
  }
}

std::string not_ours(const stdfs::path& root, const update_state::UpdateState& state) {
  const std::string& previous = state.previous_version;
  const std::string& next = state.target_version;
  if (!update_state::names_are_versions(state)) return "its version names are not versions";
  if (!older(previous, next))
    return "its target " + next + " is not newer than the version " + previous + " it left";
  if (!installer::has_program(root, previous))
    return "the version " + previous + " it left is not installed";
  const std::string at = current_name(root);
  if (at != previous && at != next)
    return "the installation runs " + (at.empty() ? std::string("no version") : at) +
           ", neither of its versions";
  return "";
}

std::optional<stdfs::path> stuck_switch() {
  auto state = update_state::read();
  auto here = installer::current_installation();
  if (!state || state->status != update_state::kPending || !here.ok()) return std::nullopt;
  if (!not_ours(here->root, *state).empty()) return update_state::path();
  WatchLock lock;
  if (!lock.usable()) return watch_lock_path();
  return std::nullopt;
}

bool after_update(const Answered& answered, const WatchTimes& times, const Notice& notice) {
  auto here = installer::current_installation();
  if (!here.ok()) return true;
  const std::string previous = here->version_dir.filename().string();
  WatchLock lock;
  if (!lock.usable() || !lock.try_take()) return true;  // another watcher has this switch
  auto state = update_state::read();
  if (!state || state->status != update_state::kPending) return true;  // nothing was switched
  // read() refuses a state whose names are not versions; not_ours checks again, where the paths
  // are built, and that the switch is this installation's, from this version.
  if (!not_ours(here->root, *state).empty() || state->previous_version != previous) {
    (void)update_state::refuse();
    return true;
  }
  const std::string next = state->target_version;
  lock.clear_child();

  stop_at("before-start");
  std::function<void()> end_notice = notice ? notice(next) : nullptr;
  const Outcome outcome = watch_start(here->root / "versions" / next / "bin" / "glimmet", answered,
                                      times, [&](int pid) {
                                        lock.record_child(pid);
                                        stop_at("waiting");
                                      });
  if (end_notice) end_notice();
  if (outcome.healthy) {
    stop_at("answered");
    keep(here->root, *state, previous, next);
    lock.clear_child();
    return false;
  }
  put_back(here->root, *state, previous, next, outcome.failure);
  lock.clear_child();
  return true;
}

Settled settle_switch(const Answered& answered, std::chrono::milliseconds verdict_wait,
                      std::string* why) {
  const char* watched = std::getenv(kWatchedVariable);
  if (watched != nullptr && *watched != '\0') return Settled::Nothing;
  auto state = update_state::read();
  if (!state || state->status != update_state::kPending) return Settled::Nothing;
  auto here = installer::current_installation();
  if (!here.ok()) return Settled::Nothing;
  const auto tell = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
  };
  if (std::string reason = not_ours(here->root, *state); !reason.empty()) {
    // Left by another installation or an earlier one: nothing of it is acted on.
    if (auto ec = update_state::refuse()) {
      tell(update_state::path().string() + ": " + reason +
           "; it cannot be moved aside: " + ec.message());
      return Settled::Unsettled;
    }
    tell(update_state::path().string() + ": " + reason);
    return Settled::SetAside;
  }
  const std::string next = state->target_version;
  const std::string previous = state->previous_version;

  WatchLock lock;
  if (!lock.usable()) {  // nothing is touched without the lock
    tell("no watch lock can be made at " + watch_lock_path().string() + ": " +
         vexil_core::fs::kind_at(watch_lock_path()) + " stands there");
    return Settled::Unsettled;
  }
  if (!lock.try_take()) {
    // A watcher is at work: its verdict decides what runs, not this start.
    const auto until = Clock::now() + verdict_wait;
    while (Clock::now() < until && !lock.try_take())
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Settled::Waited;
  }
  // The lock is ours: no watcher runs. Read the state again: a watcher may have just finished.
  state = update_state::read();
  if (!state || state->status != update_state::kPending || !not_ours(here->root, *state).empty())
    return Settled::Waited;

  const auto [child, child_runs] = lock.child();
  // `current` moves only after an answer, and an answering child is as good as one.
  if (current_name(here->root) == next || (child_runs && answered(child))) {
    keep(here->root, *state, previous, next);
    lock.clear_child();
    return Settled::Confirmed;
  }
  if (child_runs) end_orphan(child);
  put_back(here->root, *state, previous, next,
           child > 0 ? kInterruptedBeforeAnswer : kInterruptedBeforeStart);
  lock.clear_child();
  return Settled::RolledBack;
}

}  // namespace vexil_updater::health
