// The health check after a switch, with the loopback feed: an update is checked, downloaded,
// verified and installed as the updater window does it, then the previous version watches the new
// one start. The new program is a stub script; "answering a hand-off" is its writing of its
// process id into a file.
#include "vexil_updater/health.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/processes.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_updater/client.h"
#include "vexil_updater/download.h"
#include "vexil_updater/installer.h"
#include "vexil_updater/testing/feed.h"
#include "vexil_updater/update_state.h"
#include "vexil_updater/verify.h"

namespace {
namespace health_test {

using namespace vexil_updater;
namespace feed = vexil_updater::testing;
namespace stdfs = std::filesystem;
using vexil_net::testing::LoopbackHttpServer;
using vexil_net::testing::Route;

std::string read(const stdfs::path& p) { return vexil_core::fs::read_file(p).value_or(""); }

void write(const stdfs::path& p, const std::string& text, unsigned mode = 0644) {
  stdfs::create_directories(p.parent_path());
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(p, text, mode).ok());
  ::chmod(p.c_str(), mode);
}

std::set<std::string> names(const stdfs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = stdfs::directory_iterator(dir, ec); !ec && it != stdfs::directory_iterator();
       it.increment(ec))
    out.insert(it->path().filename().string());
  return out;
}

// Installed: 0.2.0 (left from an earlier update, with its archive) and the running 0.3.0.
class HealthTest : public ::testing::Test {
 public:
  HealthTest() : scope_(make_services()) {
    for (const char* v : {"0.2.0", "0.3.0"}) {
      write(root() / "versions" / v / "bin/glimmet", "#!/bin/sh\n", 0755);
      write(root() / "versions" / v / "share/glimmet/app-id", "glim.tarnell.app\n");
    }
    stdfs::create_directory_symlink("versions/0.3.0", root() / "current");
    write(dir_ / "updates/0.2.0/glimmet-0.2.0.zip", "old archive");
  }

  UpdaterServices make_services() {
    UpdaterServices s = default_services();
    s.feed_url = server_.url("/glim/linux/updates/stable.json");
    s.public_key = keys_.public_base64();
    s.current = CurrentVersion{*version::parse_semver("0.3.0"), 935};
    s.exe = root() / "versions/0.3.0/bin/glimmet";
    s.updates_dir = dir_ / "updates";
    return s;
  }

  // Publishes 0.4.0 (build `build`) whose program runs `script`.
  void publish(const std::string& script, uint64_t build = 1043) {
    const std::string archive = feed::make_zip(feed::version_folder("glim.tarnell.app", script));
    manifest_ = feed::release("0.4.0", build, server_.url("/glimmet-0.4.0.zip"));
    keys_.sign_release(manifest_, archive);
    Route zip;
    zip.body = archive;
    server_.set_route("/glimmet-0.4.0.zip", zip);
    Route m;
    m.body = feed::to_json(manifest_);
    server_.set_route("/glim/linux/updates/stable.json", m);
  }

  UpdateManager manager() const {
    UpdateManager m;
    m.feed_url = services()->feed_url;
    m.installation_id = "x";
    m.current = services()->current;
    return m;
  }

  std::optional<UpdateOffer> offer() {
    auto r = manager().check();
    EXPECT_TRUE(r.ok()) << r.error().display();
    return r.ok() ? *r : std::nullopt;
  }

  void install_offer() {
    auto o = offer();
    ASSERT_TRUE(o.has_value());
    std::atomic<bool> cancel{false};
    auto path = download::download(o->manifest, nullptr, cancel, std::nullopt, std::nullopt);
    ASSERT_TRUE(path.ok()) << path.error().display();
    ASSERT_TRUE(verify::verify_download(*path, o->manifest.artifact).ok());
    auto exe = installer::install(o->manifest, *path);
    ASSERT_TRUE(exe.ok()) << exe.error().display();
  }

