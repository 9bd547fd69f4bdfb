// Putting back into the history what a killed process left in the screenshot folder: complete
// shots under temporary names, shots written but never listed, and shots a history that could not
// be written left unlisted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/history_files.h"
#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/testing/poll.h"

namespace vexil_app::screenshot {
namespace {

namespace stdfs = std::filesystem;
using settings::testing::TempDir;
using settings::testing::write_text;

std::vector<uint8_t> pixels(uint32_t w, uint32_t h) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 % 251);
  return p;
}

std::string png(uint32_t w, uint32_t h) {
  auto bytes = encode_image(pixels(w, h), w, h, settings::ShotExportFormat::Png, 90).value();
  return std::string(bytes.begin(), bytes.end());
}

// A pid that ran and is gone: a child that exited at once and was reaped.
pid_t dead_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

std::vector<std::string> names_in(const stdfs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : stdfs::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

std::set<std::string> listed_names(const stdfs::path& dir) {
  std::set<std::string> out;
  const ScreenshotLibrary library = ScreenshotLibrary::read(dir, 30, std::nullopt);
  for (const ShotEntry& e : library.entries()) out.insert(e.path.filename());
  return out;
}

bool is_temporary(const std::string& name) { return name.find(".tmp-") != std::string::npos; }

class Adopt : public ::testing::Test {
 protected:
  Adopt() {
    stdfs::create_directories(shots_);
    settings_.screenshot.save_dir = shots_.string();
  }
  TempDir temp_;
  const stdfs::path shots_ = temp_.path() / "shots";
  settings::Settings settings_;
};

TEST(HistoryFiles, ShotNamesAndCompletePngs) {
  struct Case {
    const char* name;
    bool shot;
  } cases[] = {
      {"Glimmet-2026-12-13-18-03-12.png", true},
      {"Glimmet-2026-12-13-18-03-12-7.png", true},
      {"Glimmet-2026-12-13-18-03.png", false},
      {"Glimmet-2026-12-13-18-03-12-7-1.png", false},
      {"Glimmet-2026-12-13-18-03-12-.png", false},
      {"Glimmet-2026-12-13-18-03-x2.png", false},
      {"holiday.png", false},
      {".Glimmet-2026-12-13-18-03-12.png.tmp-9-0", false},
      {"Glimmet-2026-12-13-18-03-12.jpg", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_shot_name(c.name), c.shot) << c.name;

  TempDir dir;
  const std::string whole = png(7, 3);
  write_text(dir.path() / "whole.png", whole);
  write_text(dir.path() / "cut.png", whole.substr(0, whole.size() - 1));
  write_text(dir.path() / "text.png", std::string(100, 'x'));
  EXPECT_EQ(complete_png_size(dir.path() / "whole.png"), (std::pair<uint32_t, uint32_t>{7, 3}));
  EXPECT_FALSE(complete_png_size(dir.path() / "cut.png"));
  EXPECT_FALSE(complete_png_size(dir.path() / "text.png"));
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.png").c_str(), 0600), 0);
  EXPECT_FALSE(complete_png_size(dir.path() / "pipe.png"));  // returns, never blocks
}

TEST_F(Adopt, TemporariesComeBackUnderTheirNamesAndUnlistedShotsAreListed) {
  const std::string dead = std::to_string(dead_pid());
  const std::string whole = png(4, 2);
  // Killed before the link into place: the only copy.
  write_text(shots_ / (".Glimmet-2026-01-01-10-00-00.png.tmp-" + dead + "-0"), whole);
  // Killed after the link: the same file twice.
  write_text(shots_ / "Glimmet-2026-01-01-10-00-01.png", whole);
  ASSERT_EQ(::link((shots_ / "Glimmet-2026-01-01-10-00-01.png").c_str(),
                   (shots_ / (".Glimmet-2026-01-01-10-00-01.png.tmp-" + dead + "-1")).c_str()),
            0);
  // Its name taken meanwhile by another shot: the next free name of the series.
  write_text(shots_ / "Glimmet-2026-01-01-10-00-02.png", png(9, 9));
  write_text(shots_ / (".Glimmet-2026-01-01-10-00-02.png.tmp-" + dead + "-2"), whole);
  write_text(shots_ / "Glimmet-2026-01-01-10-00-02-3.png", png(9, 9));
  write_text(shots_ / (".Glimmet-2026-01-01-10-00-02-3.png.tmp-" + dead + "-6"), whole);
  // Killed while writing: incomplete, removed.
  write_text(shots_ / (".Glimmet-2026-01-01-10-00-03.png.tmp-" + dead + "-3"), whole.substr(0, 40));
  // A writer that still runs (this process) is a save in progress: left alone.
  const std::string own =
      ".Glimmet-2026-01-01-10-00-04.png.tmp-" + std::to_string(::getpid()) + "-4";
  write_text(shots_ / own, whole.substr(0, 40));
  // Not shots of the history: another picture, a broken shot, a link to a shot.
  write_text(shots_ / "holiday.png", whole);
  write_text(shots_ / "Glimmet-2026-01-01-10-00-05.png", "not a picture");
  stdfs::create_symlink(shots_ / "holiday.png", shots_ / "Glimmet-2026-01-01-10-00-06.png");
  // A history write cut short: removed.
  write_text(shots_ / ("..vexil-shots.json.tmp-" + dead + "-5"), "[");
  // Already listed: not listed twice.
  write_text(shots_ / "Glimmet-2026-01-01-09-00-00.png", whole);
  ScreenshotLibrary::read(shots_, 30, std::nullopt)
      .record(ShotEntry{shots_ / "Glimmet-2026-01-01-09-00-00.png", unix_now(), 4, 2,
                        ShotCaptureMode::Area, std::nullopt, false});

  EXPECT_EQ(ScreenshotPipeline::adopt_unlisted_shots(settings_), 6u);
  EXPECT_EQ(
      names_in(shots_),
      (std::vector<std::string>{
          own, ".vexil-shots.json", ".vexil-shots.json.lock", "Glimmet-2026-01-01-09-00-00.png",
          "Glimmet-2026-01-01-10-00-00.png", "Glimmet-2026-01-01-10-00-01.png",
          "Glimmet-2026-01-01-10-00-02-2.png", "Glimmet-2026-01-01-10-00-02-3.png",
          "Glimmet-2026-01-01-10-00-02-4.png", "Glimmet-2026-01-01-10-00-02.png",
          "Glimmet-2026-01-01-10-00-05.png", "Glimmet-2026-01-01-10-00-06.png", "holiday.png"}));
  EXPECT_EQ(listed_names(shots_),
            (std::set<std::string>{
                "Glimmet-2026-01-01-09-00-00.png", "Glimmet-2026-01-01-10-00-00.png",
                "Glimmet-2026-01-01-10-00-01.png", "Glimmet-2026-01-01-10-00-02-2.png",
                "Glimmet-2026-01-01-10-00-02-3.png", "Glimmet-2026-01-01-10-00-02-4.png",
                "Glimmet-2026-01-01-10-00-02.png"}));
  const auto entries = ScreenshotLibrary::read(shots_, 30, std::nullopt).entries();
  auto adopted = std::find_if(entries.begin(), entries.end(), [](const ShotEntry& e) {
    return e.path.filename() == "Glimmet-2026-01-01-10-00-02.png";
  });
  ASSERT_NE(adopted, entries.end());
  EXPECT_EQ(adopted->width, 9u);
  // A second start finds nothing more.
  EXPECT_EQ(ScreenshotPipeline::adopt_unlisted_shots(settings_), 0u);
}

TEST_F(Adopt, ShotsOlderThanTheRetentionStayOut) {
  write_text(shots_ / "Glimmet-2020-01-01-10-00-00.png", png(2, 2));
  struct timespec old[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (shots_ / "Glimmet-2020-01-01-10-00-00.png").c_str(), old, 0), 0);
  EXPECT_EQ(ScreenshotPipeline::adopt_unlisted_shots(settings_), 0u);
  EXPECT_TRUE(listed_names(shots_).empty());
}

// Processes saving shots as fast as they can are killed with SIGKILL; whatever they left, the
// next start lists every complete PNG and leaves no temporary file.
TEST_F(Adopt, KillNineDuringAFloodOfSavesLosesNoShot) {
  const auto px = pixels(64, 48);
  std::vector<pid_t> writers;
  for (int w = 0; w < 4; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < 200; ++i)
        (void)ScreenshotPipeline::save(px, 64, 48, ShotCaptureMode::Area, std::nullopt, settings_);
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  // Kill while they are in the middle of it: once some shots are on disk.
  for (int spins = 0; spins < 200000; ++spins) {
    size_t n = 0;
    for (const auto& e : stdfs::directory_iterator(shots_))
      n += is_shot_name(e.path().filename().native());
    if (n >= 20) break;
    ::usleep(200);
  }
  for (pid_t pid : writers) ::kill(pid, SIGKILL);
  for (pid_t pid : writers) ::waitpid(pid, nullptr, 0);

  (void)ScreenshotPipeline::adopt_unlisted_shots(settings_);
  std::set<std::string> complete;
  for (const auto& e : stdfs::directory_iterator(shots_)) {
    const std::string name = e.path().filename();
    EXPECT_FALSE(is_temporary(name)) << name;
    if (complete_png_size(e.path())) complete.insert(name);
  }
  EXPECT_GE(complete.size(), 20u);
  const std::set<std::string> listed = listed_names(shots_);
  for (const std::string& name : complete) EXPECT_TRUE(listed.count(name)) << name;
}

// A history that cannot be written fails no save: the picture stays on disk, and the next
// start lists it (a pipe or folder in the history's place set aside and kept, the history begun
// again). A history another program holds for long is waited for only a moment on the capture
// road: the save returns while the hold lasts, and the shot is listed once it ends.
TEST_F(Adopt, AShotTheHistoryCannotListIsKeptAndListedLater) {
  enum class Obstacle { Pipe, Folder, LockHeld };
  for (const Obstacle obstacle : {Obstacle::Pipe, Obstacle::Folder, Obstacle::LockHeld}) {
    SCOPED_TRACE(static_cast<int>(obstacle));
    for (const auto& e : stdfs::directory_iterator(shots_)) stdfs::remove_all(e.path());
    const stdfs::path history = shots_ / ScreenshotLibrary::kFileName;
    int lock_fd = -1;
    if (obstacle == Obstacle::Pipe) {
      ASSERT_EQ(::mkfifo(history.c_str(), 0600), 0);
    }
    if (obstacle == Obstacle::Folder) stdfs::create_directories(history / "inside");
    if (obstacle == Obstacle::LockHeld) {
      // Another open file description: its flock conflicts with ours as another program's.
      lock_fd = ::open((shots_ / ScreenshotLibrary::kLockFileName).c_str(), O_RDWR | O_CREAT, 0600);
      ASSERT_GE(lock_fd, 0);
      ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
    }
    auto saved = ScreenshotPipeline::save(pixels(8, 8), 8, 8, ShotCaptureMode::Area, std::nullopt,
                                          settings_);
    ASSERT_TRUE(saved.ok()) << saved.error().message();
    EXPECT_TRUE(complete_png_size(*saved)) << "the picture was not kept";
    if (obstacle == Obstacle::LockHeld) {
      EXPECT_TRUE(listed_names(shots_).empty());  // returned while the hold lasts
      ::close(lock_fd);
      vexil_core::testing::poll_until(
          [&] { return listed_names(shots_).count(saved->filename()) > 0; },
          std::chrono::seconds(20));
    } else {
      // The next start.
      EXPECT_EQ(ScreenshotPipeline::adopt_unlisted_shots(settings_), 1u);
      int kept = 0;
      for (const auto& name : names_in(shots_))
        kept += name.rfind(std::string(ScreenshotLibrary::kFileName) + ".refused-", 0) == 0;
      EXPECT_EQ(kept, 1) << "what stood in the history's place was not kept";
    }
    EXPECT_EQ(listed_names(shots_), (std::set<std::string>{saved->filename()}));
  }
}

TEST_F(Adopt, TheHistoryFileIsPrivateAndPicturesFollowTheUmask) {
  const mode_t old = ::umask(022);
  auto saved =
      ScreenshotPipeline::save(pixels(8, 8), 8, 8, ShotCaptureMode::Area, std::nullopt, settings_);
  ::umask(old);
  ASSERT_TRUE(saved.ok());
  struct stat st {};
  ASSERT_EQ(::stat((shots_ / ScreenshotLibrary::kFileName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(saved->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace vexil_app::screenshot
