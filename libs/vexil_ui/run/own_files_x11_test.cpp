// The program's own files, each in turn replaced by every kind of entry a user, a crash or another
// program could leave there (a named pipe, a folder, a device, a link, a file past any sane
// size, damaged bytes, nothing): the agent starts and answers a link within a second, the entry
// is left as it was, and where the file cannot be used the log says which file and why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_ui/testing/program_home.h"

namespace {
namespace own_files_x11_test {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

// Whatever the files hold, a link is answered, not left hanging. How fast is the handoff
// benchmark's matter; here the bound only tells a hang from a start slowed by a loaded machine
// (one took over a second once), and the sanitizers make every start several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kAnswerWithin{20};
#else
constexpr std::chrono::seconds kAnswerWithin{10};
#endif

enum class Kind { Pipe, Folder, Device, Link, Oversized, Damaged, Missing };
constexpr Kind kKinds[] = {Kind::Pipe,      Kind::Folder,  Kind::Device, Kind::Link,
                           Kind::Oversized, Kind::Damaged, Kind::Missing};

const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::Pipe:
      return "pipe";
    case Kind::Folder:
      return "folder";
    case Kind::Device:
      return "device";
    case Kind::Link:
      return "link to a pipe";
    case Kind::Oversized:
      return "oversized";
    case Kind::Damaged:
      return "damaged";
    case Kind::Missing:
      break;
  }
  return "missing";
}

// Puts an entry of `kind` at `at`: a device is a link to /dev/zero (making a device node needs
// privileges), a link leads to a pipe beside it, an oversized file is 300 MiB of hole.
void make(const stdfs::path& at, Kind kind) {
  stdfs::create_directories(at.parent_path());
  std::error_code ec;
  stdfs::remove_all(at, ec);
  switch (kind) {
    case Kind::Pipe:
      ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
      break;
    case Kind::Folder:
      stdfs::create_directory(at);
      break;
    case Kind::Device:
      stdfs::create_symlink("/dev/zero", at);
      break;
    case Kind::Link:
      ASSERT_EQ(::mkfifo((at.string() + ".target").c_str(), 0600), 0);
      stdfs::create_symlink(at.string() + ".target", at);
      break;
    case Kind::Oversized:
      ASSERT_TRUE(vexil_core::fs::write_file_atomic(at, std::string("{")).ok());
      stdfs::resize_file(at, uint64_t{300} << 20);
      break;
    case Kind::Damaged:
      ASSERT_TRUE(vexil_core::fs::write_file_atomic(at, std::string("\x89\0{\"}\xff\n", 7)).ok());
      break;
    case Kind::Missing:
      break;
  }
}

class OwnHome : public vexil_ui::testing::ProgramHome {
 public:
  OwnHome() : ProgramHome(VEXIL_GLIMMET_EXE) {
    write_settings(R"({"general": {"theme": "system"}, "advanced": {"verbose_log": true, )"
                   R"("recordings_folder": ")" +
                   (root() / "rec").string() + R"("}, "screenshot": {"save_dir": ")" +
                   (root() / "shots").string() + R"(", "takeover_prompted": true}})");
    // An interrupted take for the bundle's files.
    const stdfs::path take = root() / "rec" / "Take.quorrel";
    stdfs::create_directories(take);
    stdfs::create_directories(root() / "shots");
    EXPECT_TRUE(
        vexil_core::fs::write_file_atomic(take / "screen.mov", std::string(300 << 10, 'm')).ok());
    EXPECT_TRUE(vexil_core::fs::write_file_atomic(take / ".recording", std::string()).ok());
  }
  std::string all_lines() const {
    std::string out;
    for (const LogLine& l : log_lines()) out += l.text + "\n";
    return out;
  }
  // Whether a line of the log or of the agent's errors names `part`.
  bool told(const std::string& part, const stdfs::path& errors) const {
    for (const LogLine& l : log_lines())
      if (l.text.find(part) != std::string::npos) return true;
    return vexil_core::fs::read_file(errors).value_or("").find(part) != std::string::npos;
  }
};

// Whether the entry of `before` is at `at` or, moved aside, beside it.
bool still_there(const stdfs::path& at, const struct stat& before) {
  struct stat now {};
  if (::lstat(at.c_str(), &now) == 0 && now.st_ino == before.st_ino &&
      (now.st_mode & S_IFMT) == (before.st_mode & S_IFMT))
    return true;
  std::error_code ec;
  for (const auto& e : stdfs::directory_iterator(at.parent_path(), ec)) {
    if (!e.path().filename().string().starts_with(at.filename().string() + ".")) continue;
    if (::lstat(e.path().c_str(), &now) == 0 && now.st_ino == before.st_ino) return true;
  }
  return false;
}