  // The watcher's probe: the stub has written its process id.
  health::Answered answered() const {
    return [marker = marker()](int pid) { return read(marker) == std::to_string(pid) + "\n"; };
  }

  // A pending switch from `previous` to `target`, as an install records it.
  static update_state::UpdateState pending_state(const char* previous, const char* target) {
    update_state::UpdateState pending;
    pending.previous_version = previous;
    pending.target_version = target;
    pending.attempted_at = "2026-03-01T09:05:00Z";
    return pending;
  }

  stdfs::path root() const { return dir_ / "data" / "glimmet"; }
  stdfs::path marker() const { return dir_ / "answered"; }
  std::string current_target() const { return stdfs::read_symlink(root() / "current").string(); }

  LoopbackHttpServer server_;
  vexil_core::testing::TempDir dir_{"updater-health"};
  feed::TestKeys keys_ = feed::TestKeys::from_seed(9);
  feed::ServicesScope scope_;
  UpdateManifest manifest_;
};

// A new version that exits at start or never answers is switched back, its failure recorded and
// the same build not offered again; another build of that version is.
TEST_F(HealthTest, VersionThatDoesNotComeUpIsSwitchedBack) {
  struct Case {
    const char* name;
    std::string script;
    const char* failure;
  } cases[] = {
      {"exits at start", "#!/bin/sh\nexit 127\n", "exited with status 127 before it answered"},
      {"killed at start", "#!/bin/sh\nkill -9 $$\n", "ended by signal 9 before it answered"},
      {"never answers", "#!/bin/sh\nexec sleep 30\n", "did not answer within 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish(c.script);
    install_offer();
    ASSERT_EQ(current_target(), "versions/0.3.0") << "switched before an answer";

    EXPECT_TRUE(health::after_update(
        answered(), {std::chrono::milliseconds(800), std::chrono::milliseconds(20)}));
    EXPECT_EQ(current_target(), "versions/0.3.0");
    EXPECT_FALSE(stdfs::exists(root() / "versions/0.4.0"));
    auto state = update_state::read();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->status, "failed");
    EXPECT_EQ(state->failure, c.failure);
    EXPECT_EQ(state->target_version, "0.4.0");
    EXPECT_EQ(state->target_build, 1043u);
    EXPECT_FALSE(state->reported);

    EXPECT_FALSE(offer().has_value()) << "the failed build is offered again";
    publish(c.script, 1044);
    EXPECT_TRUE(offer().has_value()) << "a new build of the version is not offered";
    stdfs::remove_all(dir_ / "updates/0.4.0");
  }
}

// A version that answers is kept; the versions and archives from before the previous one go.
TEST_F(HealthTest, VersionThatAnswersIsKeptAndOlderOnesCleaned) {
  publish("#!/bin/sh\necho $$ > " + marker().string() + "\nexec sleep 2\n");
  install_offer();
  EXPECT_FALSE(
      health::after_update(answered(), {std::chrono::seconds(20), std::chrono::milliseconds(20)}));
  EXPECT_EQ(current_target(), "versions/0.4.0");
  EXPECT_EQ(names(root() / "versions"), (std::set<std::string>{"0.3.0", "0.4.0"}));
  EXPECT_EQ(names(dir_ / "updates"),
            (std::set<std::string>{"update-state.json", "update-watch.lock"}));
  auto state = update_state::read();
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->status, "installed");
  EXPECT_EQ(state->failure, "");
  // Up to date now that 0.4.0 runs.
  auto s = *services();
  s.current = CurrentVersion{*version::parse_semver("0.4.0"), 1043};
  feed::ServicesScope running_new(s);
  EXPECT_FALSE(offer().has_value());
}

// Nothing was switched (or the program is not an installed version): the entry starts itself.
TEST_F(HealthTest, NothingToWatch) {
  int calls = 0;
  const health::Answered count = [&](int) { return ++calls > 0; };
  EXPECT_TRUE(health::after_update(count));
  auto s = *services();
  s.exe = "/usr/bin/glimmet";
  feed::ServicesScope elsewhere(s);
  EXPECT_TRUE(health::after_update(count));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(current_target(), "versions/0.3.0");
}

