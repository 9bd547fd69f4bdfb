// The screenshot roads as a user meets them on a plain X11 desktop (openbox, no compositing
// manager, a tray): whatever a capture hides comes back, pins stay above, and a still holds what
// the screen showed minus the program's own windows, with the pointer drawn when asked.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/testing/image_decode.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/content_provider.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_core/testing/testdata.h"
#include "vexil_ui/testing/desktop_probe.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/tray_host.h"
#include "vexil_ui/testing/x11_windows.h"

namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
namespace vt = vexil_ui::testing;
using vexil_app::testing::DecodedImage;
using vexil_capture::testing::X11Fixture;
using vexil_capture::testing::XTestInput;

// The desktop's colour, and the one it had when the pin was taken.
constexpr uint32_t kDesk = 0x2a6f4e;
constexpr uint32_t kPinned = 0xc03a7a;

using vexil_core::testing::poll_until;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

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

bool viewable(xcb_connection_t* c, xcb_window_t w) {
  auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
  const bool v = attrs != nullptr && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attrs);
  return v;
}

// The first viewable window named `name` in the tree under `w`.
std::optional<xcb_window_t> viewable_named(xcb_connection_t* c, xcb_window_t w,
                                           const std::string& name) {
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  if (tree == nullptr) return std::nullopt;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  std::optional<xcb_window_t> found;
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    if (!viewable(c, kids[i])) continue;
    if (named(c, kids[i], name))
      found = kids[i];
    else
      found = viewable_named(c, kids[i], name);
  }
  std::free(tree);
  return found;
}

std::vector<xcb_atom_t> atoms_of(xcb_connection_t* c, xcb_window_t w, const char* prop) {
  auto* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, intern(c, prop), XCB_ATOM_ATOM, 0, 64), nullptr);
  std::vector<xcb_atom_t> atoms;
  if (r != nullptr) {
    const auto* ids = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    atoms.assign(ids, ids + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return atoms;
}

uint32_t rgb_at(const DecodedImage& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.bgra[(size_t{y} * img.width + x) * 4];
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// How many pixels of `img` differ from `rgb`.
size_t pixels_not(const DecodedImage& img, uint32_t rgb) {
  size_t n = 0;
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.width; ++x) n += rgb_at(img, x, y) != rgb;
  return n;
}

const std::string kPin = "Pinned Screenshot";

// A tray, openbox, a plain desktop of one colour and the program in a private home.
// The window the manager holds active (_NET_ACTIVE_WINDOW), or none.
xcb_window_t active_window(xcb_connection_t* c, xcb_window_t root) {
  auto* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, intern(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
      nullptr);
  xcb_window_t w = XCB_WINDOW_NONE;
  if (r != nullptr && xcb_get_property_value_length(r) >= 4)
    w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
  std::free(r);
  return w;
}

// Whether the keyboard's focus is on `w` or a window inside it.
bool holds_focus(xcb_connection_t* c, xcb_window_t w) {
  auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  xcb_window_t at = focus != nullptr ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
  std::free(focus);
  for (int depth = 0; at != XCB_WINDOW_NONE && depth < 8; ++depth) {
    if (at == w) return true;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr);
    at = tree != nullptr && tree->parent != tree->root ? tree->parent
                                                       : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
  }
  return false;
}

class ShotRoadsX11 : public ::testing::Test {
 protected:
  void SetUp() override { start("\"include_cursor\": false"); }
  void start(const std::string& screenshot_settings, size_t launches = 1) {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server";
    tray_ = std::make_unique<vt::TrayHost>();
    ASSERT_TRUE(tray_->ok());
    // The window manager already running on the server, else an openbox of the test's own.
    if (!fx_->window_manager_running()) {
      wm_ = vt::spawn_program({"openbox", "--sm-disable"});
      if (wm_ <= 0) VEXIL_SERVER_MISSING() << "no openbox (package openbox)";
      ASSERT_TRUE(poll_until([&] { return fx_->window_manager_running(); }));
    }
    paint_desk(kDesk);
    program_.write_settings(
        "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"save_dir\": \"" +
        (root() / "shots").string() + "\", \"takeover_prompted\": " +
        (takeover_prompted_ ? "true" : "false") + ", " + screenshot_settings + "}}");
    app_ = program_.start({});
    ASSERT_GT(app_, 0);
    ASSERT_TRUE(program_.wait_for("---- app launched ----", 10s, launches));
    for (int i = 0; i < 100 && icons_.empty(); ++i) icons_ = tray_->pump(50);
    ASSERT_EQ(icons_.size(), 1u) << "the tray icon docked";
  }
  void restart(const std::string& screenshot_settings) {
    TearDown();
    tray_.reset();
    fx_.reset();
    icons_.clear();
    start(screenshot_settings, 2);
  }
  void TearDown() override {
    // What the program did, for a failure's reader.
    if (HasFailure())
      for (const auto& line : program_.log_lines())
        std::fprintf(stderr, "  log: %s\n", line.text.c_str());
    shot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_end");
    vt::end_process(app_);
    vt::end_process(wm_);  // the test's own openbox only
    // The server's own desktop again for the tests that follow on it.
    if (fx_) restore_desk();
  }