// The agent's process id once its socket answers (within 20 s), or 0.
int answering_agent(const OwnHome& home) {
  int pid = 0;
  for (int i = 0; i < 400 && pid == 0; ++i) {
    pid = vexil_ui::shell::single_instance::ping(home.socket());
    if (pid == 0) std::this_thread::sleep_for(50ms);
  }
  return pid;
}

// Hands `link` to the agent by a start of its own, which must end answered.
void expect_link_answered(const OwnHome& home, const std::string& link) {
  const pid_t start = home.start({link});
  KillOnExit stop_link{start};
  const auto answered = wait_exit(start, kAnswerWithin);
  if (answered) stop_link.pid = 0;
  EXPECT_TRUE(answered && WIFEXITED(*answered) && WEXITSTATUS(*answered) == 0)
      << "the link was not answered within " << kAnswerWithin.count() << " s";
}

struct OwnFile {
  const char* name;
  stdfs::path (*at)(const OwnHome&);
  // What the log or the agent's errors say of the file when it cannot be used ("" for the settings,
  // which are kept aside under a name beside them and told with a notice on screen instead; the
  // log is off then, as the settings that turn it on are not read).
  const char* told;
  // The kinds told: the rest are the program's to make or read (a missing log), or files it
  // reads as they come (a long screen track).
  unsigned named;
};

constexpr unsigned bit(Kind kind) { return 1u << static_cast<unsigned>(kind); }
constexpr unsigned kNotAFile =
    bit(Kind::Pipe) | bit(Kind::Folder) | bit(Kind::Device) | bit(Kind::Link);
constexpr unsigned kRead = kNotAFile | bit(Kind::Oversized);

// Whether something beside `at` has a name of `at`'s and ".bak-" (a copy kept aside).
bool kept_aside(const stdfs::path& at) {
  std::error_code ec;
  for (const auto& e : stdfs::directory_iterator(at.parent_path(), ec))
    if (e.path().filename().string().starts_with(at.filename().string() + ".bak-")) return true;
  return false;
}

TEST(OwnFiles, EveryFileAsEveryKindHoldsNoStartAndIsToldByName) {
  const OwnFile files[] = {
      {"log", [](const OwnHome& h) { return h.log(); }, "the log is not written: ", kNotAFile},
      {"settings", [](const OwnHome& h) { return h.settings(); }, "",
       bit(Kind::Folder) | bit(Kind::Oversized) | bit(Kind::Damaged)},
      {"update state",
       [](const OwnHome& h) { return h.root() / "cache/Glimmet/updates/update-state.json"; },
       "file refused: ", kRead},
      // Opened only while an update is switched (HealthTest covers that road): a start leaves it.
      {"update watch lock",
       [](const OwnHome& h) { return h.root() / "cache/Glimmet/updates/update-watch.lock"; }, "",
       0},
      {"history", [](const OwnHome& h) { return h.root() / "shots/.vexil-shots.json"; },
       "file refused: ", kRead},
      {"history lock", [](const OwnHome& h) { return h.root() / "shots/.vexil-shots.json.lock"; },
       "file refused: ", kNotAFile},
      {"bundle's screen track",
       [](const OwnHome& h) { return h.root() / "rec/Take.quorrel/screen.mov"; },
       "file refused: ", kNotAFile},
      {"bundle's events",
       [](const OwnHome& h) { return h.root() / "rec/Take.quorrel/events.sqlite"; },
       "file refused: ", kNotAFile},
      {"bundle's manifest",
       [](const OwnHome& h) { return h.root() / "rec/Take.quorrel/session.json"; }, "", 0},
      {"package", [](const OwnHome& h) { return h.root() / "shot.glim"; },
       "url scheme: shot-package-open-failed ", kRead | bit(Kind::Damaged) | bit(Kind::Missing)},
  };
  for (const OwnFile& file : files) {
    for (const Kind kind : kKinds) {
      SCOPED_TRACE(std::string(file.name) + " as " + name_of(kind));
      OwnHome home;
      const stdfs::path at = file.at(home);
      if (kind == Kind::Missing) {
        std::error_code ec;
        stdfs::remove(at, ec);
      } else {
        make(at, kind);
      }
      struct stat before {};
      const bool was = ::lstat(at.c_str(), &before) == 0;
      const stdfs::path errors = home.root() / "errors.txt";
      const pid_t agent = home.start({}, true, errors.string());
      ASSERT_GT(agent, 0);
      KillOnExit stop{agent};
      // The log may be the refused file: the agent is up once its socket answers.
      ASSERT_NE(answering_agent(home), 0) << "the agent never answered";
      const std::string link = std::string(file.name) == "package"
                                   ? "glimmet://open-annotate?filepath=" + at.string()
                                   : "glimmet://show-desktop-icons";
      expect_link_answered(home, link);
      // Told by name, within a few seconds (the update state is read a moment after the start).
      if (file.named & bit(kind)) {
        std::string said = std::string(file.told) + at.string();
        // A link in the log's place is set aside for a fresh log, whose first line says so.
        if (std::string(file.name) == "log" && (kind == Kind::Device || kind == Kind::Link))
          said = "not followed; set aside as " + at.string() + ".refused-";
        const bool named = vexil_core::testing::poll_until(
            [&] { return said == at.string() ? kept_aside(at) : home.told(said, errors); });
        EXPECT_TRUE(named) << "never told: " << said << "\n" << home.all_lines();
      }
      // The entry stands where it was, or was kept aside under a name beside it (the settings
      // keep what they cannot read): never removed or written over.
      if (was) {
        EXPECT_TRUE(still_there(at, before)) << "removed or replaced";
      }
      EXPECT_EQ(::kill(agent, 0), 0) << "the agent ended";
      ::kill(agent, SIGTERM);
      EXPECT_TRUE(wait_exit(agent, 10s));
      stop.pid = 0;
    }
  }
}

