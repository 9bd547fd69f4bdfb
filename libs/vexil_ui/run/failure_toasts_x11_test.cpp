// Each cause of a picture that does not open and of a shot that is not saved, through the running
// program in English and in Simplified Chinese: the toast tells that cause's own sentence in the
// user's language (read from the toast's lines in the program's log), and the program answers the
// next link. A history that cannot be written costs no shot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/screenshot/history.h"
#include "vexil_core/fs.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/hostile_files.h"
#include "vexil_ui/testing/program_home.h"

namespace {
namespace failure_toasts_x11_test {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

class ToastHome : public vexil_ui::testing::ProgramHome {
 public:
  ToastHome(const std::string& locale, const stdfs::path& save_dir = {})
      : ProgramHome(VEXIL_GLIMMET_EXE) {
    const stdfs::path shots = save_dir.empty() ? root() / "shots" : save_dir;
    write_settings(R"({"general": {"theme": "system", "locale": ")" + locale +
                   R"("}, "advanced": {"verbose_log": true}, "screenshot": {"save_dir": ")" +
                   shots.string() + R"(", "takeover_prompted": true}})");
  }
  std::string file(const std::string& name, const std::string& bytes) const {
    const stdfs::path path = root() / name;
    EXPECT_TRUE(vexil_core::fs::write_file_atomic(path, bytes).ok()) << name;
    return path.string();
  }
  // The log's lines about shots, to show what happened instead.
  std::string shot_lines() const {
    std::string out;
    for (const LogLine& l : log_lines())
      if (l.text.find("shot") != std::string::npos) out += l.text + "\n";
    return out;
  }
  size_t toasts(const std::string& text) const { return count("shot toast: " + text); }
  // Whether the toast told `text` once more than `before` times, within 20 s.
  bool wait_toast(const std::string& text, size_t before) const {
    for (int i = 0; i < 400; ++i) {
      if (toasts(text) > before) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  bool hand_over(const std::vector<std::string>& links) const {
    const auto status = wait_exit(start(links), 20s);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  }
};

// The sentence of `id` in `locale`, as the catalogues hold it, formatted with `args`.
std::string sentence(const char* locale, const char* id, const vexil_ui::i18n::Args& args = {}) {
  vexil_ui::i18n::manager::init(std::string(locale));
  std::string text = vexil_ui::i18n::manager::lookup_message(id, args);
  vexil_ui::i18n::manager::init(std::string("en-US"));
  return text;
}

constexpr const char* kLocales[] = {"en-US", "zh-CN"};

// A file handed to the running program and the sentence the toast must tell of it.
struct OpenCase {
  std::string file;
  const char* id;
};

// Starts the agent in `home`, hands each case's file to it along each of `roads` (link commands
// taking a filepath), and checks that the toast tells that case's sentence in `locale`, naming the
// file; then ends the agent. Answers the sentences told, each formatted for one name, so that
// causes that share a sentence count once.
std::set<std::string> tell_each(const ToastHome& home, const char* locale,
                                const std::vector<OpenCase>& cases,
                                const std::vector<std::string>& roads) {
  std::set<std::string> told;
  const pid_t agent = home.start({});
  EXPECT_GT(agent, 0);
  if (agent <= 0) return told;
  KillOnExit stop{agent};
  EXPECT_TRUE(home.wait_for("---- app launched ----"));
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string name = stdfs::path(c.file).filename().string();
    const std::string said = sentence(locale, c.id, {{"name", name}});
    EXPECT_NE(said.find(name), std::string::npos) << "the file not named: " << said;
    for (const std::string& road : roads) {
      const size_t before = home.toasts(said);
      EXPECT_TRUE(home.hand_over({"glimmet://" + road + "?filepath=" + c.file}));
      EXPECT_TRUE(home.wait_toast(said, before)) << road << " never told: " << said << "\n"
                                                 << home.shot_lines();
    }
    told.insert(sentence(locale, c.id, {{"name", "x"}}));
  }
  EXPECT_TRUE(home.hand_over({"glimmet://show-desktop-icons"}));
  ::kill(agent, SIGTERM);
  EXPECT_TRUE(wait_exit(agent, 10s));
  stop.pid = 0;
  return told;
}