  xcb_connection_t* c() const { return fx_->conn().raw(); }
  stdfs::path root() const { return program_.root(); }
  void paint_desk(uint32_t rgb) const {
    const uint32_t values[] = {rgb};
    xcb_change_window_attributes(c(), fx_->conn().root(), XCB_CW_BACK_PIXEL, values);
    xcb_clear_area(c(), 0, fx_->conn().root(), 0, 0, 0, 0);
    fx_->sync();
  }
  // The colour (0xRRGGBB) the screen shows at (x, y).
  uint32_t screen_rgb(int x, int y) const {
    auto* img =
        xcb_get_image_reply(c(),
                            xcb_get_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, fx_->conn().root(),
                                          int16_t(x), int16_t(y), 1, 1, ~0u),
                            nullptr);
    uint32_t rgb = 0xffffffffu;
    if (img != nullptr && xcb_get_image_data_length(img) >= 4) {
      const uint8_t* p = xcb_get_image_data(img);
      rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    std::free(img);
    return rgb;
  }
  void restore_desk() const {
    const uint32_t none[] = {XCB_BACK_PIXMAP_NONE};
    xcb_change_window_attributes(c(), fx_->conn().root(), XCB_CW_BACK_PIXMAP, none);
    xcb_clear_area(c(), 0, fx_->conn().root(), 0, 0, 0, 0);
    fx_->sync();
  }
  void hand_off(const std::string& url) const {
    pid_t second = program_.start({url});
    ASSERT_GT(second, 0);
    vt::wait_exit(second, 10s);
  }
  bool logged_prefix(const std::string& prefix) const {
    for (const auto& line : program_.log_lines())
      if (line.text.starts_with(prefix)) return true;
    return false;
  }
  std::optional<xcb_window_t> showing(const std::string& name) const {
    return viewable_named(c(), fx_->conn().root(), name);
  }
  // The tray icon is docked, exists and is on the screen.
  bool tray_icon_shown() {
    tray_->pump(50);
    return icons_.size() == 1 && tray_->exists(icons_[0]) && viewable(c(), icons_[0]);
  }
  std::vector<stdfs::path> shots() const {
    std::vector<stdfs::path> files;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(root() / "shots", ec))
      if (e.path().extension() == ".png") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  // The newest shot once it decodes.
  std::optional<DecodedImage> newest_shot(size_t before) const {
    std::optional<DecodedImage> img;
    poll_until(
        [&] {
          const auto files = shots();
          if (files.size() <= before) return false;
          // The last written: names of the same second differ by a suffix, which sorts first.
          const auto newest = std::max_element(
              files.begin(), files.end(), [](const stdfs::path& a, const stdfs::path& b) {
                std::error_code ec;
                return stdfs::last_write_time(a, ec) < stdfs::last_write_time(b, ec);
              });
          img = vexil_app::testing::decode_png(vexil_app::testing::read_file(*newest));
          return img.has_value();
        },
        15s);
    return img;
  }
  void shot(const std::string& what) const {
    if (const char* dir = std::getenv("VEXIL_ROADS_SHOTS")) {
      pid_t p =
          vt::spawn_program({"import", "-window", "root", std::string(dir) + "/" + what + ".png"});
      if (p > 0) ::waitpid(p, nullptr, 0);
    }
  }
  // Whether a picker holds plain Escape on the root: it is up and follows the keyboard.
  bool picker_holds_escape() const {
    XTestInput probe;
    return probe.ok() && probe.key_grabbed_elsewhere(0, XK_Escape);
  }
  // How many pixels of the screen under top-level window `w` are not the desktop's colour.
  size_t drawn_over_desk(xcb_window_t w) const {
    auto* geo = xcb_get_geometry_reply(c(), xcb_get_geometry(c(), w), nullptr);
    auto* at = xcb_translate_coordinates_reply(
        c(), xcb_translate_coordinates(c(), w, fx_->conn().root(), 0, 0), nullptr);
    auto* img =
        geo == nullptr || at == nullptr
            ? nullptr
            : xcb_get_image_reply(c(),
                                  xcb_get_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, fx_->conn().root(),
                                                at->dst_x, at->dst_y, geo->width, geo->height, ~0u),
                                  nullptr);
    size_t drawn = 0;
    if (img != nullptr) {
      const uint8_t* p = xcb_get_image_data(img);
      for (int i = 0; i + 3 < xcb_get_image_data_length(img); i += 4)
        drawn += (uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 1]) << 8 | p[i]) != kDesk;
    }
    std::free(img);
    std::free(at);
    std::free(geo);
    return drawn;
  }
  // The window manager's client windows, bottom to top.
  std::vector<xcb_window_t> stacking() const {
    const xcb_atom_t stacking = intern(c(), "_NET_CLIENT_LIST_STACKING");
    auto* r = xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, fx_->conn().root(), stacking, XCB_ATOM_WINDOW, 0, 4096),
        nullptr);
    std::vector<xcb_window_t> all;
    if (r != nullptr) {
      const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
      all.assign(ids, ids + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return all;
  }
  // ... those named `name`.
  std::vector<xcb_window_t> stacked_named(const std::string& name) const {
    std::vector<xcb_window_t> found;
    for (xcb_window_t w : stacking())
      if (named(c(), w, name)) found.push_back(w);
    return found;
  }
  // Where a window stands in the manager's stack (bottom 0), -1 when it is not there.
  int stack_place(xcb_window_t w) const {
    const xcb_atom_t stacking = intern(c(), "_NET_CLIENT_LIST_STACKING");
    auto* r = xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, fx_->conn().root(), stacking, XCB_ATOM_WINDOW, 0, 4096),
        nullptr);
    int at = -1;
    if (r != nullptr) {
      const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
      for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
        if (ids[i] == w) at = i;
    }
    std::free(r);
    return at;
  }
  // A window's place on the root and its size.
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Place> place_of(xcb_window_t w) const {
    auto* geo = xcb_get_geometry_reply(c(), xcb_get_geometry(c(), w), nullptr);
    auto* at = xcb_translate_coordinates_reply(
        c(), xcb_translate_coordinates(c(), w, fx_->conn().root(), 0, 0), nullptr);
    std::optional<Place> place;
    if (geo != nullptr && at != nullptr)
      place = Place{at->dst_x, at->dst_y, geo->width, geo->height};
    std::free(geo);
    std::free(at);
    return place;
  }
  // Of every `step`-th pixel of `img` in each direction within `p`: how many show the desktop's
  // colour, and how many were looked at.
  static std::pair<size_t, size_t> desk_in(const DecodedImage& img, const Place& p, int step) {
    size_t desk = 0, all = 0;
    for (int y = std::max(p.y, 0); y < std::min(p.y + p.height, int(img.height)); y += step)
      for (int x = std::max(p.x, 0); x < std::min(p.x + p.width, int(img.width)); x += step, ++all)
        desk += rgb_at(img, uint32_t(x), uint32_t(y)) == kDesk;
    return {desk, all};
  }
  void press(uint32_t keysym) const {
    XTestInput input;
    input.key_down(keysym);
    input.key_up(keysym);
    input.sync();
  }
  // The topmost window named `name` in the manager's stack, or none.
  xcb_window_t top_named(const std::string& name) const {
    const auto found = stacked_named(name);
    return found.empty() ? xcb_window_t(XCB_WINDOW_NONE) : found.back();
  }
  // How many links that open a window the program has handled.
  size_t window_links_handled() const {
    size_t n = 0;
    for (const auto& line : program_.log_lines())
      n += line.text.starts_with("url scheme: open glimmet://open-");
    return n;
  }
  // The user turns to another program's window: a click in it makes it the active one.
  void work_in(vexil_capture::testing::FixtureWindow& other, int click_x, int click_y) const {
    other.activate();
    XTestInput input;
    input.move_pointer(click_x, click_y);
    input.button(1);
    input.sync();
    ASSERT_TRUE(poll_until([&] { return active_window(c(), fx_->conn().root()) == other.id(); }));
  }
  // A pin of the desktop's area at (x, y), then the desktop painted another colour: the pin
  // shows a colour the desktop no longer has.
  xcb_window_t pin_at(int x, int y) {
    paint_desk(kPinned);
    EXPECT_TRUE(poll_until([&] { return screen_rgb(x + 150, y + 100) == kPinned; }));
    const size_t saved = shots().size();
    hand_off("glimmet://capture-area?x=" + std::to_string(x) + "&y=" + std::to_string(y) +
             "&width=300&height=200&action=pin");
    std::optional<xcb_window_t> pin;
    EXPECT_TRUE(poll_until([&] { return (pin = showing(kPin)).has_value(); }, 10s)) << "pinned";
    // The pinned shot is saved too: on disk before the shots that follow are counted.
    EXPECT_TRUE(poll_until([&] { return shots().size() > saved; }, 10s)) << "pin saved";
    paint_desk(kDesk);
    return pin.value_or(XCB_WINDOW_NONE);
  }

  // A drag of the left button from one point to another, as a hand moves.
  void drag(int x0, int y0, int x1, int y1) const {
    XTestInput input;
    ASSERT_TRUE(input.ok());
    input.move_pointer(x0, y0);
    input.button_down(1);
    for (int step = 1; step <= 10; ++step) {
      input.move_pointer(x0 + (x1 - x0) * step / 10, y0 + (y1 - y0) * step / 10);
      input.sync();
      std::this_thread::sleep_for(20ms);
    }
    input.button_up(1);
    input.sync();
  }

  // Whether the next start asks its first capture's question (a fresh user's) or not.
  bool takeover_prompted_ = true;
  vt::ProgramHome program_{VEXIL_GLIMMET_EXE, {"shots"}};
  std::unique_ptr<X11Fixture> fx_;
  std::unique_ptr<vt::TrayHost> tray_;
  std::vector<uint32_t> icons_;
  pid_t wm_ = -1;
  pid_t app_ = -1;
};