using vexil_core::testing::process_runs;
using vexil_core::testing::process_state;

// The watcher killed with SIGKILL at each step of the switch: the next start settles it before
// anything runs: an answer already given is kept, anything else goes back to the previous
// version, ends the unanswered child, and the state says which.
TEST_F(HealthTest, WatcherKilledAtEachStepIsSettledByTheNextStart) {
  struct Case {
    const char* step;
    bool answers;
    health::Settled settled;
    const char* current;
    const char* status;
    const char* failure;
  } cases[] = {
      {"before-start", true, health::Settled::RolledBack, "versions/0.3.0", "failed",
       health::kInterruptedBeforeStart},
      {"waiting", false, health::Settled::RolledBack, "versions/0.3.0", "failed",
       health::kInterruptedBeforeAnswer},
      {"answered", true, health::Settled::Confirmed, "versions/0.4.0", "installed", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    stdfs::remove(marker());
    publish(c.answers ? "#!/bin/sh\necho $$ > " + marker().string() + "\nexec sleep 30\n"
                      : "#!/bin/sh\nexec sleep 30\n");
    install_offer();
    ::setenv(health::kStopAtVariable, c.step, 1);
    const pid_t watcher = ::fork();
    if (watcher == 0) {
      health::after_update(answered(), {std::chrono::seconds(20), std::chrono::milliseconds(20)});
      ::_exit(0);
    }
    ::unsetenv(health::kStopAtVariable);
    ASSERT_GT(watcher, 0);
    vexil_core::testing::poll_until([&] { return process_state(watcher) == 'T'; });
    ASSERT_EQ(process_state(watcher), 'T') << "the watcher never reached the step";
    ::kill(watcher, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(watcher, &status, 0), watcher);

    // A start of the version that `current` names, as the launcher makes it.
    EXPECT_EQ(health::settle_switch(answered()), c.settled);
    EXPECT_EQ(current_target(), c.current);
    auto state = update_state::read();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->status, c.status);
    EXPECT_EQ(state->failure, c.failure);
    EXPECT_FALSE(state->reported);
    EXPECT_EQ(stdfs::exists(root() / "versions/0.4.0"), c.settled == health::Settled::Confirmed);
    const std::string child = read(marker());
    if (c.settled == health::Settled::RolledBack && !child.empty()) {
      EXPECT_FALSE(process_runs(std::stoi(child))) << "the unanswered child still runs";
    }
    if (!child.empty()) ::kill(std::stoi(child), SIGKILL);
    EXPECT_EQ(health::settle_switch(answered()), health::Settled::Nothing) << "settled twice";

    // Back to 0.3.0 for the next case.
    stdfs::remove_all(root() / "versions/0.4.0");
    stdfs::remove(root() / "current");
    stdfs::create_directory_symlink("versions/0.3.0", root() / "current");
    stdfs::remove_all(dir_ / "updates");
  }
}

