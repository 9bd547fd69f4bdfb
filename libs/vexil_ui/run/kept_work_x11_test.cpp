// Editor work on the program as a process: two editors with a drawing each, then the program ends
// by the system's quit road (SIGTERM) or by kill -9; after the next start "restore recently
// closed" brings both back with their layers. And a drawing through the tray's Quit, the road an
// installed update takes to end the program before the new version starts. Driven through XTest
// on the X server of scripts/test (with or without a window manager).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_core/process.h"
#include "vexil_core/testing/poll.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/tray_host.h"
#include "vexil_ui/testing/x11_windows.h"

namespace {
namespace kept_work_x11_test {

namespace stdfs = std::filesystem;
namespace x11 = vexil_capture::x11;
using namespace std::chrono_literals;
using vexil_core::testing::poll_until;
using vexil_ui::testing::KillOnExit;

constexpr const char* kEditorTitle = "Annotate";

class Home : public vexil_ui::testing::ProgramHome {
 public:
  Home() : ProgramHome(VEXIL_GLIMMET_EXE, {"shots"}) {
    write_settings(
        "{\"general\": {\"permissions_prompted\": true}, \"advanced\": {\"verbose_log\": true}, "
        "\"screenshot\": {\"save_dir\": \"" +
        (root() / "shots").string() +
        "\", \"takeover_prompted\": true, \"hotkey_takeover\": false, "
        "\"auto_copy_on_annotate_close\": false}}");
  }
  stdfs::path kept() const { return root() / "data" / "Glimmet" / "unsaved"; }
  size_t open_copies() const {
    size_t n = 0;
    std::error_code ec;
    for (stdfs::directory_iterator it(kept(), ec), end; !ec && it != end; it.increment(ec))
      n += it->path().filename().string().starts_with("open-");
    return n;
  }
};

using Found = vexil_ui::testing::FoundWindow;
using vexil_ui::testing::find_titled;

// With VEXIL_SHOT_OVERLAY_SHOTS set: a picture of the screen in that folder.
void screenshot(const std::string& name) {
  const char* dir = std::getenv("VEXIL_SHOT_OVERLAY_SHOTS");
  if (dir == nullptr) return;
  std::this_thread::sleep_for(500ms);
  (void)vexil_core::process::system_runner().run(
      "import", {"-window", "root", (stdfs::path(dir) / name).string()});
}

// A rectangle dragged over the middle of the editor's picture with the rectangle tool.
void draw_rectangle(vexil_capture::testing::XTestInput& input, const Found& editor) {
  const int cx = editor.x + editor.width / 2 - 100, cy = editor.y + editor.height / 2;
  input.move_pointer(cx, cy);
  input.button(1);
  input.sync();
  std::this_thread::sleep_for(200ms);
  input.key_down('r');
  input.key_up('r');
  input.sync();
  std::this_thread::sleep_for(200ms);
  input.move_pointer(cx - 60, cy - 40);
  input.button_down(1);
  input.sync();
  for (int step = 1; step <= 6; ++step) {
    input.move_pointer(cx - 60 + step * 20, cy - 40 + step * 13);
    input.sync();
    std::this_thread::sleep_for(30ms);
  }
  input.button_up(1);
  input.sync();
}

// The restored editors' log lines ("shot annotate: restored <copy> with <n> layers").
std::vector<std::string> restored_lines(const Home& home) {
  std::vector<std::string> lines;
  for (const auto& line : home.log_lines())
    if (line.text.starts_with("shot annotate: restored ")) lines.push_back(line.text);
  return lines;
}

struct Ending {
  const char* name;
  int signal;
};

class KeptWorkProcess : public ::testing::TestWithParam<Ending> {};

TEST_P(KeptWorkProcess, TwoEditorsComeBackWithTheirLayersAfterTheNextStart) {
  auto conn = x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  const x11::Connection& c = *conn.value();
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());

  Home home;
  const stdfs::path picture = home.root() / "picture.png";
  QImage image(600, 400, QImage::Format_RGB32);
  image.fill(QColor(230, 230, 230));
  ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
  const std::string open_link = "glimmet://open-annotate?filepath=" + picture.string();