// A scrolling capture hides the program's windows while it runs; done or cancelled, the tray
// icon stays where it is.
TEST_F(ShotRoadsX11, TheTrayIconStaysAfterAScrollingCaptureDoneOrCancelled) {
  // Run over a window that never scrolls (over the bare desktop openbox would switch desktops on
  // the wheel): the run ends by itself.
  const xcb_window_t page = fx_->window(0, 0, 600, 500, 0xe8e8e8);
  // Mapped, placed by the manager and drawn.
  int px = 0, py = 0;
  ASSERT_TRUE(poll_until([&] {
    if (!viewable(c(), page)) return false;
    auto* at = xcb_translate_coordinates_reply(
        c(), xcb_translate_coordinates(c(), page, fx_->conn().root(), 0, 0), nullptr);
    if (at == nullptr) return false;
    px = at->dst_x, py = at->dst_y;
    std::free(at);
    return screen_rgb(px + 50, py + 50) == 0xe8e8e8 && screen_rgb(px + 450, py + 350) == 0xe8e8e8;
  }));
  hand_off("glimmet://scrolling-capture?x=" + std::to_string(px + 50) +
           "&y=" + std::to_string(py + 50) + "&width=400&height=300&start=yes&autoscroll=yes");
  ASSERT_TRUE(poll_until([&] { return logged_prefix("url scheme: ScrollingCapture"); }));
  ASSERT_TRUE(poll_until([&] { return showing("Vexil Shot Scroll").has_value(); }, 10s))
      << "the run started";
  EXPECT_TRUE(tray_icon_shown()) << "during a scrolling run";
  // The run stops by itself; its bar stays with the run's message until closed.
  EXPECT_TRUE(poll_until([&] { return program_.logged("shot scroll: nothing new"); }, 20s));
  shot("scrolling_done");
  press(XK_Escape);
  EXPECT_TRUE(poll_until([&] { return !showing("Vexil Shot Scroll").has_value(); }))
      << "the bar closed";
  EXPECT_TRUE(tray_icon_shown()) << "after a scrolling run";

  // The area picker of a scrolling capture, left with Escape.
  hand_off("glimmet://scrolling-capture");
  ASSERT_TRUE(poll_until([&] { return showing("Vexil Overlay 0").has_value(); }));
  ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); })) << "the picker took its keys";
  shot("scrolling_picker");
  press(XK_Escape);
  EXPECT_TRUE(poll_until([&] { return !showing("Vexil Overlay 0").has_value(); }));
  EXPECT_TRUE(tray_icon_shown()) << "after a cancelled scrolling capture";
}

