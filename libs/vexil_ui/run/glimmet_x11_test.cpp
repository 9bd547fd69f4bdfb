// The program as a process: the single instance, the hand-off of URLs and quitting by signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_app/testing/image_decode.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/tray_host.h"
#include "vexil_ui/testing/x11_app.h"

namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

// A private home for the program with the verbose log on.
class Home : public vexil_ui::testing::ProgramHome {
 public:
  Home() : ProgramHome(VEXIL_GLIMMET_EXE) {}
};

void terminate_and_check(const Home& home, pid_t pid) {
  ::kill(pid, SIGTERM);
  auto status = wait_exit(pid, 10s);
  ASSERT_TRUE(status) << "still running after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(home.count("quit: system terminate"), 1u);
  EXPECT_EQ(home.count("quit: terminate stalled, exiting"), 0u);
}

TEST(GlimmetProcessTest, SecondStartHandsItsLinksOverAndEnds) {
  Home home;
  // A socket left by an instance that is gone must not block the start.
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, home.socket().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  vexil_ui::testing::TrayHost tray;
  ASSERT_TRUE(tray.ok());
  pid_t a = home.start({});
  KillOnExit stop_a{a};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  std::vector<uint32_t> icons;
  for (int i = 0; i < 100 && icons.empty(); ++i) icons = tray.pump(50);
  ASSERT_EQ(icons.size(), 1u) << "the tray icon docked";
  const auto settings_time = stdfs::last_write_time(home.settings());

  pid_t b = home.start({"glimmet://capture-area?x=1", "GLIMMET:x", "file:///srv/shots/a.png"});
  auto b_status = wait_exit(b, 10s);
  ASSERT_TRUE(b_status);
  EXPECT_TRUE(WIFEXITED(*b_status) && WEXITSTATUS(*b_status) == 0) << *b_status;
  EXPECT_EQ(vexil_core::fs::read_file(home.settings()).value_or(""), home.settings_text());
  EXPECT_EQ(stdfs::last_write_time(home.settings()), settings_time);
  EXPECT_FALSE(stdfs::exists(home.settings().string() + ".bak"));

  ASSERT_TRUE(home.wait_for("url scheme: open file:///srv/shots/a.png"));
  std::vector<std::string> opened;
  for (const auto& line : home.log_lines())
    if (line.text.starts_with("url scheme: open ")) opened.push_back(line.text);
  EXPECT_EQ(opened, (std::vector<std::string>{"url scheme: open glimmet://capture-area?x=1",
                                              "url scheme: open file:///srv/shots/a.png"}));
  EXPECT_EQ(home.count("---- app launched ----"), 1u) << "B never launched";
  EXPECT_EQ(tray.pump(100).size(), 1u) << "B showed no icon";

  terminate_and_check(home, a);
  tray.pump(100);
  EXPECT_FALSE(tray.exists(icons[0])) << "the tray icon is gone";
}

TEST(GlimmetProcessTest, TwoStartsAtOnceLeaveOneInstance) {
  Home home;
  pid_t first = home.start({});
  pid_t second = home.start({});
  KillOnExit stop_first{first}, stop_second{second};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  // One of them hands off and ends with 0; the other stays.
  std::optional<int> first_status, second_status;
  for (int i = 0; i < 250 && !first_status && !second_status; ++i) {
    first_status = wait_exit(first, 20ms);
    if (!first_status) second_status = wait_exit(second, 20ms);
  }
  ASSERT_TRUE(first_status || second_status) << "both still run";
  const int status = first_status ? *first_status : *second_status;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const pid_t survivor = first_status ? second : first;
  EXPECT_FALSE(wait_exit(survivor, 500ms)) << "the instance ended";
  EXPECT_EQ(home.count("---- app launched ----"), 1u);
  terminate_and_check(home, survivor);
}

// The self-timer link handed to the running agent: a PNG of the display within 5 s. Then 257
// links: the start reports the one past the limit on its standard error and ends with 1, the
// agent opens the others and logs the refused one with its reason.
TEST(GlimmetProcessTest, TimedShotAndTheHandOffLimitThroughTheRunningAgent) {
  Home home;
  const stdfs::path shots = home.root() / "shots";
  ASSERT_TRUE(
      vexil_core::fs::write_file_atomic(home.settings(),
                                        "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": "
                                        "{\"save_dir\": \"" +
                                            shots.string() +
                                            "\", "
                                            "\"takeover_prompted\": true}}")
          .ok());
  pid_t a = home.start({});
  KillOnExit stop_a{a};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));

  auto timed = wait_exit(home.start({"glimmet://self-timer?delay=1&action=save"}), 10s);
  ASSERT_TRUE(timed && WIFEXITED(*timed) && WEXITSTATUS(*timed) == 0);
  std::optional<stdfs::path> png;
  vexil_core::testing::poll_until(
      [&] {
        std::error_code ec;
        for (const auto& e : stdfs::directory_iterator(shots, ec))
          if (e.path().extension() == ".png") png = e.path();
        return png.has_value();
      },
      20s);
  ASSERT_TRUE(png) << "no PNG of the display";
  EXPECT_GT(stdfs::file_size(*png), 0u);

  std::vector<std::string> links;
  for (int i = 0; i < 257; ++i)
    links.push_back("glimmet://open-settings?tab=t" + std::to_string(i));
  const std::string err = (home.root() / "stderr.txt").string();
  auto past = wait_exit(home.start(links, true, err), 10s);
  ASSERT_TRUE(past);
  EXPECT_TRUE(WIFEXITED(*past) && WEXITSTATUS(*past) == 1) << *past;
  EXPECT_EQ(vexil_core::fs::read_file(err).value_or(""),
            "glimmet: link not opened (more than 256 links): glimmet://open-settings?tab=t256\n");
  EXPECT_TRUE(home.wait_for(
      "single-instance: link not opened (more than 256 links): glimmet://open-settings?tab=t256"));
  EXPECT_TRUE(home.wait_for("url scheme: open glimmet://open-settings?tab=t255"));
  EXPECT_EQ(home.count("url scheme: open glimmet://open-settings?tab=t256"), 0u);
  terminate_and_check(home, a);
}