// While a watcher is at work, another start waits for its verdict instead of running anything;
// a start made by the watcher, or with nothing pending, settles nothing.
TEST_F(HealthTest, StartDuringTheWatchWaitsForTheVerdict) {
  publish("#!/bin/sh\nexec sleep 30\n");
  EXPECT_EQ(health::settle_switch(answered()), health::Settled::Nothing);
  install_offer();
  ::setenv(health::kWatchedVariable, "1", 1);
  EXPECT_EQ(health::settle_switch(answered()), health::Settled::Nothing);
  ::unsetenv(health::kWatchedVariable);

  ::setenv(health::kStopAtVariable, "waiting", 1);
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    health::after_update(answered(), {std::chrono::seconds(20), std::chrono::milliseconds(20)});
    ::_exit(0);
  }
  ::unsetenv(health::kStopAtVariable);
  vexil_core::testing::poll_until([&] { return process_state(watcher) == 'T'; });
  ASSERT_EQ(process_state(watcher), 'T');
  EXPECT_EQ(health::settle_switch(answered(), std::chrono::milliseconds(300)),
            health::Settled::Waited);
  EXPECT_EQ(current_target(), "versions/0.3.0");
  EXPECT_EQ(update_state::read()->status, "pending") << "a live watcher's switch was settled";
  // The watcher goes on and reaches its own verdict (the child never answers: 20 s would pass,
  // so end the child and let the watcher see it exit).
  ::kill(watcher, SIGCONT);
  const std::string pid_text = read(health::watch_lock_path());
  ASSERT_FALSE(pid_text.empty());
  ::kill(std::stoi(pid_text), SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(watcher, &status, 0), watcher);
  EXPECT_EQ(update_state::read()->status, "failed");
  EXPECT_EQ(update_state::read()->failure, "ended by signal 9 before it answered");
  EXPECT_EQ(health::settle_switch(answered()), health::Settled::Nothing);
}

// A state whose version names are paths ("../../victim") is never used to build one: the switch
// settles nothing, no folder outside the installation is removed or started, and the state is
// set aside for the user to be told once.
TEST_F(HealthTest, VersionNamesThatAreNotVersionsAreRefused) {
  const stdfs::path victim = dir_ / "data" / "victim";
  write(victim / "keep.txt", "mine");
  write(dir_ / "data" / "evil/bin/glimmet", "#!/bin/sh\ntouch " + (dir_ / "ran").string() + "\n",
        0755);
  struct Case {
    const char* previous;
    const char* target;
  } cases[] = {{"0.3.0", "../../victim"},
               {"../../evil", "0.3.1"},
               {"0.3.0", "0.4.0/../../.."},
               {"", "0.4.0"},
               {"0.3.0", "/tmp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.previous) + " -> " + c.target);
    const update_state::UpdateState pending = pending_state(c.previous, c.target);
    for (const bool watcher : {false, true}) {
      SCOPED_TRACE(watcher ? "watcher" : "start");
      write(update_state::path(), update_state::to_text(pending), 0600);
      if (watcher) {
        EXPECT_TRUE(health::after_update(
            answered(), {std::chrono::milliseconds(800), std::chrono::milliseconds(20)}));
      } else {
        EXPECT_EQ(health::settle_switch(answered(), std::chrono::milliseconds(100)),
                  health::Settled::Nothing);
      }
      EXPECT_EQ(read(victim / "keep.txt"), "mine");
      EXPECT_FALSE(stdfs::exists(dir_ / "ran"));
      EXPECT_EQ(current_target(), "versions/0.3.0");
      EXPECT_EQ(names(root() / "versions"), (std::set<std::string>{"0.2.0", "0.3.0"}));
      EXPECT_FALSE(stdfs::exists(update_state::path()));
      EXPECT_TRUE(update_state::from_text(read(update_state::refused_path())).has_value())
          << "the refused state was not kept";
      auto kept = update_state::take_refused();
      ASSERT_TRUE(kept.has_value());
      EXPECT_TRUE(update_state::from_text(read(*kept)).has_value());
      EXPECT_FALSE(update_state::take_refused().has_value()) << "told twice";
      stdfs::remove(*kept);
    }
  }
}

// Something other than a regular file as the watch lock (a named pipe, a folder) holds no start
// and leaves no switch pending: it is moved aside, kept, and the switch settles with a fresh lock.
TEST_F(HealthTest, AWatchLockThatIsNoFileIsSetAsideAndTheSwitchSettles) {
  publish("#!/bin/sh\nexec sleep 30\n");
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "folder");
    install_offer();
    stdfs::create_directories(health::watch_lock_path().parent_path());
    if (pipe) {
      ASSERT_EQ(::mkfifo(health::watch_lock_path().c_str(), 0600), 0);
    } else {
      stdfs::create_directory(health::watch_lock_path());
    }
    std::string why;
    EXPECT_EQ(health::settle_switch(answered(), std::chrono::seconds(60), &why),
              health::Settled::RolledBack)
        << why;
    EXPECT_EQ(current_target(), "versions/0.3.0");
    EXPECT_EQ(update_state::read()->status, "failed");
    EXPECT_TRUE(stdfs::is_regular_file(health::watch_lock_path()));
    int kept = 0;
    for (const auto& name : names(dir_ / "updates")) {
      if (name.rfind("update-watch.lock.refused-", 0) != 0) continue;
      ++kept;
      const auto st = stdfs::symlink_status(dir_ / "updates" / name);
      EXPECT_EQ(st.type(), pipe ? stdfs::file_type::fifo : stdfs::file_type::directory);
      stdfs::remove_all(dir_ / "updates" / name);
    }
    EXPECT_EQ(kept, 1) << "the entry in the way was not kept aside";
    EXPECT_FALSE(health::stuck_switch().has_value());
    stdfs::remove_all(dir_ / "updates");
  }
}

