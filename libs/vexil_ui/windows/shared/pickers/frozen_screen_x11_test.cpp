// The program as a user meets it on a plain X11 desktop (openbox, no compositing manager): URL
// commands handed to the running instance, keys and drags through XTest. Whatever is pressed,
// a picker ends and the screen comes back; a chooser never hides under a picker.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/x11_windows.h"

namespace {
namespace frozen_screen_x11_test {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
namespace vt = vexil_ui::testing;
using vexil_capture::testing::FixtureWindow;
using vexil_capture::testing::X11Fixture;
using vexil_capture::testing::XTestInput;

using vexil_core::testing::poll_until;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

// The name a window shows (_NET_WM_NAME, else WM_NAME).
std::string window_name(xcb_connection_t* c, xcb_window_t w) {
  for (xcb_atom_t prop : {intern(c, "_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string name;
    if (r != nullptr && xcb_get_property_value_length(r) > 0)
      name.assign(static_cast<const char*>(xcb_get_property_value(r)),
                  size_t(xcb_get_property_value_length(r)));
    std::free(r);
    if (!name.empty()) return name;
  }
  return {};
}

// Whether `w` is named `name`: by its title, or by its role for our own windows.
bool named(xcb_connection_t* c, xcb_window_t w, const std::string& name) {
  return vt::title_matches(window_name(c, w), name) || vt::window_role_of(c, w) == name;
}

// Whether a viewable window named `name` is anywhere in the tree under `w`.
bool viewable_named(xcb_connection_t* c, xcb_window_t w, const std::string& name) {
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  if (tree == nullptr) return false;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  bool found = false;
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    auto* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
    const bool viewable = attrs != nullptr && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);
    if (!viewable) continue;
    found = named(c, kids[i], name) || viewable_named(c, kids[i], name);
  }
  std::free(tree);
  return found;
}

// The windows a window property of the root lists (the manager's client lists, the active one).
std::vector<xcb_window_t> root_windows(xcb_connection_t* c, xcb_window_t root, const char* prop) {
  auto* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, intern(c, prop), XCB_ATOM_WINDOW, 0, 1024), nullptr);
  std::vector<xcb_window_t> windows;
  if (r != nullptr) {
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    windows.assign(ids, ids + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return windows;
}

// The viewable window named `name` under `w`, or none.
xcb_window_t find_named(xcb_connection_t* c, xcb_window_t w, const std::string& name) {
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  if (tree == nullptr) return XCB_WINDOW_NONE;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  xcb_window_t found = XCB_WINDOW_NONE;
  for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
    auto* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
    const bool viewable = attrs != nullptr && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);
    if (!viewable) continue;
    found = named(c, kids[i], name) ? kids[i] : find_named(c, kids[i], name);
  }
  std::free(tree);
  return found;
}

// How many rows of window `w` show text: rows partly near black (more than a few pixels of the
// widgets' borders, less than a border drawn across).
int text_rows(xcb_connection_t* c, xcb_window_t w) {
  auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  if (geometry == nullptr) return 0;
  const int width = geometry->width, height = geometry->height;
  std::free(geometry);
  auto* img = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(width), uint16_t(height), ~0u),
      nullptr);
  if (img == nullptr) return 0;
  const uint8_t* p = xcb_get_image_data(img);
  const bool whole = xcb_get_image_data_length(img) >= width * height * 4;
  int rows = 0;
  for (int y = 0; whole && y < height; ++y) {
    int dark = 0;
    for (int x = 0; x < width; ++x) {
      const uint8_t* q = p + (size_t(y) * size_t(width) + size_t(x)) * 4;
      dark += q[0] < 64 && q[1] < 64 && q[2] < 64;
    }
    rows += dark > 20 && dark < width * 6 / 10;
  }
  std::free(img);
  return rows;
}

// Presses the left button at (x, y) and moves it by (dx, dy) in ten steps, still pressed.
void press_and_drag(XTestInput& input, int x, int y, int dx, int dy) {
  input.move_pointer(x, y);
  input.button_down(1);
  for (int i = 1; i <= 10; ++i) {
    input.move_pointer(x + dx * i / 10, y + dy * i / 10);
    input.sync();
    std::this_thread::sleep_for(20ms);
  }
}

const std::string kAreaPanel = "Vexil Overlay 0";
const std::string kChooser = "Choose Image";

