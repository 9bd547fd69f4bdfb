// Hostile files handed to the running program by link, each by a start of its own as a script or
// another program would: every one is refused with its reason in the log (or opened within its
// bounds), the start that handed it over is answered, so is a hand-off right after, and the agent
// still runs. A kill -9 in the middle of a flood of capture links loses no shot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/history_files.h"
#include "vexil_app/shot_package/zip_archive.h"
#include "vexil_core/fs.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_ui/testing/hostile_files.h"
#include "vexil_ui/testing/program_home.h"

namespace {
namespace hostile_links_x11_test {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

std::string package(const std::vector<std::pair<std::string, std::string>>& entries) {
  vexil_app::shot_package::ZipArchiveWriter zip;
  for (const auto& [name, data] : entries) EXPECT_TRUE(zip.add(name, data).ok()) << name;
  const auto bytes = zip.finish().value();
  return {bytes.begin(), bytes.end()};
}

class HostileHome : public vexil_ui::testing::ProgramHome {
 public:
  HostileHome() : ProgramHome(VEXIL_GLIMMET_EXE) {
    write_settings(R"({"advanced": {"verbose_log": true}, "screenshot": {"save_dir": ")" +
                   shots().string() + R"(", "takeover_prompted": true}})");
  }
  stdfs::path shots() const { return root() / "shots"; }
  std::string file(const std::string& name, const std::string& bytes) const {
    const stdfs::path path = root() / name;
    EXPECT_TRUE(vexil_core::fs::write_file_atomic(path, bytes).ok()) << name;
    return path.string();
  }
  // Whether `times` lines of the log hold `part`, within 20 s.
  bool wait_for_lines_with(const std::string& part, size_t times) const {
    for (int i = 0; i < 400; ++i) {
      size_t n = 0;
      for (const LogLine& l : log_lines()) n += l.text.find(part) != std::string::npos;
      if (n >= times) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Hands `links` over to the running agent; true once that start ended with 0 (answered).
  bool hand_over(const std::vector<std::string>& links) const {
    const auto status = wait_exit(start(links), 20s);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  }
};

bool running(pid_t pid) { return !wait_exit(pid, 0ms).has_value(); }

TEST(HostileLinks, EachIsRefusedOrOpenedAndTheAgentStillAnswers) {
  HostileHome home;
  namespace hf = vexil_ui::testing::hostile;
  const std::string jpeg = hf::truncated_jpeg();
  const std::string gif = hf::gif_with_a_huge_frame();
  const std::string tiff = hf::tiff_with_an_eight_byte_entry();
  // A picture of 16384 x 16384 whose data could hold it.
  const std::string huge = hf::png_header(16384, 16384) + std::string(40 << 10, '\0');
  const std::string tiny = hf::tiny_package();
  // A package whose wallpaper entry is 60 MB of zeros beside a small background.
  std::string small_png;
  {
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && pixel.save(&buffer, "PNG"));
    small_png.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  const std::string wall =
      package({{"project.json",
                R"({"meta":{"canvas":[1,1]},"background":{"style":{"wallpaper":"w.png"}}})"},
               {"background.png", small_png},
               {"w.png", std::string(60 << 20, '\0')}});
  const stdfs::path fifo = home.root() / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const pid_t agent = home.start({});
  ASSERT_GT(agent, 0);
  KillOnExit stop{agent};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));

  struct Case {
    const char* name;
    std::vector<std::string> links;
    std::string logged;  // in the log line that tells what became of each link
  } cases[] = {
      {"text of a huge picture, twice",
       {"glimmet://capture-text?filepath=" + home.file("huge.png", huge),
        "glimmet://capture-text?filepath=" + home.file("huge.png", huge)},
       "url scheme: picture refused: " + (home.root() / "huge.png").string() +
           ": image too large: 16384 x 16384 pixels"},
      {"truncated jpeg",
       {"glimmet://open-annotate?filepath=" + home.file("cut.jpg", jpeg)},
       "image too large: 16000 x 16000 pixels in 5900 bytes"},
      {"gif frame, twice",
       {"glimmet://open-annotate?filepath=" + home.file("frame.gif", gif),
        "glimmet://open-annotate?filepath=" + home.file("frame.gif", gif)},
       "image too large: 65535 x 65535 pixels"},
      {"tiff long8",
       {"glimmet://pin?filepath=" + home.file("long8.tif", tiff)},
       "url scheme: picture refused: " + (home.root() / "long8.tif").string()},
      {"tiny package, three times",
       {"glimmet://open-annotate?filepath=" + home.file("tiny.glim", tiny),
        "glimmet://open-annotate?filepath=" + home.file("tiny.glim", tiny),
        "glimmet://open-annotate?filepath=" + home.file("tiny.glim", tiny)},
       "background.png: image too large: 16384 x 16384 pixels in"},
      {"named pipe",
       {"glimmet://open-annotate?filepath=" + fifo.string()},
       "url scheme: picture refused: " + fifo.string()},
      {"package with a 60 MB wallpaper",
       {"glimmet://open-annotate?filepath=" + home.file("wall.glim", wall)},
       "package: wallpaper w.png dropped"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(home.hand_over(c.links)) << c.name;
    EXPECT_TRUE(home.wait_for_lines_with(c.logged, c.links.size())) << c.name << ": " << c.logged;
    // The agent still answers the next hand-off, and runs.
    EXPECT_TRUE(home.hand_over({"glimmet://show-desktop-icons"})) << c.name;
    EXPECT_TRUE(running(agent)) << c.name;
  }
  // Nothing the packages held went into the runtime folder.
  for (const auto& e : stdfs::recursive_directory_iterator(home.root() / "rt")) {
    if (e.is_regular_file()) {
      EXPECT_LT(e.file_size(), 1u << 20) << e.path();
    }
  }
  ::kill(agent, SIGTERM);
  EXPECT_TRUE(wait_exit(agent, 10s));
  stop.pid = 0;
}

