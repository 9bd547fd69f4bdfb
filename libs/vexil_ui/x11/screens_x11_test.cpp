// The program at a scale of 2 (QT_SCALE_FACTOR=2 on the 1920 × 1080 test server: 960 × 540
// points): a linked area in points is saved at full pixels from the place it names, "Scale HiDPI
// to 1x" halves it, and a display that does not exist is refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/testing/image_decode.h"
#include "vexil_capture/provider.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/content_provider.h"
#include "vexil_core/process.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/testing/program_home.h"

namespace vexil_ui::x11 {
namespace scale_two_test {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

constexpr uint32_t kRed = 0xd02020, kGreen = 0x20c040, kBlue = 0x2040e0, kYellow = 0xf0e010;

// Sets an environment variable for the programs a test starts.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<uint8_t> root_pixels(int32_t x, int32_t y, uint32_t w, uint32_t h) {
  vexil_capture::x11::X11ContentProvider provider;
  vexil_capture::ContentDisplay whole;
  whole.pixel_width = 1920;
  whole.pixel_height = 1080;
  auto grabbed =
      provider.grab_display(whole, vexil_capture::PixelRect{uint32_t(x), uint32_t(y), w, h}, {});
  EXPECT_TRUE(grabbed.ok());
  return grabbed.ok() ? grabbed->pixels : std::vector<uint8_t>{};
}

// The only PNG of `folder` once one is there.
std::optional<vexil_app::testing::DecodedImage> saved_png(const stdfs::path& folder) {
  for (int i = 0; i < 400; ++i) {
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(folder, ec)) {
      if (e.path().extension() != ".png") continue;
      // Written whole before it gets its name.
      auto image = vexil_app::testing::decode_png(vexil_app::testing::read_file(e.path()));
      if (image) return image;
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

class ScaleTwo : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = vexil_capture::testing::X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    // Four colours over the whole screen, meeting at pixel (960, 540).
    const auto pattern = fx_->quadrants(0, 0, 1920, 1080, kRed, kGreen, kBlue, kYellow);
    fx_->set_override_redirect(pattern);
    fx_->map(pattern);
    fx_->sync();
  }

  // Starts the program with `screenshot` settings, asks `link` and answers the saved picture.
  std::optional<vexil_app::testing::DecodedImage> shot(const std::string& screenshot,
                                                       const std::string& link) {
    vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
    const stdfs::path shots = home.root() / "shots";
    home.write_settings(
        "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"save_dir\": \"" +
        shots.string() + "\", \"takeover_prompted\": true" + screenshot + "}}");
    pid_t pid = home.start({});
    KillOnExit stop{pid};
    EXPECT_TRUE(home.wait_for("---- app launched ----"));
    // A display that is not there is refused, and nothing is captured on another.
    auto missing =
        wait_exit(home.start({"glimmet://capture-fullscreen?display=5&action=save"}), 10s);
    EXPECT_TRUE(missing && WIFEXITED(*missing));
    EXPECT_TRUE(home.wait_for("url scheme: no display 5"));
    auto asked = wait_exit(home.start({link}), 10s);
    EXPECT_TRUE(asked && WIFEXITED(*asked) && WEXITSTATUS(*asked) == 0);
    // Told once the file is final (a 1x file is written again at its size before).
    EXPECT_TRUE(home.wait_for("shot toast: Saved"));
    auto image = saved_png(shots);
    size_t pngs = 0;
    for (const auto& e : stdfs::directory_iterator(shots)) pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 1u);
    return image;
  }

  std::unique_ptr<vexil_capture::testing::X11Fixture> fx_;
  ScopedEnv scale_{"QT_SCALE_FACTOR", "2"};
};

TEST_F(ScaleTwo, ALinkedAreaInPointsIsSavedAtFullPixelsAndHalvedAt1x) {
  // 200 × 150 points at (430, 220): 400 × 300 pixels at (860, 440), over the crossing.
  const std::string link = "glimmet://capture-area?x=430&y=220&width=200&height=150&action=save";
  auto full = shot("", link);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->width, 400u);
  EXPECT_EQ(full->height, 300u);
  EXPECT_EQ(full->bgra, root_pixels(860, 440, 400, 300));

  auto halved = shot(", \"retina_1x\": true", link);
  ASSERT_TRUE(halved);
  EXPECT_EQ(halved->width, 200u);
  EXPECT_EQ(halved->height, 150u);
  // Away from the crossing each quarter keeps its colour.
  auto at = [&](uint32_t x, uint32_t y) {
    uint32_t p;
    std::memcpy(&p, &halved->bgra[(size_t(y) * halved->width + x) * 4], 4);
    return p & 0xffffffu;
  };
  EXPECT_EQ(at(20, 20), kRed);
  EXPECT_EQ(at(180, 20), kGreen);
  EXPECT_EQ(at(20, 130), kBlue);
  EXPECT_EQ(at(180, 130), kYellow);
}

