#include "vexil_updater/health.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "vexil_updater/installer.h"
#include "vexil_updater/services.h"
#include "vexil_updater/update_state.h"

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

}  // namespace

Outcome watch_start(const stdfs::path& exe, const Answered& answered, const WatchTimes& times) {
  Outcome out;
  std::string path = exe.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  if (int err = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ); err != 0) {
    out.failure = "cannot start " + path + ": " + std::generic_category().message(err);
    return out;
  }
  out.pid = pid;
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
  std::error_code ec;
  for (auto it = stdfs::directory_iterator(root / "versions", ec);
       !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    bool kept = false;
    for (const auto& k : keep) kept = kept || k == name;
    std::error_code ignored;
    if (!kept) stdfs::remove_all(it->path(), ignored);
  }
  const stdfs::path updates = services()->updates_dir;
  for (auto it = stdfs::directory_iterator(updates, ec); !ec && it != stdfs::directory_iterator();
       it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      stdfs::remove_all(it->path(), ignored);
  }
}

bool after_update(const Answered& answered, const WatchTimes& times) {
  auto here = installer::current_installation();
  if (!here.ok()) return true;
  const std::string previous = here->version_dir.filename().string();
  std::error_code ec;
  const stdfs::path target = stdfs::read_symlink(here->root / "current", ec);
  if (ec || target.filename().string() == previous) return true;  // nothing was switched
  const std::string next = target.filename().string();

  auto state = update_state::read().value_or(update_state::UpdateState{});
  const Outcome outcome = watch_start(here->root / "current" / "bin" / "glimmet", answered, times);
  if (outcome.healthy) {
    if (state.target_version == next) {
      state.status = update_state::kInstalled;
      (void)update_state::write(state);
    }
    clean(here->root, {previous, next});
    return false;
  }

  // Back to the version that ran before; the failed one goes.
  const stdfs::path rel = stdfs::path("versions") / previous;
  std::string failure = outcome.failure;
  if (auto sw = installer::switch_current(here->root, rel.string())) {
    // `current` could not be put back: start the previous version all the same.
    failure = outcome.failure + "; switching back failed: " + sw.message();
  } else {
    stdfs::remove_all(here->root / "versions" / next, ec);
  }
  if (state.target_version != next) {
    // No record of this switch (the cache was cleared): what the folders tell.
    state = update_state::UpdateState{};
    state.previous_version = previous;
    state.target_version = next;
  }
  state.status = update_state::kFailed;
  state.failure = failure;
  state.reported = false;
  (void)update_state::write(state);
  return true;
}

}  // namespace vexil_updater::health