TEST_F(ShotRoadsX11, APinStaysAboveAndOnEveryDesktopAfterAFullScreenShotByItsHotkey) {
  const xcb_window_t pin = pin_at(700, 400);
  ASSERT_NE(pin, XCB_WINDOW_NONE);
  const xcb_atom_t above = intern(c(), "_NET_WM_STATE_ABOVE");
  const xcb_atom_t desktop = intern(c(), "_NET_WM_DESKTOP");
  auto is_above = [&] {
    const auto state = atoms_of(c(), pin, "_NET_WM_STATE");
    return std::find(state.begin(), state.end(), above) != state.end();
  };
  // On every desktop (0xFFFFFFFF), as the window manager holds it.
  auto on_every_desktop = [&] {
    auto* r = xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, pin, desktop, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool every = r != nullptr && r->format == 32 && xcb_get_property_value_length(r) == 4 &&
                       *static_cast<const uint32_t*>(xcb_get_property_value(r)) == 0xFFFFFFFFu;
    std::free(r);
    return every;
  };
  ASSERT_TRUE(poll_until(is_above)) << "a pin is above other windows";
  ASSERT_TRUE(poll_until(on_every_desktop)) << "a pin is on every desktop";
  // The same hotkey again within 80 ms is the same request: the next shot's chord waits longer.
  std::chrono::steady_clock::time_point last_chord{};
  for (int i = 0; i < 2; ++i) {
    const size_t before = shots().size();
    std::this_thread::sleep_until(last_chord + 150ms);
    XTestInput input;
    ASSERT_TRUE(input.ok());
    input.chord({XK_Super_L, XK_Shift_L, XK_3});
    input.sync();
    last_chord = std::chrono::steady_clock::now();
    ASSERT_TRUE(newest_shot(before).has_value()) << "full-screen shot " << i;
    EXPECT_TRUE(poll_until([&] { return showing(kPin).has_value(); })) << "the pin came back";
    EXPECT_TRUE(poll_until(is_above)) << "still above after shot " << i;
    EXPECT_TRUE(poll_until(on_every_desktop)) << "still on every desktop after shot " << i;
  }
  shot("pin_after_fullscreen");
}