// The agent killed with SIGKILL while a flood of capture links saves shots: once it runs again,
// every complete PNG of the folder is in the history and no temporary file is left.
TEST(HostileLinks, KillNineDuringAFloodOfCaptureLinksLosesNoShot) {
  HostileHome home;
  const pid_t agent = home.start({});
  ASSERT_GT(agent, 0);
  KillOnExit stop{agent};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  const std::vector<std::string> hundred(100, "glimmet://capture-fullscreen?action=save");
  ASSERT_TRUE(home.hand_over(hundred));
  ASSERT_TRUE(home.hand_over(hundred));
  auto shots_on_disk = [&] {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(home.shots(), ec))
      n += vexil_app::screenshot::is_shot_name(e.path().filename().native());
    return n;
  };
  // Killed in the middle of it: once some shots are on disk.
  for (int i = 0; i < 600 && shots_on_disk() < 20; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_GE(shots_on_disk(), 20u);
  ::kill(agent, SIGKILL);
  ASSERT_TRUE(wait_exit(agent, 10s));
  stop.pid = 0;

  const pid_t again = home.start({});
  ASSERT_GT(again, 0);
  KillOnExit stop_again{again};
  ASSERT_TRUE(home.wait_for("---- app launched ----", 20000ms, 2));
  auto state = [&] {
    std::set<std::string> complete, temporary, listed;
    for (const auto& e : stdfs::directory_iterator(home.shots())) {
      const std::string name = e.path().filename();
      if (name.find(".tmp-") != std::string::npos) temporary.insert(name);
      if (vexil_app::screenshot::is_shot_name(name) &&
          vexil_app::screenshot::complete_png_size(e.path()))
        complete.insert(name);
    }
    const auto library =
        vexil_app::screenshot::ScreenshotLibrary::read(home.shots(), 30, std::nullopt);
    for (const auto& entry : library.entries()) listed.insert(entry.path.filename());
    return std::tuple{complete, temporary, listed};
  };
  bool settled = false;
  for (int i = 0; i < 400 && !settled; ++i) {
    const auto [complete, temporary, listed] = state();
    settled = temporary.empty() &&
              std::includes(listed.begin(), listed.end(), complete.begin(), complete.end());
    if (!settled) std::this_thread::sleep_for(50ms);
  }
  const auto [complete, temporary, listed] = state();
  EXPECT_GE(complete.size(), 20u);
  EXPECT_TRUE(temporary.empty()) << *temporary.begin();
  for (const std::string& name : complete) EXPECT_TRUE(listed.count(name)) << name;
  EXPECT_TRUE(home.hand_over({"glimmet://show-desktop-icons"}));
  ::kill(again, SIGTERM);
  EXPECT_TRUE(wait_exit(again, 10s));
  stop_again.pid = 0;
}

// A link is answered within a second; the sanitizers make every start several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kAnswerWithin{5};
#else
constexpr std::chrono::seconds kAnswerWithin{1};
#endif