// A window manager (openbox) and the program in a private home, with the screenshot folder there.
class FrozenScreenX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server";
    // The window manager already running on the server, else an openbox of the test's own.
    if (!fx_->window_manager_running()) {
      wm_ = vt::spawn_program({"openbox", "--sm-disable"});
      if (wm_ <= 0) VEXIL_SERVER_MISSING() << "no openbox (package openbox)";
      ASSERT_TRUE(poll_until([&] { return fx_->window_manager_running(); }));
    }
    program_.write_settings(
        "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {"
        "\"save_dir\": \"" +
        (root() / "shots").string() + "\", \"takeover_prompted\": true}}");
    app_ = program_.start({});
    ASSERT_GT(app_, 0);
    ASSERT_TRUE(program_.wait_for("---- app launched ----", 10s));
  }
  void TearDown() override {
    if (const char* dir = std::getenv("VEXIL_FROZEN_SHOTS"); dir && fx_) {
      const pid_t p = vt::spawn_program(
          {"import", "-window", "root",
           std::string(dir) + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_end.png"});
      if (p > 0) ::waitpid(p, nullptr, 0);
    }
    vt::end_process(app_);
    vt::end_process(wm_);  // the test's own openbox only
  }

  // The area picker for text, then, once it holds the keys, the image chooser asked for. A
  // chooser shown at once would be under the picker: a moment is left for it to (wrongly) appear.
  void ask_for_chooser_under_text_picker() {
    hand_off("glimmet://capture-text");
    ASSERT_TRUE(poll_until([&] { return showing(kAreaPanel); }));
    ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); })) << "the picker took its keys";
    hand_off("glimmet://open-annotate");
    ASSERT_TRUE(poll_until([&] { return logged("url scheme: OpenAnnotate"); }));
    std::this_thread::sleep_for(300ms);
  }
  // Whether a picker has taken plain Escape on the root: it is up and follows the keyboard.
  bool picker_holds_escape() {
    if (!probe_) probe_.emplace();
    return probe_->ok() && probe_->key_grabbed_elsewhere(0, XK_Escape);
  }

  stdfs::path root() const { return program_.root(); }
  // Hands one URL to the running instance through a second start.
  void hand_off(const std::string& url) const {
    pid_t second = program_.start({url});
    ASSERT_GT(second, 0);
    vt::wait_exit(second, 10s);
  }
  bool logged(const std::string& prefix) const {
    for (const auto& line : program_.log_lines())
      if (line.text.starts_with(prefix)) return true;
    return false;
  }
  size_t shots() const {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(root() / "shots", ec))
      n += e.path().extension() == ".png";
    return n;
  }
  bool showing(const std::string& name) const {
    return viewable_named(fx_->conn().raw(), fx_->conn().root(), name);
  }
  // Where the manager stacks the client window named `name` (higher is nearer the user), -1 when
  // it has none.
  int stacked(const std::string& name) const {
    xcb_connection_t* c = fx_->conn().raw();
    const auto order = root_windows(c, fx_->conn().root(), "_NET_CLIENT_LIST_STACKING");
    for (int i = int(order.size()) - 1; i >= 0; --i)
      if (named(c, order[size_t(i)], name)) return i;
    return -1;
  }
  std::string active() const {
    xcb_connection_t* c = fx_->conn().raw();
    const auto active = root_windows(c, fx_->conn().root(), "_NET_ACTIVE_WINDOW");
    return active.empty() || active[0] == XCB_WINDOW_NONE ? std::string()
                                                          : window_name(c, active[0]);
  }
  void shot(const std::string& what) const {
    if (const char* dir = std::getenv("VEXIL_FROZEN_SHOTS")) {
      pid_t p =
          vt::spawn_program({"import", "-window", "root", std::string(dir) + "/" + what + ".png"});
      if (p > 0) ::waitpid(p, nullptr, 0);
    }
  }

  vt::ProgramHome program_{VEXIL_GLIMMET_EXE, {"shots"}};
  std::unique_ptr<X11Fixture> fx_;
  std::optional<XTestInput> probe_;
  pid_t wm_ = -1;
  pid_t app_ = -1;
};

TEST_F(FrozenScreenX11, ChooserAskedForUnderAPickerWaitsAndEscapeFromElsewhereEndsThePicker) {
  FixtureWindow other(1300, 600, 400, 300, "Other", 4242);
  XTestInput input;
  ASSERT_TRUE(input.ok());
  ASSERT_NO_FATAL_FAILURE(ask_for_chooser_under_text_picker());
  EXPECT_FALSE(showing(kChooser)) << "no chooser under the picker";
  other.focus();
  shot("under_picker");
  input.key_down(XK_Escape);
  input.key_up(XK_Escape);
  input.sync();
  EXPECT_TRUE(poll_until([&] { return !showing(kAreaPanel); })) << "Escape ended the picker";
  EXPECT_TRUE(poll_until([&] { return showing(kChooser); })) << "the chooser came up after";
  shot("chooser_after_picker");
  const size_t before = shots();
  hand_off("glimmet://capture-fullscreen");
  EXPECT_TRUE(poll_until([&] { return shots() > before; }, 10s)) << "a full-screen shot saved";
}