  pid_t app = home.start({open_link});
  KillOnExit kill_app{app};
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kEditorTitle).size() == 1; }, 20s));
  const Found first = find_titled(c, kEditorTitle).front();
  std::this_thread::sleep_for(500ms);
  draw_rectangle(input, first);
  // Each drawing is kept a moment after it was made.
  ASSERT_TRUE(poll_until([&] { return home.open_copies() == 1; }, 10s));

  // The second editor opens over the first: it is drawn in while it is the one on top.
  const pid_t second = home.start({open_link});
  ASSERT_TRUE(vexil_ui::testing::wait_exit(second, 10s).has_value());
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kEditorTitle).size() == 2; }, 20s));
  std::this_thread::sleep_for(500ms);
  for (const Found& editor : find_titled(c, kEditorTitle))
    if (editor.window != first.window) draw_rectangle(input, editor);
  ASSERT_TRUE(poll_until([&] { return home.open_copies() == 2; }, 10s));
  screenshot(std::string("kept-before-") + GetParam().name + ".png");

  ::kill(app, GetParam().signal);
  ASSERT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_app.pid = 0;
  EXPECT_EQ(home.open_copies(), 2u);

  app = home.start({"glimmet://restore-recently-closed"});
  KillOnExit kill_again{app};
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kEditorTitle).size() == 2; }, 20s));
  EXPECT_TRUE(poll_until([&] { return restored_lines(home).size() == 2; }, 10s));
  for (const std::string& line : restored_lines(home))
    EXPECT_TRUE(line.ends_with(" with 1 layers")) << line;
  screenshot(std::string("kept-restored-") + GetParam().name + ".png");
  ::kill(app, SIGTERM);
  EXPECT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_again.pid = 0;
}

// Quit through the tray's menu or its key is the road an installed update ends the program by
// ("Update Now" installs, then quits this way and the new version starts): the drawings are kept
// for the next start, the last one too when the program quits right after it was drawn (before
// any copy of it was made).
struct QuitRoad {
  const char* name;
  bool by_key;  // Ctrl+Q right after a second drawing, else the tray menu's Quit
};

class KeptWorkQuitRoad : public ::testing::TestWithParam<QuitRoad> {};

TEST_P(KeptWorkQuitRoad, TheDrawingsComeBackAfterTheNextStart) {
  auto conn = x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  const x11::Connection& c = *conn.value();
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  vexil_ui::testing::TrayHost tray;
  ASSERT_TRUE(tray.ok());

  Home home;
  const stdfs::path picture = home.root() / "picture.png";
  QImage image(600, 400, QImage::Format_RGB32);
  image.fill(QColor(230, 230, 230));
  ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));

  pid_t app = home.start({"glimmet://open-annotate?filepath=" + picture.string()});
  KillOnExit kill_app{app};
  std::vector<uint32_t> icons;
  ASSERT_TRUE(poll_until(
      [&] {
        icons = tray.pump(20);
        return icons.size() == 1 && find_titled(c, kEditorTitle).size() == 1;
      },
      20s));
  const Found editor = find_titled(c, kEditorTitle).front();
  std::this_thread::sleep_for(500ms);
  draw_rectangle(input, editor);
  ASSERT_TRUE(poll_until([&] { return home.open_copies() == 1; }, 10s));

  size_t layers = 1;
  if (GetParam().by_key) {
    Found lower = editor;
    lower.y += 160;
    draw_rectangle(input, lower);
    ++layers;
    input.chord({0xffe3u /* Control_L */, 'q'});
    input.sync();
  } else {
    // The menu, by a right press on the icon; Quit is its last item.
    auto at = x11::reply(xcb_translate_coordinates_reply, c.raw(),
                         xcb_translate_coordinates(c.raw(), icons[0], c.root(), 0, 0));
    auto geo = x11::reply(xcb_get_geometry_reply, c.raw(), xcb_get_geometry(c.raw(), icons[0]));
    ASSERT_TRUE(at && geo);
    input.move_pointer(at->dst_x + geo->width / 2, at->dst_y + geo->height / 2);
    input.sync();
    std::this_thread::sleep_for(200ms);
    input.button(3);
    input.sync();
    std::this_thread::sleep_for(800ms);
    screenshot("kept-tray-menu.png");
    for (uint32_t key : {0xff52u /* Up */, 0xff0du /* Return */}) {
      input.key_down(key);
      input.key_up(key);
      input.sync();
      std::this_thread::sleep_for(200ms);
    }
  }
  ASSERT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value()) << "Quit did not end it";
  kill_app.pid = 0;
  EXPECT_TRUE(home.logged("quit: begin"));
  EXPECT_EQ(home.open_copies(), 1u);

  app = home.start({"glimmet://restore-recently-closed"});
  KillOnExit kill_again{app};
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kEditorTitle).size() == 1; }, 20s));
  EXPECT_TRUE(poll_until([&] { return restored_lines(home).size() == 1; }, 10s));
  for (const std::string& line : restored_lines(home))
    EXPECT_TRUE(line.ends_with(" with " + std::to_string(layers) + " layers")) << line;
  screenshot(std::string("kept-restored-") + GetParam().name + ".png");
  ::kill(app, SIGTERM);
  EXPECT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_again.pid = 0;
}

INSTANTIATE_TEST_SUITE_P(Roads, KeptWorkQuitRoad,
                         ::testing::Values(QuitRoad{"tray_menu", false},
                                           QuitRoad{"quit_key", true}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Endings, KeptWorkProcess,
                         ::testing::Values(Ending{"quit", SIGTERM}, Ending{"crash", SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace kept_work_x11_test
}  // namespace
