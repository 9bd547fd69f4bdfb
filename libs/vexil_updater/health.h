// The health check after an update. The new version is installed beside the running one, but
// `current` (what the launcher starts) moves to it only once it has answered a hand-off. The
// previous version's entry program stays behind as a watcher: it takes the watch lock, starts the
// new version as its child and waits. A new version that answers becomes `current`; one that
// exits first, or stays silent past the deadline, is removed and the failure recorded. When the
// watcher itself is gone before its verdict (killed, logged out), the next start of any version
// settles the switch before it runs anything else: the watch lock is free, so it looks at what the
// watcher left and either confirms the answer or ends the unanswered child and goes back.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexil_updater/update_state.h"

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
// (then it is ended: SIGTERM, SIGKILL after two seconds). `started` hears the child's id first.
Outcome watch_start(const std::filesystem::path& exe, const Answered& answered,
                    const WatchTimes& times, const std::function<void(int pid)>& started = {});

// Shows that the update to `version` is under way until the returned call ends it (the watcher's
// notice on screen, while no version of the program shows anything).
using Notice = std::function<std::function<void()>(const std::string& version)>;

// The watcher's whole run, in the previous version. True: the caller goes on to start the
// previous version (the new one failed, or there was nothing to watch); false: the new version
// runs and is `current`. `notice` is shown from the start of the new version to the verdict.
bool after_update(const Answered& answered, const WatchTimes& times = {},
                  const Notice& notice = {});

// Set in the environment of the program the watcher starts, so that it does not settle its own
// switch (the entry clears it before the agent runs).
inline constexpr const char* kWatchedVariable = "VEXIL_UPDATE_WATCHED";
// For tests: the watcher stops itself (SIGSTOP) at the named step ("before-start", "waiting",
// "answered"), so that a test can kill it exactly there.
inline constexpr const char* kStopAtVariable = "VEXIL_UPDATE_WATCH_STOP";

// The failure recorded when the watcher was gone before the new version started / answered.
inline constexpr const char* kInterruptedBeforeStart =
    "the check was interrupted before the new version started";
inline constexpr const char* kInterruptedBeforeAnswer =
    "the check was interrupted before the new version answered";

// <updates>/update-watch.lock: held by the watcher while it watches; holds the started child's
// process id.
std::filesystem::path watch_lock_path();

// How long a start waits for a watcher at work to reach its verdict.
inline constexpr std::chrono::seconds kVerdictWait{100};

enum class Settled {
  Nothing,     // no switch waits for a verdict
  Waited,      // a watcher was at work; its verdict is in (or the wait ran out)
  Confirmed,   // the new version had answered: it is `current` now
  RolledBack,  // the watcher was gone before an answer: the previous version is back
  SetAside,    // the pending state is not this installation's: moved aside, nothing else touched
  Unsettled,   // a pending switch that cannot be settled (`why` says what is in the way)
};

// The start's part, run before anything else by every start that no watcher made: settles a
// switch that is still "pending". `answered` is the same probe the watcher uses. `why`, when
// given, hears what kept a state from being used or a switch from settling.
Settled settle_switch(const Answered& answered,
                      std::chrono::milliseconds verdict_wait = kVerdictWait,
                      std::string* why = nullptr);

// Why the pending switch of `state` is not this installation's to act on, or "" when it is: the
// version it left must be installed with its program, its target newer than that version, and
// `current` at one of the two (a switch moves it from the one to the other and nowhere else).
std::string not_ours(const std::filesystem::path& root, const update_state::UpdateState& state);

// A pending switch no start can settle, for the user to be told: the entry in the way (the state
// that is not ours and could not be moved aside, or what stands at the watch lock), or none.
std::optional<std::filesystem::path> stuck_switch();

// Removes every version under <root>/versions but those named in `keep`, and every release
// folder of the updates folder (the update state stays).
void clean(const std::filesystem::path& root, const std::vector<std::string>& keep);

}  // namespace vexil_updater::health