TEST(FailureToasts, EachOpenCauseShowsItsOwnSentenceInBothLanguages) {
  namespace hf = vexil_ui::testing::hostile;
  for (const char* locale : kLocales) {
    SCOPED_TRACE(locale);
    ToastHome home(locale);
    const std::string folder = (home.root() / "folder.png").string();
    stdfs::create_directories(folder);
    const std::string pipe = (home.root() / "pipe.png").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string text = home.file("notes.png", "these are notes, not a picture\n");
    // A PNG whose header is sound and whose data is not.
    const std::string damaged =
        home.file("damaged.png", hf::png_header(64, 64) + std::string(512, '\x5a'));
    const std::string huge =
        home.file("huge.png", hf::png_header(16384, 16384) + std::string(40 << 10, '\0'));
    const std::set<std::string> told =
        tell_each(home, locale,
                  {
                      {(home.root() / "missing.png").string(), "shot-open-failed-missing"},
                      {folder, "shot-open-failed-not-a-file"},
                      {text, "shot-open-failed-not-a-picture"},
                      {pipe, "shot-open-failed-not-a-file"},
                      {damaged, "shot-open-failed-damaged"},
                      {huge, "shot-picture-too-large"},
                  },
                  {"open-annotate", "pin"});
    // Six pictures, five sentences (two of them one cause); none is the general failure.
    EXPECT_EQ(told.size(), 5u);
    EXPECT_FALSE(told.contains(sentence(locale, "shot-failed")));
  }
}

// An annotation file that does not open (gone, a folder or a named pipe under its name, text that
// is no archive) names the file and says why, in the user's language; the program answers the next
// link.
TEST(FailureToasts, EachAnnotationFileThatDoesNotOpenIsNamedWithItsCauseInBothLanguages) {
  for (const char* locale : kLocales) {
    SCOPED_TRACE(locale);
    ToastHome home(locale);
    const std::string folder = (home.root() / "folder.glim").string();
    stdfs::create_directories(folder);
    const std::string pipe = (home.root() / "pipe.glim").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string text = home.file("notes.glim", "these are notes, not an annotation\n");
    const std::set<std::string> told =
        tell_each(home, locale,
                  {
                      {(home.root() / "missing.glim").string(), "shot-package-open-failed-missing"},
                      {folder, "shot-package-open-failed-not-a-file"},
                      {pipe, "shot-package-open-failed-not-a-file"},
                      {text, "shot-package-open-failed"},
                  },
                  {"open-annotate"});
    // Four files, three causes, each its own sentence.
    EXPECT_EQ(told.size(), 3u);
  }
}

// A save into a folder that cannot be made (a place of the system where nothing can be made, one
// that does not exist) or a named pipe where the folder goes: each shot that is not saved says
// why.
TEST(FailureToasts, EachSaveCauseShowsItsOwnSentenceInBothLanguages) {
  struct Case {
    const char* name;
    const char* id;
  } cases[] = {
      {"read-only", "shot-save-failed-read-only"},
      {"missing", "shot-save-failed-no-folder"},
      {"pipe", "shot-save-failed-not-a-file"},
  };
  for (const char* locale : kLocales) {
    std::set<std::string> told;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + ": " + c.name);
      const std::string name = c.name;
      // /sys refuses new entries (EPERM, or EACCES for a user); /proc has no such parent.
      const stdfs::path save_dir = name == "read-only" ? stdfs::path("/sys/glimmet-shots")
                                   : name == "missing" ? stdfs::path("/proc/glimmet/shots")
                                                       : stdfs::path();
      ToastHome home(locale, save_dir);
      const stdfs::path shots = home.root() / "shots";
      if (name == "pipe") {
        ASSERT_EQ(::mkfifo(shots.c_str(), 0600), 0);
      }
      const pid_t agent = home.start({});
      ASSERT_GT(agent, 0);
      KillOnExit stop{agent};
      ASSERT_TRUE(home.wait_for("---- app launched ----"));
      // The sentence names the folder the shot was to go to.
      const stdfs::path folder = save_dir.empty() ? shots : save_dir;
      const std::string said = sentence(locale, c.id, {{"path", folder.string()}});
      ASSERT_NE(said.find(folder.string()), std::string::npos) << "the folder not named: " << said;
      EXPECT_TRUE(home.hand_over({"glimmet://capture-fullscreen?action=save"}));
      EXPECT_TRUE(home.wait_toast(said, 0)) << "never told: " << said << "\n" << home.shot_lines();
      EXPECT_EQ(home.toasts(sentence(locale, "shot-saved")), 0u);
      // The settings were read as written.
      EXPECT_EQ(home.toasts(sentence(locale, "settings-notice-toast")), 0u);
      told.insert(said);
      EXPECT_TRUE(home.hand_over({"glimmet://show-desktop-icons"}));
      ::kill(agent, SIGTERM);
      EXPECT_TRUE(wait_exit(agent, 10s));
      stop.pid = 0;
    }
    EXPECT_EQ(told.size(), std::size(cases)) << locale;
  }
}

