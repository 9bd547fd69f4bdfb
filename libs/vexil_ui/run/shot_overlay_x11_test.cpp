// A shot's card and pin on the program as a process: a full-screen shot started by a glimmet: link
// shows its card in the bottom right corner; the card's pin control opens a pin above other
// windows; closing the card and restoring the latest shot brings a card back. Driven through
// XTest on the X server of scripts/test (with or without a window manager).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_core/fs.h"
#include "vexil_core/process.h"
#include "vexil_core/testing/poll.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/x11_windows.h"

namespace {
namespace shot_overlay_x11_test {

namespace stdfs = std::filesystem;
namespace x11 = vexil_capture::x11;
using namespace std::chrono_literals;
using vexil_core::testing::poll_until;

constexpr const char* kCardTitle = "Vexil Shot Overlay";
constexpr const char* kPinTitle = "Pinned Screenshot";

using vexil_ui::testing::KillOnExit;

// A private home: configuration (theme, shots folder, no auto-close, prompts already answered),
// state, data, runtime folders.
class Home : public vexil_ui::testing::ProgramHome {
 public:
  explicit Home(const std::string& theme) : ProgramHome(VEXIL_GLIMMET_EXE, {"shots"}) {
    write_settings("{\"general\": {\"theme\": \"" + theme +
                   "\", \"permissions_prompted\": true}, \"advanced\": {\"verbose_log\": true}, "
                   "\"screenshot\": {\"save_dir\": \"" +
                   shots().string() +
                   "\", \"overlay_enabled\": true, \"overlay_auto_close_secs\": 0, "
                   "\"takeover_prompted\": true, \"hotkey_takeover\": false}}");
  }
  std::filesystem::path shots() const { return root() / "shots"; }
};

bool exited(pid_t pid, std::chrono::milliseconds limit) {
  return vexil_ui::testing::wait_exit(pid, limit).has_value();
}

using Found = vexil_ui::testing::FoundWindow;
using vexil_ui::testing::find_titled;

// The root's child holding `w`.
xcb_window_t top_of(const x11::Connection& c, xcb_window_t w) {
  for (;;) {
    auto tree = x11::reply(xcb_query_tree_reply, c.raw(), xcb_query_tree(c.raw(), w));
    if (!tree || tree->parent == c.root() || tree->parent == XCB_WINDOW_NONE) return w;
    w = tree->parent;
  }
}

// The stacking position among the root's children, bottom first.
int stack_index(const x11::Connection& c, xcb_window_t top) {
  const auto kids = vexil_ui::testing::child_windows(c, c.root());
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i] == top) return static_cast<int>(i);
  return -1;
}

void click(vexil_capture::testing::XTestInput& input, int x, int y) {
  input.move_pointer(x, y);
  input.button(1);
  input.sync();
}

// With VEXIL_SHOT_OVERLAY_SHOTS set: a picture of the screen in that folder, once the fade-ins
// (a few hundred milliseconds) are over.
void screenshot(const std::string& name) {
  const char* dir = std::getenv("VEXIL_SHOT_OVERLAY_SHOTS");
  if (dir == nullptr) return;
  std::this_thread::sleep_for(500ms);
  (void)vexil_core::process::system_runner().run(
      "import", {"-window", "root", (stdfs::path(dir) / name).string()});
}

class ShotOverlayProcess : public ::testing::TestWithParam<const char*> {};