// The picker's own result opens a window that raises itself and takes the focus (here the text
// window of a recognition, which also stays above ordinary windows): the chooser that waited
// comes back in front of it, focused.
TEST_F(FrozenScreenX11, AChooserThatWaitedComesBackInFrontOfTheWindowThePickerOpened) {
  const std::string kTextWindow = "Recognized Text";
  // Large enough to be read (the server's scalable Type 1 fonts, package fonts-urw-base35).
  pid_t text =
      vt::spawn_program({"xmessage", "-fn", "-*-helvetica-bold-r-normal--36-*-*-*-p-*-iso8859-1",
                         "-geometry", "+300+300", "Hello World"});
  ASSERT_GT(text, 0) << "xmessage (package x11-utils)";
  ASSERT_TRUE(poll_until([&] { return showing("xmessage"); }));
  // Painted before the picker's still: its text is on the screen.
  ASSERT_TRUE(poll_until([&] {
    xcb_connection_t* c = fx_->conn().raw();
    const xcb_window_t shown = find_named(c, fx_->conn().root(), "xmessage");
    return shown != XCB_WINDOW_NONE && text_rows(c, shown) >= 10;
  })) << "the text drawn";
  XTestInput input;
  ASSERT_TRUE(input.ok());
  ASSERT_NO_FATAL_FAILURE(ask_for_chooser_under_text_picker());
  // Around the text alone: a selection mostly of dark desktop reads as no text.
  press_and_drag(input, 305, 325, 220, 50);
  input.button_up(1);
  input.sync();
  EXPECT_TRUE(poll_until([&] { return showing(kTextWindow); }, 15s)) << "the text was read";
  EXPECT_TRUE(poll_until([&] { return showing(kChooser); })) << "the chooser came up after";
  EXPECT_TRUE(poll_until([&] { return stacked(kChooser) > stacked(kTextWindow); }, 10s))
      << "the chooser is in front of the text window";
  EXPECT_TRUE(poll_until([&] { return active() == kChooser; }, 10s)) << "the chooser has the focus";
  shot("chooser_in_front_of_result");
  vt::end_process(text);
}

TEST_F(FrozenScreenX11, AHotkeyPickerOverAnOpenChooserTakesTheDragAndGivesTheChooserBack) {
  XTestInput input;
  ASSERT_TRUE(input.ok());
  hand_off("glimmet://open-annotate");
  ASSERT_TRUE(poll_until([&] { return showing(kChooser); }));
  ASSERT_TRUE(poll_until([&] { return active() == kChooser; })) << "the chooser focused";
  input.chord({XK_Super_L, XK_Shift_L, XK_4});
  input.sync();
  ASSERT_TRUE(poll_until([&] { return showing(kAreaPanel); })) << "the hotkey opened the picker";
  EXPECT_FALSE(showing(kChooser)) << "the chooser left the screen for the picker";
  ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); })) << "the picker took its keys";
  const size_t before = shots();
  press_and_drag(input, 200, 200, 300, 200);
  shot("dragging_over_chooser");
  input.button_up(1);
  input.sync();
  EXPECT_TRUE(poll_until([&] { return shots() > before; }, 10s)) << "the drag took its area";
  EXPECT_TRUE(poll_until([&] { return !showing(kAreaPanel); }));
  EXPECT_TRUE(poll_until([&] { return showing(kChooser); })) << "the chooser is back";
}

// The Escape that closes a picker is the picker's alone: the focused program never sees it,
// and sees the next one once the picker is gone.
TEST_F(FrozenScreenX11, EscapeWithFocusOnAnotherClientClosesEitherPickerAndOnlyThePicker) {
  FixtureWindow other(1300, 600, 400, 300, "Other", 4242);
  XTestInput input;
  ASSERT_TRUE(input.ok());
  auto escapes_seen = [&] {
    other.drain();
    const auto& keys = other.key_presses();
    return std::count(keys.begin(), keys.end(), input.keycode(XK_Escape));
  };
  for (const auto& [url, panel] :
       {std::pair<std::string, std::string>{"glimmet://capture-area", kAreaPanel},
        {"glimmet://capture-window", "Vexil Overlay"}}) {
    const auto base = escapes_seen();
    hand_off(url);
    ASSERT_TRUE(poll_until([&] { return showing(panel); })) << url;
    ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); })) << url << ": its keys taken";
    other.focus();
    shot("picker_open_" + panel.substr(panel.size() - 1));
    input.key_down(XK_Escape);
    input.key_up(XK_Escape);
    input.sync();
    EXPECT_TRUE(poll_until([&] { return !showing(panel); })) << url;
    shot("after_escape_" + panel.substr(panel.size() - 1));
    EXPECT_EQ(escapes_seen(), base) << url << ": the other program saw the picker's Escape";
    other.focus();
    input.key_down(XK_Escape);
    input.key_up(XK_Escape);
    input.sync();
    EXPECT_TRUE(poll_until([&] { return escapes_seen() == base + 1; }))
        << url << ": keys came back";
  }
}

}  // namespace frozen_screen_x11_test
}  // namespace