// Pins all open at the same place: a new one under an older one would be invisible. Twenty in a
// row, each the topmost pin once shown, and their order is the order they were opened in, before
// and after a full-screen shot (which takes every pin off the screen and back).
TEST_F(ShotRoadsX11, TheNewestPinIsOnTopAndThePinsKeepTheirOrderThroughAShot) {
  auto stacked_pins = [&] { return stacked_named(kPin); };
  std::vector<xcb_window_t> opened;
  for (int i = 0; i < 20; ++i) {
    hand_off("glimmet://capture-area?x=" + std::to_string(300 + 20 * i) +
             "&y=300&width=200&height=150&action=pin");
    std::vector<xcb_window_t> now;
    ASSERT_TRUE(poll_until([&] { return (now = stacked_pins()).size() == opened.size() + 1; }, 10s))
        << "pin " << i << " managed";
    const auto added = std::find_if(now.begin(), now.end(), [&](xcb_window_t w) {
      return std::find(opened.begin(), opened.end(), w) == opened.end();
    });
    ASSERT_NE(added, now.end());
    opened.push_back(*added);
    // Raised once painted: looked at until the pins are in their opening order.
    EXPECT_TRUE(poll_until([&] { return stacked_pins() == opened; }))
        << "pin " << i << " is not the topmost pin";
  }
  shot("twenty_pins");
  const size_t before = shots().size();
  hand_off("glimmet://capture-fullscreen");
  ASSERT_TRUE(newest_shot(before).has_value());
  ASSERT_TRUE(poll_until([&] { return showing(kPin).has_value(); })) << "the pins came back";
  EXPECT_TRUE(poll_until([&] { return stacked_pins() == opened; }))
      << "the pins' order changed with the shot";
  shot("twenty_pins_after_shot");
}

// A capture-area link without a region opens the picker; the area the user drags there ends as
// the link asked (a pin), and a plain link's, as the picker's own drag does, in the editor.
TEST_F(ShotRoadsX11, AnAreaLinksActionHoldsForTheAreaDraggedInItsPicker) {
  struct Case {
    const char* link;
    const std::string& shows;
    const std::string& never;
  };
  const std::string editor = "Annotate";
  for (const Case& c : {Case{"glimmet://capture-area?action=pin", kPin, editor},
                        Case{"glimmet://capture-area", editor, kPin}}) {
    SCOPED_TRACE(c.link);
    hand_off(c.link);
    ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); })) << "the picker took its keys";
    drag(400, 300, 700, 500);
    std::optional<xcb_window_t> opened;
    ASSERT_TRUE(poll_until([&] { return (opened = showing(c.shows)).has_value(); }, 10s))
        << c.shows;
    EXPECT_FALSE(showing(c.never).has_value()) << c.never;
    // Before its result is up the picker has given the keys back to the other programs: Escape
    // and the picker's letters are theirs again.
    EXPECT_FALSE(picker_holds_escape()) << "the picker's keys are still taken";
    shot(c.shows == kPin ? "area_link_pin" : "area_link_editor");
    // The window closes as the user closes it, for the next case.
    vt::DesktopProbe(fx_->conn(), app_).ask_to_close(*opened);
    ASSERT_TRUE(poll_until([&] { return !showing(c.shows).has_value(); }, 10s));
  }
}

// A fresh user's first capture asks whether to keep the screenshot keys. The question opens as
// the picker goes, a moment before that capture's editor: it stands over the editor all the same.
TEST_F(ShotRoadsX11, TheFirstCapturesQuestionStandsOverItsEditor) {
  takeover_prompted_ = false;
  restart("\"include_cursor\": false");
  const std::string question = "Keep your screenshot keys for Glimmet alone?";
  hand_off("glimmet://capture-area");
  ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); })) << "the picker took its keys";
  drag(400, 300, 700, 500);
  ASSERT_TRUE(poll_until([&] { return showing("Annotate").has_value(); }, 10s)) << "the editor";
  ASSERT_TRUE(poll_until([&] { return showing(question).has_value(); }, 10s)) << "the question";
  // Bottom to top as the window manager stacks them: the question last, and it stays there once
  // both have settled.
  const auto question_on_top = [&] {
    const auto editors = stacked_named("Annotate");
    const auto asked = stacked_named(question);
    const std::vector<xcb_window_t> all = stacking();
    const auto at = [&](xcb_window_t w) { return std::find(all.begin(), all.end(), w); };
    return !editors.empty() && !asked.empty() && at(asked.back()) > at(editors.back());
  };
  EXPECT_TRUE(poll_until(question_on_top)) << "the question is under the editor";
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(question_on_top()) << "the question went under the editor";
  shot("question_over_first_editor");
}

// A timed shot takes our windows off the screen and back: they come back in the order they had
// (the editor opened last stays above History), not in the order the program lists them, and
// the program's becoming active again lifts no dialog over the editor.
TEST_F(ShotRoadsX11, ATimedShotGivesOurWindowsBackInTheirOrder) {
  hand_off("glimmet://open-history");
  ASSERT_TRUE(poll_until([&] { return !stacked_named("Screenshot History").empty(); }, 10s));
  const stdfs::path picture = vexil_core::testing::testdata_dir() / "overlay_images/small.png";
  hand_off("glimmet://open-annotate?filepath=" + picture.string());
  ASSERT_TRUE(poll_until([&] { return !stacked_named("Annotate").empty(); }, 10s));
  const auto place = [&](xcb_window_t w) { return stack_place(w); };
  const xcb_window_t history = stacked_named("Screenshot History").front();
  const xcb_window_t editor = stacked_named("Annotate").front();
  ASSERT_TRUE(poll_until([&] { return place(editor) > place(history); })) << "opened last, on top";
  shot("editor_over_history");
  const size_t before = shots().size();
  hand_off("glimmet://self-timer?delay=1&action=save");
  ASSERT_TRUE(newest_shot(before).has_value());
  EXPECT_TRUE(poll_until([&] { return place(history) >= 0 && place(editor) > place(history); }))
      << "History came back above the editor";
  shot("editor_over_history_after_timed_shot");
}