// Two monitors side by side (xrandr --setmonitor on the one screen, at a scale of 1): a display
// number names the same monitor on the full-screen and the area roads.
class TwoMonitorRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = vexil_capture::testing::X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    const auto pattern = fx_->quadrants(0, 0, 1920, 1080, kRed, kGreen, kBlue, kYellow);
    fx_->set_override_redirect(pattern);
    fx_->map(pattern);
    fx_->sync();
    ok_ = std::system(
              "xrandr --setmonitor VexilRoadsLeft 960/254x1080/286+0+0 screen "
              ">/dev/null 2>&1") == 0 &&
          std::system(
              "xrandr --setmonitor VexilRoadsRight 960/254x1080/286+960+0 none "
              ">/dev/null 2>&1") == 0;
  }
  void TearDown() override {
    (void)std::system("xrandr --delmonitor VexilRoadsRight >/dev/null 2>&1");
    (void)std::system("xrandr --delmonitor VexilRoadsLeft >/dev/null 2>&1");
  }
  // Waits until the log tells of `count` saved shots.
  static bool eventually_saved(const vexil_ui::testing::ProgramHome& home, size_t count) {
    for (int i = 0; i < 200; ++i) {
      if (home.count("shot toast: Saved") >= count) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  std::unique_ptr<vexil_capture::testing::X11Fixture> fx_;
  bool ok_ = false;
  std::set<std::string> seen_;
};

TEST_F(TwoMonitorRoads, ADisplayNumberNamesOneMonitorOnEveryRoad) {
  ASSERT_TRUE(ok_);
  vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
  const stdfs::path shots = home.root() / "shots";
  home.write_settings("{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"save_dir\": \"" +
                      shots.string() + "\", \"takeover_prompted\": true}}");
  pid_t pid = home.start({});
  KillOnExit stop{pid};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  struct Road {
    std::string link;
    int x, y;
    uint32_t w, h;
  };
  const std::vector<Road> roads = {
      {"glimmet://capture-fullscreen?display=1&action=save", 0, 0, 960, 1080},
      {"glimmet://capture-fullscreen?display=2&action=save", 960, 0, 960, 1080},
      {"glimmet://capture-area?x=900&y=500&width=40&height=60&display=1&action=save", 900, 500, 40,
       60},
      {"glimmet://capture-area?x=10&y=500&width=40&height=60&display=2&action=save", 970, 500, 40,
       60},
  };
  for (size_t i = 0; i < roads.size(); ++i) {
    const Road& road = roads[i];
    SCOPED_TRACE(road.link);
    auto asked = wait_exit(home.start({road.link}), 10s);
    ASSERT_TRUE(asked && WIFEXITED(*asked));
    ASSERT_TRUE(eventually_saved(home, i + 1));
    std::optional<vexil_app::testing::DecodedImage> image;
    for (const auto& e : stdfs::directory_iterator(shots)) {
      if (e.path().extension() != ".png" || seen_.count(e.path().string())) continue;
      seen_.insert(e.path().string());
      image = vexil_app::testing::decode_png(vexil_app::testing::read_file(e.path()));
    }
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, road.w);
    EXPECT_EQ(image->height, road.h);
    // The screen as it is, outside the program's own windows (its bar stays out of shots).
    std::vector<vexil_capture::OnScreenWindow> own;
    for (auto& w : vexil_capture::x11::X11ContentProvider().on_screen_windows())
      if (w.owner_pid == pid) own.push_back(w);
    const auto screen = root_pixels(road.x, road.y, road.w, road.h);
    size_t differing = 0;
    for (uint32_t y = 0; y < road.h; ++y)
      for (uint32_t x = 0; x < road.w; ++x) {
        const double sx = road.x + x, sy = road.y + y;
        bool ours = false;
        for (const auto& w : own)
          ours = ours || (sx >= w.x && sx < w.x + w.width && sy >= w.y && sy < w.y + w.height);
        const size_t at = (size_t(y) * road.w + x) * 4;
        if (!ours && std::memcmp(&image->bgra[at], &screen[at], 3) != 0) ++differing;
      }
    EXPECT_EQ(differing, 0u);
  }
}

