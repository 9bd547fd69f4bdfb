// The health check after a switch. The previous version's entry program stays behind as a
// watcher: it starts the new version as its child and waits until the new agent answers a
// hand-off. A new version that exits first, or stays silent past the deadline, is switched back:
// `current` points at the previous version again, the failure goes into the update state and
// the previous version starts. A healthy one is kept, and only it and the previous version stay
// installed; every downloaded archive is removed.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexil_updater::health {

// The argument that makes the entry program the watcher.
inline constexpr const char* kAfterUpdateArgument = "--after-update";

// True once the agent running as process `pid` has answered a hand-off.
using Answered = std::function<bool(int pid)>;

struct WatchTimes {
  std::chrono::milliseconds deadline{90000};
  std::chrono::milliseconds poll{250};
};

struct Outcome {
  bool healthy = false;
  std::string failure;  // "exited with status 127 before it answered", ...
  int pid = 0;          // the started program
};

// Starts `exe` without arguments as a child and waits for `answered`, its end or the deadline
// (then it is ended: SIGTERM, SIGKILL after two seconds).
Outcome watch_start(const std::filesystem::path& exe, const Answered& answered,
                    const WatchTimes& times);

// The watcher's whole run, in the previous version. True: the caller goes on to start the
// previous version (rolled back, or there was nothing to watch); false: the new version runs.
bool after_update(const Answered& answered, const WatchTimes& times = {});

// Set in the environment of the program the watcher starts.
inline constexpr const char* kWatchedVariable = "VEXIL_UPDATE_WATCHED";
// How long after a switch a start without a verdict counts as unwatched (the watcher has gone).
inline constexpr std::chrono::minutes kUnwatchedAfter{5};

// The launcher's part: this start runs the version a switch went to, the switch is still
// "pending" although it is older than kUnwatchedAfter, and no watcher started it. Answers the
// previous version's entry, which the caller runs with kAfterUpdateArgument to watch this
// version come up (and put itself back when it does not); none when the start goes on as usual.
std::optional<std::filesystem::path> unwatched_switch(
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Records a pending switch as installed (its version answered a hand-off).
void confirm_switch();

// Removes every version under <root>/versions but those named in `keep`, and every release
// folder of the updates folder (the update state stays).
void clean(const std::filesystem::path& root, const std::vector<std::string>& keep);

}  // namespace vexil_updater::health