// Without a compositing manager the grab must wait until what lay under the hidden windows is
// drawn again: twenty shots in a row, none holds a pixel of the pin or of History.
TEST_F(ShotRoadsX11, AreaShotsInARowHoldNoPixelOfAPinOrOfHistory) {
  ASSERT_NE(pin_at(700, 400), XCB_WINDOW_NONE);
  hand_off("glimmet://open-history");
  ASSERT_TRUE(poll_until([&] { return program_.logged("url scheme: OpenHistory"); }));
  std::optional<xcb_window_t> history;
  ASSERT_TRUE(poll_until(
      [&] { return (history = showing("Screenshot History")) && drawn_over_desk(*history) > 0; },
      10s))
      << "History drawn on the screen";
  shot("pin_and_history");
  // Clear of the tray's corner and of the toast's.
  const std::string area = "glimmet://capture-area?x=150&y=100&width=1400&height=800";
  for (int i = 0; i < 20; ++i) {
    const size_t before = shots().size();
    hand_off(area);
    const auto img = newest_shot(before);
    ASSERT_TRUE(img.has_value()) << "shot " << i;
    ASSERT_EQ(img->width, 1400u);
    EXPECT_EQ(pixels_not(*img, kDesk), 0u) << "shot " << i << " holds pixels of our windows";
    ASSERT_TRUE(poll_until([&] { return showing(kPin).has_value(); })) << "the pin came back";
  }
}

// A picture opened for annotation from a link while the area picker is up: the picker gives way
// (as Escape would) and the editor is on the screen, not held under the picker's panels.
TEST_F(ShotRoadsX11, AnEditorOpenedWhileThePickerIsUpShowsAboveIt) {
  hand_off("glimmet://capture-area");
  ASSERT_TRUE(poll_until([&] { return showing("Vexil Overlay 0").has_value(); }, 10s));
  const stdfs::path picture = vexil_core::testing::testdata_dir() / "overlay_images/small.png";
  hand_off("glimmet://open-annotate?filepath=" + picture.string());
  EXPECT_TRUE(poll_until([&] { return showing("Annotate").has_value(); }, 10s));
  shot("editor_over_picker");
  EXPECT_FALSE(showing("Vexil Overlay 0").has_value());
  EXPECT_TRUE(program_.logged("picker: closed for an editor"));
}

// Settings asked for by a link, and the editor of a full-screen shot taken, while the area picker
// is up: neither is mapped under the picker's panels; both come up as the picker goes, the one
// asked for last on top.
TEST_F(ShotRoadsX11, WindowsAskedForUnderThePickerComeUpAsItGoes) {
  hand_off("glimmet://capture-area");
  ASSERT_TRUE(poll_until([&] { return showing("Vexil Overlay 0").has_value(); }, 10s));
  ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); })) << "the picker takes the keys";
  hand_off("glimmet://open-settings");
  const size_t before = shots().size();
  hand_off("glimmet://capture-fullscreen?action=annotate");
  ASSERT_TRUE(poll_until([&] { return logged_prefix("url scheme: CaptureFullscreen"); }));
  ASSERT_TRUE(newest_shot(before).has_value());
  shot("asked_under_picker");
  EXPECT_FALSE(poll_until([&] { return showing("Glimmet Settings") || showing("Annotate"); }, 2s))
      << "mapped under the picker";
  ASSERT_TRUE(showing("Vexil Overlay 0").has_value());
  press(XK_Escape);
  ASSERT_TRUE(poll_until([&] { return !showing("Vexil Overlay 0").has_value(); }));
  ASSERT_TRUE(poll_until([&] { return showing("Glimmet Settings") && showing("Annotate"); }, 10s));
  const auto place = [&](const std::string& name) {
    const auto named = stacked_named(name);
    return named.empty() ? -1 : stack_place(named.back());
  };
  EXPECT_TRUE(poll_until([&] { return place("Annotate") > place("Glimmet Settings"); }))
      << "the editor, asked for last, on top";
  shot("asked_under_picker_after");
}

// Settings is a window like any other for a shot, whatever its title says: the window picker
// leaves it on the screen to be picked, and a full-screen shot holds it.
TEST_F(ShotRoadsX11, SettingsStaysOnTheScreenAndInTheShots) {
  hand_off("glimmet://open-settings");
  std::optional<xcb_window_t> settings;
  ASSERT_TRUE(
      poll_until([&] { return (settings = showing("Glimmet Settings")).has_value(); }, 10s));
  ASSERT_TRUE(poll_until([&] { return drawn_over_desk(*settings) > 10000; })) << "drawn";
  hand_off("glimmet://capture-window");
  ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); }, 10s)) << "the window picker is up";
  std::this_thread::sleep_for(500ms);
  shot("settings_under_window_picker");
  EXPECT_TRUE(showing("Glimmet Settings").has_value()) << "Settings left the screen";
  press(XK_Escape);
  ASSERT_TRUE(poll_until([&] { return !picker_holds_escape(); }));
  ASSERT_TRUE(poll_until([&] { return showing("Glimmet Settings").has_value(); }));

  const auto place = place_of(*settings);
  ASSERT_TRUE(place.has_value());
  const size_t before = shots().size();
  hand_off("glimmet://capture-fullscreen");
  const auto img = newest_shot(before);
  ASSERT_TRUE(img.has_value());
  const auto [desk, all] = desk_in(*img, *place, 4);
  EXPECT_LT(desk, all / 20) << "Settings at " << place->x << "," << place->y << " " << place->width
                            << "x" << place->height << " left out of the shot";
}