// A default preset with a mesh gradient styles an area capture asked for by link: one PNG of
// the padded canvas, its corner from the gradient and its centre from the screen, entered in the
// history as baked.
TEST(GlimmetProcessTest, DefaultBackgroundStylesALinkedAreaCapture) {
  Home home;
  const stdfs::path shots = home.root() / "shots";
  ASSERT_TRUE(
      vexil_core::fs::write_file_atomic(home.settings(),
                                        "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": "
                                        "{\"save_dir\": \"" +
                                            shots.string() + "\", \"takeover_prompted\": true}}")
          .ok());
  vexil_app::shot_package::BackgroundStyle bg;
  bg.fill = vexil_app::shot_package::BackgroundFill::Gradient;
  bg.gradient_id = 3;
  bg.padding = 0.1f;
  bg.radius = 12;
  bg.shadow = 0.4f;
  const stdfs::path presets = home.root() / "cfg" / "Glimmet" / "shot-bg-presets";
  auto preset = vexil_app::shot_bg_preset::create_preset_in(presets, "Mesh", bg, std::nullopt,
                                                            std::nullopt, 0, {}, std::nullopt);
  ASSERT_TRUE(preset);
  ASSERT_TRUE(vexil_app::shot_bg_preset::set_default_preset_in(presets, preset->id));

  pid_t a = home.start({});
  KillOnExit stop_a{a};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  auto asked = wait_exit(
      home.start({"glimmet://capture-area?x=100&y=100&width=400&height=300&action=save"}), 10s);
  ASSERT_TRUE(asked && WIFEXITED(*asked) && WEXITSTATUS(*asked) == 0);
  // The capture writes its PNG first; the styled picture replaces it and marks the entry baked.
  bool baked = false;
  for (int i = 0; i < 400 && !baked; ++i) {
    for (const auto& entry : vexil_app::screenshot::ScreenshotLibrary::open(shots, 30).list())
      baked = baked || (entry.baked && entry.width == 500 && entry.height == 375);
    if (!baked) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(baked);
  std::vector<stdfs::path> pngs;
  for (const auto& e : stdfs::directory_iterator(shots))
    if (e.path().extension() == ".png") pngs.push_back(e.path());
  ASSERT_EQ(pngs.size(), 1u);
  const auto bytes = vexil_core::fs::read_file(pngs[0]);
  ASSERT_TRUE(bytes.ok());
  const auto image = vexil_app::testing::decode_png(
      std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 500u);
  EXPECT_EQ(image->height, 375u);
  const uint8_t* corner = image->bgra.data();
  EXPECT_GT(int{corner[0]} + corner[1] + corner[2], 120);  // the light teal gradient
  const std::string dir = std::getenv("VEXIL_LOOK_DIR") ? std::getenv("VEXIL_LOOK_DIR") : "";
  if (!dir.empty())
    stdfs::copy_file(pngs[0], stdfs::path(dir) / "styled-capture.png",
                     stdfs::copy_options::overwrite_existing);

  // Copied, the same styled picture reaches the clipboard.
  QApplication& qt = vexil_ui::testing::x11_qt_app();
  QGuiApplication::clipboard()->clear();
  auto copied = wait_exit(
      home.start({"glimmet://capture-area?x=100&y=100&width=400&height=300&action=copy"}), 10s);
  ASSERT_TRUE(copied && WIFEXITED(*copied) && WEXITSTATUS(*copied) == 0);
  std::optional<vexil_app::testing::DecodedImage> clip;
  for (int i = 0; i < 200 && !clip; ++i) {
    qt.processEvents();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime && mime->hasFormat("image/png")) {
      const QByteArray png = mime->data("image/png");
      clip = vexil_app::testing::decode_png(std::span(
          reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size())));
    }
    if (!clip) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->width, 500u);
  EXPECT_EQ(clip->height, 375u);
  EXPECT_EQ(clip->bgra, image->bgra);
  terminate_and_check(home, a);
}

// Without verbose logging the log file keeps the program's own failures, marked as warnings, and
// nothing else: a settings file of which a field does not read is one.
TEST(GlimmetProcessTest, FailuresReachTheLogFileWithoutVerboseLogging) {
  Home home;
  home.write_settings(R"({"advanced": {"verbose_log": false}, "general": {"theme": 42}})");
  pid_t pid = home.start({});
  KillOnExit stop{pid};
  std::vector<Home::LogLine> lines;
  const auto has_warning = [&] {
    lines = home.log_lines();
    return std::any_of(lines.begin(), lines.end(), [](const Home::LogLine& l) {
      return l.text.starts_with("warning: settings: ") && l.text.find("theme") != l.text.npos;
    });
  };
  ASSERT_TRUE(vexil_core::testing::poll_until(has_warning, 20s)) << lines.size() << " lines";
  for (const Home::LogLine& line : lines)
    EXPECT_TRUE(line.text.starts_with("warning: ")) << line.text;
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(wait_exit(pid, 10s));
}

TEST(GlimmetProcessTest, WithoutADisplayItSaysSoAndEnds) {
  Home home;
  const std::string err = (home.root() / "stderr.txt").string();
  auto status = wait_exit(home.start({}, /*with_display=*/false, err), 10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  auto text = vexil_core::fs::read_file(err);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "glimmet: no X11 display (is DISPLAY set?)\n");
}

}  // namespace