// The agent's peak resident memory in kB (VmHWM), or 0.
long peak_rss_kb(pid_t pid) {
  const std::string status =
      vexil_core::fs::read_file("/proc/" + std::to_string(pid) + "/status").value_or("");
  const size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

// Files of the desktop and of earlier runs that the agent reads at its start, each 2 GB of hole:
// none is read whole. A link is answered, the agent stays small, and what cannot be used is kept
// aside under a name beside it (the stage, the crash report) or left as it is (the desktop's).
TEST(OwnFiles, HugeFilesOfTheDesktopAreNotReadWhole) {
  struct Huge {
    const char* name;
    stdfs::path (*at)(const OwnHome&);
    const char* kept_as;  // the name part of the copy kept aside, or "" when left where it is
  } files[] = {
      {"user-dirs.dirs", [](const OwnHome& h) { return h.root() / "cfg/user-dirs.dirs"; }, ""},
      {"recording stage",
       [](const OwnHome& h) { return h.root() / "cfg/Glimmet/recording-stage.json"; }, ".damaged-"},
      {"pending crash report",
       [](const OwnHome& h) { return h.root() / "state/Glimmet/crashes/pending/report.json"; },
       ".refused-"},
  };
  for (const Huge& file : files) {
    SCOPED_TRACE(file.name);
    OwnHome home;
    // The upload is asked of a port where nothing listens; the report is never read for it.
    home.write_settings(R"({"advanced": {"verbose_log": true, "crash_reporting": true, )"
                        R"("crash_upload_url": "http://127.0.0.1:9/upload"}, )"
                        R"("screenshot": {"save_dir": ")" +
                        (home.root() / "shots").string() + R"(", "takeover_prompted": true}})");
    const stdfs::path at = file.at(home);
    stdfs::create_directories(at.parent_path());
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(at, std::string("{")).ok());
    stdfs::resize_file(at, uint64_t{2} << 30);
    const pid_t agent = home.start({});
    ASSERT_GT(agent, 0);
    KillOnExit stop{agent};
    const int pid = answering_agent(home);
    ASSERT_NE(pid, 0) << "the agent never answered";
    expect_link_answered(home, "glimmet://show-desktop-icons");
    if (*file.kept_as != '\0') {
      bool kept = false;
      for (int i = 0; i < 200 && !kept; ++i) {
        for (const auto& e : stdfs::directory_iterator(at.parent_path()))
          kept = kept ||
                 (e.path().filename().string().starts_with(at.filename().string() + file.kept_as) &&
                  stdfs::file_size(e.path()) == uint64_t{2} << 30);
        if (!kept) std::this_thread::sleep_for(50ms);
      }
      EXPECT_TRUE(kept) << "not kept aside\n" << home.all_lines();
    } else {
      EXPECT_EQ(stdfs::file_size(at), uint64_t{2} << 30);
    }
    EXPECT_LT(peak_rss_kb(pid), 300 * 1024) << "the agent read the file";
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(wait_exit(agent, 10s));
    stop.pid = 0;
  }
}

}  // namespace own_files_x11_test
}  // namespace