// "Capture Glimmet" is off by default: the capture bar stays out of a full-screen shot.
TEST_F(ShotRoadsX11, AFullScreenShotHoldsNoPixelOfTheCaptureBar) {
  hand_off("glimmet://capture");
  std::optional<xcb_window_t> bar;
  ASSERT_TRUE(poll_until([&] { return (bar = showing("Glimmet Capture Bar")).has_value(); }));
  // Drawn where it stays: the shot below could hold its pixels.
  ASSERT_TRUE(poll_until([&] { return drawn_over_desk(*bar) > 100; })) << "the bar drawn";
  shot("capture_bar");
  const auto place = place_of(*bar);
  ASSERT_TRUE(place.has_value());
  const size_t before = shots().size();
  hand_off("glimmet://capture-fullscreen");
  const auto img = newest_shot(before);
  ASSERT_TRUE(img.has_value());
  ASSERT_EQ(img->width, 1920u);
  const auto [desk, all] = desk_in(*img, *place, 1);
  EXPECT_EQ(all - desk, 0u) << "the bar at " << place->x << "," << place->y << " " << place->width
                            << "x" << place->height;
}

// With "Include cursor" the pointer's image is in the shot, its hot spot at the pointer; without
// it the desktop under the pointer is untouched.
TEST_F(ShotRoadsX11, ThePointerIsInTheShotAtThePointerWhenAsked) {
  for (const bool include : {false, true}) {
    SCOPED_TRACE(include ? "include cursor" : "no cursor");
    if (include) restart("\"include_cursor\": true");
    XTestInput input;
    ASSERT_TRUE(input.ok());
    input.move_pointer(900, 500);
    input.sync();
    vexil_capture::x11::X11ContentProvider provider;
    std::optional<vexil_capture::CursorImage> cursor;
    ASSERT_TRUE(poll_until([&] {
      cursor = provider.cursor_image();
      return cursor && cursor->at.x == 900 && cursor->at.y == 500;
    }));
    const size_t before = shots().size();
    hand_off("glimmet://capture-area?x=800&y=400&width=200&height=200");
    const auto img = newest_shot(before);
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->width, 200u);
    // Where the cursor is opaque the shot has its colour; elsewhere the desktop's.
    size_t opaque = 0, matching = 0;
    for (uint32_t y = 0; y < cursor->height; ++y)
      for (uint32_t x = 0; x < cursor->width; ++x) {
        const uint8_t* p = &cursor->pixels[(size_t{y} * cursor->width + x) * 4];
        if (p[3] != 255) continue;
        ++opaque;
        const uint32_t want = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        const uint32_t sx = 100 - uint32_t(cursor->hot_x) + x;
        const uint32_t sy = 100 - uint32_t(cursor->hot_y) + y;
        matching += rgb_at(*img, sx, sy) == (include ? want : kDesk);
      }
    ASSERT_GT(opaque, 10u) << "the pointer has an image";
    EXPECT_EQ(matching, opaque);
    if (!include) {
      EXPECT_EQ(pixels_not(*img, kDesk), 0u);
    }
  }
}