// A history that cannot be written (a named pipe or a folder in its place, its lock held by another
// program for long) costs no shot: the save is told as saved, the picture stays, and the next
// start lists it (what stood in the history's place kept aside under a name beside it).
TEST(FailureToasts, AShotTheHistoryCannotListIsSavedAndListedAtTheNextStart) {
  namespace screenshot = vexil_app::screenshot;
  for (const char* obstacle : {"pipe", "folder", "locked"}) {
    SCOPED_TRACE(obstacle);
    ToastHome home("en-US");
    const stdfs::path shots = home.root() / "shots";
    const stdfs::path history = shots / screenshot::ScreenshotLibrary::kFileName;
    stdfs::create_directories(shots);
    int held = -1;
    if (std::string(obstacle) == "pipe") {
      ASSERT_EQ(::mkfifo(history.c_str(), 0600), 0);
    } else if (std::string(obstacle) == "folder") {
      stdfs::create_directories(history / "inside");
    } else {
      const stdfs::path lock = shots / screenshot::ScreenshotLibrary::kLockFileName;
      held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(held, 0);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    const auto pngs = [&] {
      std::set<std::string> out;
      for (const auto& e : stdfs::directory_iterator(shots))
        if (e.path().extension() == ".png") out.insert(e.path().filename().string());
      return out;
    };
    {
      const pid_t agent = home.start({});
      ASSERT_GT(agent, 0);
      KillOnExit stop{agent};
      ASSERT_TRUE(home.wait_for("---- app launched ----"));
      EXPECT_TRUE(home.hand_over({"glimmet://capture-fullscreen?action=save"}));
      EXPECT_TRUE(home.wait_toast(sentence("en-US", "shot-saved"), 0)) << home.shot_lines();
      ::kill(agent, SIGTERM);
      EXPECT_TRUE(wait_exit(agent, 10s));
      stop.pid = 0;
    }
    const std::set<std::string> saved = pngs();
    ASSERT_EQ(saved.size(), 1u) << "the picture was not kept";
    if (held >= 0) ::close(held);
    // The next start.
    const pid_t agent = home.start({});
    ASSERT_GT(agent, 0);
    KillOnExit stop{agent};
    std::set<std::string> listed;
    for (int i = 0; i < 400 && listed != saved; ++i) {
      listed.clear();
      const auto library = screenshot::ScreenshotLibrary::read(shots, 30, std::nullopt);
      for (const auto& e : library.entries()) listed.insert(e.path.filename().string());
      if (listed != saved) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(listed, saved) << home.shot_lines();
    if (held < 0) {
      bool kept = false;
      for (const auto& e : stdfs::directory_iterator(shots))
        kept = kept || e.path().filename().string().starts_with(
                           std::string(screenshot::ScreenshotLibrary::kFileName) + ".refused-");
      EXPECT_TRUE(kept) << "what stood in the history's place was not kept";
    }
    ::kill(agent, SIGTERM);
    EXPECT_TRUE(wait_exit(agent, 10s));
    stop.pid = 0;
  }
}

}  // namespace failure_toasts_x11_test
}  // namespace