TEST_P(ShotOverlayProcess, CardPinAndRestoreOnTheRunningProgram) {
  auto conn = x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  const x11::Connection& c = *conn.value();
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  // The pointer starts far from the corner where the card shows.
  input.move_pointer(960, 300);
  input.sync();

  Home home(GetParam());
  const pid_t app = home.start({});
  KillOnExit kill_app{app};
  ASSERT_TRUE(poll_until([&] { return home.logged("---- app launched ----"); }, 20s));

  // A window the pin has to float above.
  vexil_capture::testing::FixtureWindow below(60, 60, 700, 500, "below the pin", 4242);
  ASSERT_TRUE(poll_until([&] { return vexil_ui::testing::viewable(c, below.id()); }, 5s));
  // A window manager may have placed it elsewhere: asked again, it moves where the pin opens.
  const uint32_t to[] = {60, 60};
  xcb_configure_window(below.connection(), below.id(), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                       to);
  xcb_flush(below.connection());
  auto below_origin = [&] {
    auto at = x11::reply(xcb_translate_coordinates_reply, c.raw(),
                         xcb_translate_coordinates(c.raw(), below.id(), c.root(), 0, 0));
    return at ? std::pair<int, int>{at->dst_x, at->dst_y} : std::pair<int, int>{-1, -1};
  };
  // (Its frame's corner goes there; the window itself is at most a title bar lower.)
  ASSERT_TRUE(poll_until(
      [&] {
        const auto [x, y] = below_origin();
        return x >= 60 && x <= 100 && y >= 60 && y <= 100;
      },
      5s));

  // The shot: a card in the bottom right corner.
  const pid_t link = home.start({"glimmet://capture-fullscreen"});
  ASSERT_TRUE(exited(link, 10s));
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kCardTitle).size() == 1; }, 20s));
  // Once a shot file exists the card's fade has had its picture.
  ASSERT_TRUE(poll_until([&] { return !stdfs::is_empty(home.shots()); }, 10s));
  Found card = find_titled(c, kCardTitle).front();
  // At first sight it stands 16 from the screen's edges, where the stack of cards keeps it.
  EXPECT_EQ(card.width, 232);
  EXPECT_EQ(card.x + card.width, 1920 - 16);
  EXPECT_EQ(card.y + card.height, 1080 - 16);
  EXPECT_GT(card.y, 1080 / 2);

  // Hovering shows the controls; the pin control sits 8 inside the thumbnail box's top left
  // corner (the box is 200 wide, 8 below the window's top).
  input.move_pointer(card.x + card.width / 2, card.y + card.height / 2);
  input.sync();
  screenshot(std::string("card-") + GetParam() + ".png");
  click(input, card.x + 16 + 8 + 13, card.y + 8 + 8 + 13);
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kPinTitle).size() == 1; }, 10s));
  const Found pin = find_titled(c, kPinTitle).front();
  EXPECT_EQ(pin.x, 120);
  EXPECT_EQ(pin.y, 120);
  EXPECT_GT(pin.width, 80);  // it covers part of the window below
  EXPECT_GT(pin.height, 80);
  EXPECT_GT(stack_index(c, pin.top), stack_index(c, top_of(c, below.id())));
  screenshot(std::string("pin-") + GetParam() + ".png");

  // The card's close control (top right of the box) takes it away; the pin stays.
  input.move_pointer(card.x + card.width / 2, card.y + card.height / 2);
  click(input, card.x + 16 + 200 - 8 - 13, card.y + 8 + 8 + 13);
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kCardTitle).empty(); }, 5s));
  EXPECT_EQ(find_titled(c, kPinTitle).size(), 1u);

  // Restoring the latest shot shows its card again, in the same corner.
  input.move_pointer(960, 300);
  input.sync();
  const pid_t restore = home.start({"glimmet://restore-recently-closed"});
  ASSERT_TRUE(exited(restore, 10s));
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kCardTitle).size() == 1; }, 20s));
  const Found again = find_titled(c, kCardTitle).front();
  EXPECT_EQ(again.x + again.width, card.x + card.width);
  EXPECT_EQ(again.y + again.height, card.y + card.height);
  screenshot(std::string("restored-") + GetParam() + ".png");

  ::kill(app, SIGTERM);
  EXPECT_TRUE(exited(app, 10s));
}

INSTANTIATE_TEST_SUITE_P(Themes, ShotOverlayProcess, ::testing::Values("light", "dark"));

}  // namespace shot_overlay_x11_test
}  // namespace