// A pending state that is not this installation's (left by an earlier installation or another
// one) is acted on by neither a start nor a watcher: `current` stays where it is, no version is
// removed, and the state is set aside for the user to be told; one that cannot be moved aside
// stays where it is, and the start says the switch is stuck.
TEST_F(HealthTest, AStateThatIsNotOursChangesNothing) {
  struct Case {
    const char* name;
    const char* previous;
    const char* target;
    bool unmovable;  // a folder holds the refused state's name
  } cases[] = {
      {"previous missing", "0.1.0", "0.2.0", false},
      {"target older", "0.3.0", "0.2.0", false},
      {"target the same", "0.3.0", "0.3.0", false},
      {"foreign: current at neither", "0.2.0", "0.2.1", false},
      {"not movable", "0.3.0", "0.2.0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const update_state::UpdateState pending = pending_state(c.previous, c.target);
    if (c.unmovable) write(update_state::refused_path() / "earlier", "x");
    for (const bool watcher : {false, true}) {
      SCOPED_TRACE(watcher ? "watcher" : "start");
      write(update_state::path(), update_state::to_text(pending), 0600);
      if (watcher) {
        EXPECT_TRUE(health::after_update(
            answered(), {std::chrono::milliseconds(800), std::chrono::milliseconds(20)}));
      } else {
        std::string why;
        EXPECT_EQ(health::settle_switch(answered(), std::chrono::milliseconds(100), &why),
                  c.unmovable ? health::Settled::Unsettled : health::Settled::SetAside);
        EXPECT_NE(why.find(update_state::path().string()), std::string::npos) << why;
      }
      EXPECT_EQ(current_target(), "versions/0.3.0");
      EXPECT_EQ(names(root() / "versions"), (std::set<std::string>{"0.2.0", "0.3.0"}));
      EXPECT_EQ(stdfs::exists(update_state::path()), c.unmovable) << "the state was not kept";
      if (c.unmovable) {
        EXPECT_EQ(health::stuck_switch(), update_state::path());
      } else {
        EXPECT_TRUE(update_state::from_text(read(update_state::refused_path())).has_value());
        stdfs::remove(update_state::refused_path());
      }
    }
    stdfs::remove_all(update_state::refused_path());
    stdfs::remove(update_state::path());
  }
}

// `current` is never pointed at a folder without its program.
TEST_F(HealthTest, CurrentNeverPointsAtAFolderWithoutItsProgram) {
  stdfs::create_directories(root() / "versions/0.5.0/share");
  EXPECT_EQ(installer::switch_current(root(), "versions/0.5.0"),
            std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(installer::switch_current(root(), "versions/0.9.9"),
            std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(current_target(), "versions/0.3.0");
  EXPECT_FALSE(installer::switch_current(root(), "versions/0.2.0"));
  EXPECT_EQ(current_target(), "versions/0.2.0");
}

}  // namespace health_test
}  // namespace