// A recording of display N is a movie of the monitor the shots of display N take: 960 × 1080,
// red over blue on the left monitor (display 1), green over yellow on the right one (display 2).
TEST_F(TwoMonitorRoads, ARecordingOfADisplayNumberIsOfThatMonitor) {
  ASSERT_TRUE(ok_);
  struct Take {
    uint32_t display;
    uint32_t top, bottom;
  };
  for (const Take& take : {Take{1, kRed, kBlue}, Take{2, kGreen, kYellow}}) {
    SCOPED_TRACE(take.display);
    vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE, {"rec"});
    const stdfs::path rec = home.root() / "rec";
    home.write_settings("{\"advanced\": {\"verbose_log\": true, \"recordings_folder\": \"" +
                        rec.string() +
                        "\"}, \"recording\": {\"countdown_secs\": 0, \"sys_audio_mode\": "
                        "\"off\"}, \"screenshot\": {\"takeover_prompted\": true}}");
    pid_t pid = home.start({});
    KillOnExit stop{pid};
    ASSERT_TRUE(home.wait_for("---- app launched ----"));
    auto asked = wait_exit(
        home.start({"glimmet://record-fullscreen?display=" + std::to_string(take.display)}), 10s);
    ASSERT_TRUE(asked && WIFEXITED(*asked));
    ASSERT_TRUE(home.wait_for("begin_recording: live ready"));
    std::this_thread::sleep_for(1500ms);  // a few frames into the movie
    ::kill(pid, SIGTERM);
    const auto ended = wait_exit(pid, 20s);
    ASSERT_TRUE(ended && WIFEXITED(*ended));
    std::optional<stdfs::path> movie;
    for (const auto& e : stdfs::recursive_directory_iterator(rec))
      if (e.path().filename() == "screen.mov") movie = e.path();
    ASSERT_TRUE(movie);
    // The first frame shrunk to 1 × 2: the mean colour of the upper and of the lower half.
    const auto probe = vexil_core::process::system_runner().run(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                    "-of", "csv=p=0", movie->string()});
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe.value().stdout_text, "960,1080\n");
    const auto frame = vexil_core::process::system_runner().run(
        "ffmpeg", {"-v", "error", "-i", movie->string(), "-frames:v", "1", "-vf",
                   "scale=1:2:flags=area", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_TRUE(frame.ok());
    const std::string& rgb = frame.value().stdout_text;
    ASSERT_EQ(rgb.size(), 6u);
    // The movie's colours are near the screen's, not equal: its encoding moves them a little.
    auto near = [&](size_t at, uint32_t want) {
      for (int i = 0; i < 3; ++i) {
        const int got = uint8_t(rgb[at + i]), expected = int(want >> (16 - 8 * i) & 0xff);
        if (std::abs(got - expected) > 40) return false;
      }
      return true;
    };
    const auto shown = [&] {
      char text[32];
      std::snprintf(text, sizeof text, "%02x%02x%02x %02x%02x%02x", uint8_t(rgb[0]),
                    uint8_t(rgb[1]), uint8_t(rgb[2]), uint8_t(rgb[3]), uint8_t(rgb[4]),
                    uint8_t(rgb[5]));
      return std::string(text);
    };
    EXPECT_TRUE(near(0, take.top) && near(3, take.bottom)) << shown();
  }
}

// At scale 2 an area dragged in the picker from the left monitor into the right one is saved
// whole, at full pixels: 400 × 300 pixels of the screen as it was.
TEST_F(TwoMonitorRoads, AtScaleTwoAnAreaDraggedAcrossTheMonitorsIsSavedWhole) {
  ASSERT_TRUE(ok_);
  ScopedEnv scale{"QT_SCALE_FACTOR", "2"};
  vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
  const stdfs::path shots = home.root() / "shots";
  home.write_settings("{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"save_dir\": \"" +
                      shots.string() + "\", \"takeover_prompted\": true}}");
  pid_t pid = home.start({});
  KillOnExit stop{pid};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  const auto expected = root_pixels(800, 300, 400, 300);
  auto asked = wait_exit(home.start({"glimmet://capture-area"}), 10s);
  ASSERT_TRUE(asked && WIFEXITED(*asked));
  ASSERT_TRUE(home.wait_for("shot area picker: opened 2 overlay(s)"));
  std::this_thread::sleep_for(300ms);  // the panels on the screen
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  input.move_pointer(800, 300);
  input.sync();
  std::this_thread::sleep_for(50ms);
  input.button_down(1);
  input.sync();
  for (const int x : {900, 1000, 1100, 1200}) {
    std::this_thread::sleep_for(50ms);
    input.move_pointer(x, 300 + (x - 800) * 3 / 4);
    input.sync();
  }
  std::this_thread::sleep_for(50ms);
  input.button_up(1);
  input.sync();
  auto image = saved_png(shots);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 400u);
  EXPECT_EQ(image->height, 300u);
  EXPECT_TRUE(image->bgra == expected);
}

// The editor of a capture opens on the monitor the capture was taken on.
TEST_F(TwoMonitorRoads, TheEditorOpensOnItsCapturesMonitor) {
  ASSERT_TRUE(ok_);
  vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
  home.write_settings("{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"save_dir\": \"" +
                      (home.root() / "shots").string() + "\", \"takeover_prompted\": true}}");
  pid_t pid = home.start({});
  KillOnExit stop{pid};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  auto asked =
      wait_exit(home.start({"glimmet://capture-area?x=100&y=100&width=300&height=200&display=2&"
                            "action=annotate"}),
                10s);
  ASSERT_TRUE(asked && WIFEXITED(*asked));
  // The editor: the program's largest window.
  std::optional<vexil_capture::OnScreenWindow> editor;
  for (int i = 0; i < 200 && !editor; ++i) {
    for (auto& w : vexil_capture::x11::X11ContentProvider().on_screen_windows())
      if (w.owner_pid == pid && w.width >= 500 && w.height >= 400) editor = w;
    if (!editor) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(editor);
  EXPECT_GE(editor->x, 960);
  EXPECT_LE(editor->x + editor->width, 1920);
}

}  // namespace
}  // namespace scale_two_test
}  // namespace vexil_ui::x11