// Every file of an interrupted recording's bundle, and of the screenshot history, in turn a
// named pipe that nobody writes: the agent starts and answers a link within a second each time.
TEST(HostileLinks, APipeAsAnyFileOfABundleOrTheHistoryHoldsNoStart) {
  struct Case {
    const char* folder;  // "rec" (a bundle in the recordings folder) or "shots"
    const char* name;
  } cases[] = {
      {"rec", "screen.mov"},
      {"rec", "camera.mov"},
      {"rec", "audio_mic.wav"},
      {"rec", "audio_sys.wav"},
      {"rec", "events.jsonl"},
      {"rec", "events.sqlite"},
      {"rec", "events.sqlite-wal"},
      {"rec", "events.sqlite-shm"},
      {"rec", "events.sqlite-journal"},
      {"rec", "name.json"},
      {"rec", "session.json"},
      {"rec", ".session.json.tmp"},
      {"rec", ".recording"},
      {"rec", ".reserve"},
      {"shots", ".vexil-shots.json"},
      {"shots", ".vexil-shots.json.lock"},
      {"shots", "Glimmet 2026-03-01 at 09.05.00.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
    HostileHome home;
    const stdfs::path rec = home.root() / "rec";
    home.write_settings(R"({"advanced": {"verbose_log": true, "recordings_folder": ")" +
                        rec.string() + R"("}, "screenshot": {"save_dir": ")" +
                        home.shots().string() + R"(", "takeover_prompted": true}})");
    const stdfs::path bundle = rec / "Take.quorrel";
    stdfs::create_directories(bundle);
    stdfs::create_directories(home.shots());
    // An interrupted take: a screen track of some size and the recording marker.
    for (const auto& [file, bytes] :
         {std::pair{"screen.mov", std::string(300 << 10, 'm')},
          std::pair{".recording", std::string()}, std::pair{"events.sqlite", std::string()}})
      if (std::string(c.name) != file) home.file(std::string("rec/Take.quorrel/") + file, bytes);
    const stdfs::path dir = std::string(c.folder) == "rec" ? bundle : home.shots();
    ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0600), 0);

    const pid_t agent = home.start({});
    ASSERT_GT(agent, 0);
    KillOnExit stop{agent};
    ASSERT_TRUE(home.wait_for("---- app launched ----"));
    const pid_t link = home.start({"glimmet://show-desktop-icons"});
    KillOnExit stop_link{link};
    const auto answered = wait_exit(link, kAnswerWithin);
    if (answered) stop_link.pid = 0;
    EXPECT_TRUE(answered && WIFEXITED(*answered) && WEXITSTATUS(*answered) == 0)
        << "the link was not answered within " << kAnswerWithin.count() << " s";
    EXPECT_TRUE(running(agent));
    ::kill(agent, SIGTERM);
    EXPECT_TRUE(wait_exit(agent, 10s));
    stop.pid = 0;
  }
}

// The program's own files (its log with verbose logging on, the update state, the update watch
// lock) as a named pipe, a folder, a device or a link to a pipe: the agent starts and answers a
// link within a second, and the entry is left as it was; a link in the log's place is never
// followed but set aside beside it, kept, for a fresh log of its own.
TEST(HostileLinks, ItsOwnFilesAsPipesFoldersOrDevicesHoldNoStart) {
  const auto make = [](const stdfs::path& at, const std::string& kind) {
    stdfs::create_directories(at.parent_path());
    if (kind == "pipe") {
      EXPECT_EQ(::mkfifo(at.c_str(), 0600), 0);
    } else if (kind == "folder") {
      stdfs::create_directory(at);
    } else if (kind == "device") {
      stdfs::create_symlink("/dev/zero", at);
    } else {
      EXPECT_EQ(::mkfifo((at.string() + ".target").c_str(), 0600), 0);
      stdfs::create_symlink(at.string() + ".target", at);
    }
  };
  for (const char* which : {"log", "update state", "update watch lock"}) {
    for (const char* kind : {"pipe", "folder", "device", "link to a pipe"}) {
      SCOPED_TRACE(std::string(which) + " as " + kind);
      HostileHome home;
      const stdfs::path updates = home.root() / "cache/Glimmet/updates";
      const stdfs::path at = std::string(which) == "log"            ? home.log()
                             : std::string(which) == "update state" ? updates / "update-state.json"
                                                                    : updates / "update-watch.lock";
      make(at, kind);
      struct stat before {};
      ASSERT_EQ(::lstat(at.c_str(), &before), 0);
      const pid_t agent = home.start({});
      ASSERT_GT(agent, 0);
      KillOnExit stop{agent};
      // The log may be the refused file: the agent is up once its socket answers.
      int pid = 0;
      for (int i = 0; i < 400 && pid == 0; ++i) {
        pid = vexil_ui::shell::single_instance::ping(home.socket());
        if (pid == 0) std::this_thread::sleep_for(50ms);
      }
      ASSERT_NE(pid, 0) << "the agent never answered";
      const pid_t link = home.start({"glimmet://show-desktop-icons"});
      KillOnExit stop_link{link};
      const auto answered = wait_exit(link, kAnswerWithin);
      if (answered) stop_link.pid = 0;
      EXPECT_TRUE(answered && WIFEXITED(*answered) && WEXITSTATUS(*answered) == 0)
          << "the link was not answered within " << kAnswerWithin.count() << " s";
      struct stat after {};
      ASSERT_EQ(::lstat(at.c_str(), &after), 0);
      if (std::string(which) == "log" && S_ISLNK(before.st_mode)) {
        EXPECT_TRUE(S_ISREG(after.st_mode)) << "no fresh log";
        bool kept = false;
        for (const auto& entry : stdfs::directory_iterator(at.parent_path())) {
          struct stat aside {};
          kept |= entry.path().filename().string().starts_with(at.filename().string() + ".") &&
                  ::lstat(entry.path().c_str(), &aside) == 0 && aside.st_ino == before.st_ino;
        }
        EXPECT_TRUE(kept) << "the link was not kept beside the log";
      } else {
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
      }
      ::kill(agent, SIGTERM);
      EXPECT_TRUE(wait_exit(agent, 10s));
      stop.pid = 0;
    }
  }
}

}  // namespace hostile_links_x11_test
}  // namespace