// Another program's window is the active one and the area picker is up when a window of ours is
// asked for. As the picker ends (by Escape, or by a drag whose shot opens the editor) the window
// comes up over the other program's window, the editor of the drag over it, and the one on top
// holds the focus, whatever the window manager's focus-stealing prevention makes of the moment.
// The windows that stood before (the capture bar above all, an editor over History) keep their
// order.
TEST_F(ShotRoadsX11, AWindowAskedForUnderThePickerComesUpOverTheActiveProgram) {
  struct Case {
    const char* what;
    const char* link;
    const char* window;
    bool drag;
  };
  const Case cases[] = {
      {"history, picker ended by Escape", "glimmet://open-history", "Screenshot History", false},
      {"settings, picker ended by a drag", "glimmet://open-settings", "Glimmet Settings", true},
      {"settings open already, picker ended by Escape", "glimmet://open-settings",
       "Glimmet Settings", false},
  };
  // Right of where our windows open, so a click reaches it.
  vexil_capture::testing::FixtureWindow other(1690, 300, 200, 200, "Another Program",
                                              int32_t(::getpid()));
  for (const Case& kase : cases) {
    SCOPED_TRACE(kase.what);
    // The user works in the other program.
    ASSERT_NO_FATAL_FAILURE(work_in(other, 1790, 400));
    const xcb_window_t editor_before = top_named("Annotate");
    const xcb_window_t history_before = top_named("Screenshot History");
    hand_off("glimmet://capture-area");
    ASSERT_TRUE(poll_until([&] { return showing("Vexil Overlay 0").has_value(); }, 10s));
    ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); })) << "the picker takes the keys";
    const size_t handled = window_links_handled();
    hand_off(kase.link);
    ASSERT_TRUE(poll_until([&] { return window_links_handled() > handled; }));
    if (kase.drag) {
      XTestInput input;
      input.move_pointer(200, 200);
      input.button_down(1);
      input.move_pointer(300, 260);
      input.move_pointer(420, 330);
      input.button_up(1);
      input.sync();
    } else {
      press(XK_Escape);
    }
    ASSERT_TRUE(poll_until([&] { return !showing("Vexil Overlay 0").has_value(); }));
    ASSERT_TRUE(poll_until([&] { return showing(kase.window).has_value(); }, 10s));
    xcb_window_t editor = XCB_WINDOW_NONE;
    if (kase.drag) {
      ASSERT_TRUE(poll_until(
          [&] { return (editor = top_named("Annotate")) != editor_before && showing("Annotate"); },
          10s))
          << "the drag's editor";
    }
    const xcb_window_t asked = top_named(kase.window);
    const xcb_window_t on_top = kase.drag ? editor : asked;
    EXPECT_TRUE(poll_until([&] {
      return stack_place(asked) > stack_place(other.id()) &&
             (!kase.drag || stack_place(editor) > stack_place(asked)) &&
             active_window(c(), fx_->conn().root()) == on_top && holds_focus(c(), on_top);
    })) << "asked for at "
        << stack_place(asked) << ", the other program at " << stack_place(other.id()) << ", active "
        << active_window(c(), fx_->conn().root()) << " (wanted " << on_top << ")";
    shot(std::string("asked_over_program_") + (kase.drag ? "drag" : "escape"));
    const xcb_window_t bar = top_named("Glimmet Capture Bar");
    ASSERT_NE(bar, xcb_window_t(XCB_WINDOW_NONE));
    EXPECT_GT(stack_place(bar), stack_place(on_top)) << "the capture bar stays above";
    if (editor_before != XCB_WINDOW_NONE && history_before != XCB_WINDOW_NONE) {
      EXPECT_GT(stack_place(editor_before), stack_place(history_before))
          << "the editor that stood over History";
    }
  }
}

// The recording source pickers lie over every window as the screenshot pickers do: a window asked
// for while one chooses its source waits for it. The picker keeps the keyboard (Escape still
// cancels it), then the window comes up over the other program's active window with the focus.
TEST_F(ShotRoadsX11, AWindowAskedForUnderARecordingPickerComesUpAfterIt) {
  struct Case {
    const char* link;
    const char* overlay;
    const char* asked;
    const char* window;
    bool open_before;
  };
  const Case cases[] = {
      {"glimmet://record-area", "Vexil Overlay", "glimmet://open-settings", "Glimmet Settings",
       false},
      {"glimmet://record-window", "Vexil Overlay 0", "glimmet://open-history", "Screenshot History",
       false},
      {"glimmet://record-fullscreen", "Vexil Overlay 0", "glimmet://open-settings",
       "Glimmet Settings", true},
  };
  vexil_capture::testing::FixtureWindow other(1690, 300, 200, 200, "Another Program",
                                              int32_t(::getpid()));
  for (const Case& kase : cases) {
    SCOPED_TRACE(kase.link);
    ASSERT_NO_FATAL_FAILURE(work_in(other, 1790, 400));
    hand_off(kase.link);
    ASSERT_TRUE(poll_until([&] { return showing(kase.overlay).has_value(); }, 10s));
    ASSERT_TRUE(poll_until([&] { return picker_holds_escape(); })) << "the picker takes the keys";
    const size_t handled = window_links_handled();
    hand_off(kase.asked);
    ASSERT_TRUE(poll_until([&] { return window_links_handled() > handled; }));
    // Give a window that would show at once the time to map.
    std::this_thread::sleep_for(500ms);
    if (!kase.open_before) {
      EXPECT_FALSE(showing(kase.window).has_value()) << "shown under the picker";
    }
    const xcb_window_t early = top_named(kase.window);
    EXPECT_TRUE(early == XCB_WINDOW_NONE || active_window(c(), fx_->conn().root()) != early)
        << "activated under the picker";
    shot(std::string("asked_under_") + (kase.link + std::strlen("glimmet://")));
    EXPECT_TRUE(picker_holds_escape()) << "the picker keeps the keys";
    press(XK_Escape);
    ASSERT_TRUE(poll_until([&] { return !showing(kase.overlay).has_value(); }))
        << "Escape cancels the picker";
    ASSERT_TRUE(poll_until([&] { return showing(kase.window).has_value(); }, 10s));
    const xcb_window_t asked = top_named(kase.window);
    EXPECT_TRUE(poll_until([&] {
      return stack_place(asked) > stack_place(other.id()) &&
             active_window(c(), fx_->conn().root()) == asked && holds_focus(c(), asked);
    })) << "asked for at "
        << stack_place(asked) << ", the other program at " << stack_place(other.id()) << ", active "
        << active_window(c(), fx_->conn().root()) << " (wanted " << asked << ")";
    shot(std::string("asked_after_") + (kase.link + std::strlen("glimmet://")));
  }
}

}  // namespace
