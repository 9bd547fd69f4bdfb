#include "vexil_updater/health.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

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

// "2026-03-01T09:05:00Z" as a time; none when it is not one.
std::optional<std::chrono::system_clock::time_point> parse_utc(const std::string& text) {
  std::tm tm{};
  const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  if (end == nullptr || *end != '\0') return std::nullopt;
  const std::time_t t = ::timegm(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
}

}  // namespace

std::optional<stdfs::path> unwatched_switch(std::chrono::system_clock::time_point now) {
  const char* watched = std::getenv(kWatchedVariable);
  if (watched != nullptr && *watched != '\0') return std::nullopt;
  auto here = installer::current_installation();
  if (!here.ok()) return std::nullopt;
  auto state = update_state::read();
  if (!state || state->status != update_state::kPending ||
      state->target_version != here->version_dir.filename().string() ||
      state->previous_version.empty() || state->previous_version == state->target_version)
    return std::nullopt;
  const auto at = parse_utc(state->attempted_at);
  if (at && now - *at < kUnwatchedAfter) return std::nullopt;
  const stdfs::path entry = here->root / "versions" / state->previous_version / "bin" / "glimmet";
  if (::access(entry.c_str(), X_OK) != 0) return std::nullopt;
  return entry;
}

void confirm_switch() {
  auto state = update_state::read();
  if (!state || state->status != update_state::kPending) return;
  state->status = update_state::kInstalled;
  (void)update_state::write(*state);
}

Outcome watch_start(const stdfs::path& exe, const Answered& answered, const WatchTimes& times) {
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
