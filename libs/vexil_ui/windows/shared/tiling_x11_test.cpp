// The program under a tiling window manager (i3) with the editor tiled beside two other
// programs' windows: a full-screen shot, an area shot and a window picked equal the screen as it
// was, outside the program's own windows, and no other window moves or changes size for them or
// for the pickers.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
#include "vexil_ui/testing/x11_windows.h"

namespace vexil_ui::windows {
namespace tiling_test {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
namespace vt = vexil_ui::testing;
using vexil_app::testing::DecodedImage;
using vexil_capture::testing::X11Fixture;

using vexil_core::testing::poll_until;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

Box box_of(const X11Fixture& fx, xcb_window_t w) {
  xcb_connection_t* c = fx.conn().raw();
  auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  auto* at = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, w, fx.conn().root(), 0, 0), nullptr);
  Box b;
  if (geo != nullptr && at != nullptr) b = {at->dst_x, at->dst_y, geo->width, geo->height};
  std::free(geo);
  std::free(at);
  return b;
}

std::vector<xcb_window_t> children_of(xcb_connection_t* c, xcb_window_t w) {
  std::vector<xcb_window_t> out;
  if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    out.assign(kids, kids + xcb_query_tree_children_length(tree));
    std::free(tree);
  }
  return out;
}

// The windows of i3bar (children of i3's frames).
std::vector<xcb_window_t> i3bars(const X11Fixture& fx) {
  xcb_connection_t* c = fx.conn().raw();
  std::vector<xcb_window_t> bars;
  for (xcb_window_t frame : children_of(c, fx.conn().root()))
    for (xcb_window_t w : children_of(c, frame)) {
      auto* name = xcb_get_property_reply(
          c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
      const std::string text =
          name != nullptr ? std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                        size_t(xcb_get_property_value_length(name)))
                          : std::string();
      std::free(name);
      if (text.starts_with("i3bar for output")) bars.push_back(w);
    }
  return bars;
}

// The top of i3bar, else the bottom of the screen.
int room_bottom(const X11Fixture& fx) {
  int bottom = 1080;
  for (xcb_window_t bar : i3bars(fx)) bottom = std::min(bottom, box_of(fx, bar).y);
  return bottom;
}

// The icons of `pid` docked in i3bar's tray and on the screen.
std::vector<Box> tray_icons(const X11Fixture& fx, pid_t pid) {
  std::vector<Box> out;
  for (xcb_window_t bar : i3bars(fx))
    for (xcb_window_t icon : children_of(fx.conn().raw(), bar)) {
      const std::vector<uint32_t> owner = fx.conn().u32_list(icon, "_NET_WM_PID");
      if (vt::viewable(fx.conn(), icon) && owner.size() == 1 && pid_t(owner[0]) == pid)
        out.push_back(box_of(fx, icon));
    }
  return out;
}

// Whether i3bar has drawn its workspace button in `screen` (BGRA, 1920 × 1080). Under load the
// bar shows its black background and a strip of its frame for a while before the button: the
// button's own colour (i3bar's default for the focused workspace, #285577) tells it is drawn.
bool bar_drawn(const X11Fixture& fx, const std::vector<uint8_t>& screen) {
  for (xcb_window_t bar : i3bars(fx)) {
    const Box b = box_of(fx, bar);
    for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, 1080); ++y)
      for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, 1920); ++x) {
        const size_t i = (size_t(y) * 1920 + size_t(x)) * 4;
        if (screen[i] == 0x77 && screen[i + 1] == 0x55 && screen[i + 2] == 0x28) return true;
      }
  }
  return false;
}

// Whether a system tray runs (i3bar's, which docks the icons of programs).
bool tray_running(const X11Fixture& fx) {
  xcb_connection_t* c = fx.conn().raw();
  auto* reply = xcb_get_selection_owner_reply(
      c, xcb_get_selection_owner(c, fx.conn().atom("_NET_SYSTEM_TRAY_S0")), nullptr);
  const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
  std::free(reply);
  return owned;
}

class TilingX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server";
    if (fx_->window_manager_running()) GTEST_SKIP() << "another window manager runs";
    // Without its first line i3 takes the file for its old format and converts it, adding a bar
    // with a live status line (a clock, the load): pictures taken a moment apart differ there.
    // The bar stays, a dock at the bottom of the screen, without a status line.
    const stdfs::path config = program_.root() / "i3.conf";
    std::ofstream(config)
        << "# i3 config file (v4)\nfont pango:monospace 8\nfocus_follows_mouse no\n"
           "bar {\n  position bottom\n}\n";
    wm_ = vt::spawn_program({"i3", "-c", config.string()});
    if (wm_ <= 0) VEXIL_SERVER_MISSING() << "no i3 (package i3-wm)";
    ASSERT_TRUE(poll_until([&] { return fx_->window_manager_running(); }));
    // The program docks its icon as it starts when a tray is there, else only when it looks
    // again a few seconds later: an icon coming then would change the screen during a shot.
    ASSERT_TRUE(poll_until([&] { return tray_running(*fx_); })) << "no tray in i3bar";
    // Two programs' windows, tiled side by side.
    for (uint32_t rgb : {0x3060c0u, 0xc08030u}) {
      others_.push_back(fx_->window(0, 0, 300, 300, rgb));
      fx_->set_net_wm_name(others_.back(), "Other " + std::to_string(rgb));
    }
    fx_->sync_with_manager();
    program_.write_settings(
        "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {"
        "\"save_dir\": \"" +
        (program_.root() / "shots").string() +
        "\", \"takeover_prompted\": true, \"include_cursor\": false}}");
    app_ = program_.start({});
    ASSERT_GT(app_, 0);
    ASSERT_TRUE(program_.wait_for("---- app launched ----", 10s));
  }
  void TearDown() override {
    vt::end_process(app_);
    if (fx_) fx_->destroy_all();
    // Skipped under another window manager: its marks on the root are its own and stay.
    if (wm_ <= 0) return;
    vt::end_process(wm_);
    // i3 leaves its marks on the root when it ends: later tests would take them for a running
    // window manager and start none of their own.
    if (fx_)
      for (const char* name :
           {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST",
            "_NET_CLIENT_LIST_STACKING", "_NET_NUMBER_OF_DESKTOPS", "_NET_CURRENT_DESKTOP",
            "_NET_DESKTOP_NAMES", "_NET_DESKTOP_VIEWPORT", "_NET_WORKAREA"})
        fx_->delete_property(fx_->conn().root(), name);
    if (fx_) fx_->sync();
  }

  void hand_off(const std::string& url) {
    const pid_t p = program_.start({url});
    ASSERT_GT(p, 0);
    ASSERT_TRUE(vt::wait_exit(p, 10s).has_value());
  }

  std::vector<stdfs::path> shots() const {
    std::vector<stdfs::path> out;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(program_.root() / "shots", ec))
      if (e.path().extension() == ".png") out.push_back(e.path());
    return out;
  }
  // The picture saved after `before` shots were there.
  std::optional<DecodedImage> newest_shot(size_t before) {
    std::optional<DecodedImage> img;
    poll_until([&] {
      const auto now = shots();
      if (now.size() <= before) return false;
      auto newest = std::max_element(now.begin(), now.end(), [](const auto& a, const auto& b) {
        return stdfs::last_write_time(a) < stdfs::last_write_time(b);
      });
      img = vexil_app::testing::decode_png(vexil_app::testing::read_file(*newest));
      return img.has_value();
    });
    return img;
  }

  // The program's windows on the screen now, its tray icon among them: the program draws that
  // whenever it likes (a shot may find it painted afresh).
  std::vector<Box> own_windows() {
    std::vector<Box> out = tray_icons(*fx_, app_);
    vexil_capture::x11::X11ContentProvider provider;
    for (const auto& w : provider.on_screen_windows())
      if (w.owner_pid == app_) out.push_back({int(w.x), int(w.y), int(w.width), int(w.height)});
    return out;
  }

  // Whether a picker of ours covers the screen.
  bool picker_up() {
    for (const Box& b : own_windows())
      if (b.w >= 1900 && b.h >= 1000) return true;
    return false;
  }

  // Whether, within ten seconds, two pictures of the screen a quarter of a second apart come the
  // same outside the program's windows, with i3bar drawn (late under load, it would draw itself
  // during a shot).
  bool at_rest(vexil_capture::x11::X11ContentProvider& provider,
               const vexil_capture::ContentDisplay& whole) {
    std::optional<DecodedImage> last;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      auto grab = provider.grab_display(whole, {0, 0, 1920, 1080}, {});
      if (!grab.ok()) return false;
      const std::vector<Box> own = own_windows();
      const bool drawn = bar_drawn(*fx_, grab->pixels);
      if (drawn && last && differing(*last, grab->pixels, 0, 0, own) == 0) return true;
      last.reset();
      if (drawn) last = DecodedImage{std::move(grab->pixels), 1920, 1080};
      std::this_thread::sleep_for(250ms);
    }
    return false;
  }

  // Pixels of `img` (at `x0`, `y0` on the screen) that differ from `before`, outside `own`.
  static size_t differing(const DecodedImage& img, const std::vector<uint8_t>& before, int x0,
                          int y0, const std::vector<Box>& own) {
    size_t n = 0;
    for (uint32_t y = 0; y < img.height; ++y)
      for (uint32_t x = 0; x < img.width; ++x) {
        const int sx = x0 + int(x), sy = y0 + int(y);
        bool ours = false;
        for (const Box& b : own) ours = ours || b.contains(sx, sy);
        if (ours) continue;
        const size_t i = (size_t(y) * img.width + x) * 4, j = (size_t(sy) * 1920 + sx) * 4;
        n += img.bgra[i] != before[j] || img.bgra[i + 1] != before[j + 1] ||
             img.bgra[i + 2] != before[j + 2];
      }
    return n;
  }

  // Where the editor is, once its title names the picture it opened.
  std::optional<Box> editor_box() {
    std::optional<Box> editor;
    poll_until([&] {
      vexil_capture::x11::X11ContentProvider windows;
      for (const auto& w : windows.on_screen_windows())
        if (w.owner_pid == app_ && vt::title_matches(w.title, "Annotate"))
          editor = Box{int(w.x), int(w.y), int(w.width), int(w.height)};
      return editor.has_value();
    });
    return editor;
  }

  // The other programs' windows once two looks a moment apart find them where they were.
  std::vector<Box> settled_tiles(const std::function<bool(const std::vector<Box>&)>& laid_out) {
    std::vector<Box> tiles;
    auto since = std::chrono::steady_clock::now();
    poll_until([&] {
      std::vector<Box> now;
      for (xcb_window_t w : others_) now.push_back(box_of(*fx_, w));
      if (now != tiles) {
        tiles = now;
        since = std::chrono::steady_clock::now();
        return false;
      }
      return laid_out(now) && std::chrono::steady_clock::now() - since >= 50ms;
    });
    return tiles;
  }

  // Runs i3-msg with `command` and waits for it to succeed.
  void i3_msg(const std::string& command) {
    const pid_t msg = vt::spawn_program({"i3-msg", command});
    ASSERT_GT(msg, 0);
    ASSERT_EQ(vt::wait_exit(msg, 10s), std::optional<int>(0)) << command;
  }

  // Where the capture bar stands once it has stayed at one place for 50 ms.
  std::optional<Box> settled_bar(const std::function<bool(const Box&)>& placed) {
    std::optional<Box> bar, last;
    auto since = std::chrono::steady_clock::now();
    poll_until([&] {
      bar.reset();
      vexil_capture::x11::X11ContentProvider provider;
      for (const auto& w : provider.on_screen_windows())
        if (w.owner_pid == app_ && w.title == "Glimmet Capture Bar")
          bar = Box{int(w.x), int(w.y), int(w.width), int(w.height)};
      if (bar != last) {
        last = bar;
        since = std::chrono::steady_clock::now();
        return false;
      }
      return bar && placed(*bar) && std::chrono::steady_clock::now() - since >= 50ms;
    });
    return bar && placed(*bar) ? bar : std::nullopt;
  }

  // The screen as a picker shows it, once two grabs a moment apart come the same.
  std::optional<std::vector<uint8_t>> steady_screen(
      vexil_capture::x11::X11ContentProvider& provider,
      const vexil_capture::ContentDisplay& whole) {
    std::optional<std::vector<uint8_t>> last;
    for (int i = 0; i < 40; ++i) {
      auto grab = provider.grab_display(whole, {0, 0, 1920, 1080}, {});
      if (!grab.ok()) return std::nullopt;
      if (last && *last == grab->pixels) return last;
      last = std::move(grab->pixels);
      std::this_thread::sleep_for(250ms);
    }
    return std::nullopt;
  }

  std::unique_ptr<X11Fixture> fx_;
  std::vector<xcb_window_t> others_;
  vt::ProgramHome program_{VEXIL_GLIMMET_EXE, {"shots"}};
  pid_t app_ = -1;
  pid_t wm_ = -1;
};

TEST_F(TilingX11, ShotsWithTheEditorTiledMoveNoOtherWindow) {
  // The editor tiles as a third window.
  const stdfs::path picture = vexil_core::testing::testdata_dir() / "overlay_images/small.png";
  hand_off("glimmet://open-annotate?filepath=" + picture.string());
  // Its title names the picture once it has opened it.
  ASSERT_TRUE(poll_until([&] {
    vexil_capture::x11::X11ContentProvider windows;
    for (const auto& w : windows.on_screen_windows())
      if (w.owner_pid == app_ && vt::title_matches(w.title, "Annotate")) return true;
    return false;
  })) << "the editor did not open the picture";
  std::vector<Box> tiles;
  ASSERT_TRUE(poll_until([&] {
    std::vector<Box> now;
    for (xcb_window_t w : others_) now.push_back(box_of(*fx_, w));
    const bool settled = now == tiles && now[0].w < 1920 / 3 + 20;
    tiles = now;
    return settled;
  })) << "three tiles";
  vexil_capture::x11::X11ContentProvider provider;
  vexil_capture::ContentDisplay whole;
  whole.pixel_width = 1920;
  whole.pixel_height = 1080;
  ASSERT_TRUE(poll_until([&] { return !tray_icons(*fx_, app_).empty(); })) << "no tray icon";
  // The screen at rest before the first picture: the editor painted.
  ASSERT_TRUE(at_rest(provider, whole)) << "the screen keeps changing";

  struct Road {
    const char* url;
    int x, y;
  };
  for (const Road& road : {Road{"glimmet://capture-fullscreen?action=save", 0, 0},
                           Road{"glimmet://capture-area?x=100&y=200&width=1600&height=500&"
                                "action=save",
                                100, 200}}) {
    SCOPED_TRACE(road.url);
    const auto own = own_windows();
    auto before = provider.grab_display(whole, {0, 0, 1920, 1080}, {});
    ASSERT_TRUE(before.ok());
    const size_t count = shots().size();
    hand_off(road.url);
    const auto img = newest_shot(count);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(differing(*img, before->pixels, road.x, road.y, own), 0u);
    // Every other window where it was, at its size.
    std::vector<Box> after;
    for (xcb_window_t w : others_) after.push_back(box_of(*fx_, w));
    EXPECT_EQ(after, tiles);
  }

  // The area and the window pickers open over the screen as it was: nothing is laid out again.
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  for (const char* url : {"glimmet://capture-area", "glimmet://capture-window"}) {
    SCOPED_TRACE(url);
    hand_off(url);
    ASSERT_TRUE(poll_until([&] { return picker_up(); }));
    // Mapped, the picker may not have the keys yet: Escape waits until it holds it on the root,
    // as the picker holds it while it follows the keyboard.
    ASSERT_TRUE(poll_until([&] { return input.key_grabbed_elsewhere(0, XK_Escape); }))
        << "the picker took its keys";
    std::vector<Box> during;
    for (xcb_window_t w : others_) during.push_back(box_of(*fx_, w));
    EXPECT_EQ(during, tiles);
    input.key_down(XK_Escape);
    input.key_up(XK_Escape);
    input.sync();
    ASSERT_TRUE(poll_until([&] { return !picker_up(); }));
    std::vector<Box> after;
    for (xcb_window_t w : others_) after.push_back(box_of(*fx_, w));
    EXPECT_EQ(after, tiles);
  }

  // A window picked is saved as it was on the screen, at its tile's size.
  const Box target = tiles[1];
  const auto own = own_windows();
  auto before = provider.grab_display(whole, {0, 0, 1920, 1080}, {});
  ASSERT_TRUE(before.ok());
  const size_t count = shots().size();
  hand_off("glimmet://capture-window?action=save");
  ASSERT_TRUE(poll_until([&] { return picker_up(); }));
  input.move_pointer(target.x + target.w / 2, target.y + target.h / 2);
  input.sync();
  std::this_thread::sleep_for(300ms);  // the picker finds the window under the pointer
  input.button(1);
  input.sync();
  const auto img = newest_shot(count);
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, uint32_t(target.w));
  EXPECT_EQ(img->height, uint32_t(target.h));
  if (img->width == uint32_t(target.w) && img->height == uint32_t(target.h)) {
    EXPECT_EQ(differing(*img, before->pixels, target.x, target.y, own), 0u);
  }
  std::vector<Box> after;
  for (xcb_window_t w : others_) after.push_back(box_of(*fx_, w));
  EXPECT_EQ(after, tiles);
}

// i3 maps a floating window a title's height lower than it asked for: the capture bar, asked
// again, stands 28 above the bottom of the screen's room (above i3bar where i3 runs one).
TEST_F(TilingX11, TheCaptureBarStandsWhereItWasPlaced) {
  std::optional<Box> bar;
  int bottom = 1080;
  ASSERT_TRUE(poll_until([&] {
    vexil_capture::x11::X11ContentProvider provider;
    for (const auto& w : provider.on_screen_windows())
      if (w.owner_pid == app_ && w.title == "Glimmet Capture Bar")
        bar = Box{int(w.x), int(w.y), int(w.width), int(w.height)};
    bottom = room_bottom(*fx_);
    return bar && bar->y + bar->h == bottom - 28;
  })) << (bar ? bar->y + bar->h : -1)
      << " for a room down to " << bottom;
}

// A window the user made floating lies over the tiles without holding one: like any other
// window of ours it stays out of a full-screen shot, of the area picker's still and of a pin's
// capture, while a tiled editor stays in them (taking it off would lay the other tiles out again).
TEST_F(TilingX11, AFloatingEditorIsLeftOutOfTheShotsATiledOneStaysIn) {
  const stdfs::path picture = vexil_core::testing::testdata_dir() / "overlay_images/small.png";
  hand_off("glimmet://open-annotate?filepath=" + picture.string());
  ASSERT_TRUE(editor_box().has_value()) << "the editor did not open the picture";
  ASSERT_TRUE(poll_until([&] { return !tray_icons(*fx_, app_).empty(); })) << "no tray icon";
  vexil_capture::x11::X11ContentProvider provider;
  vexil_capture::ContentDisplay whole;
  whole.pixel_width = 1920;
  whole.pixel_height = 1080;
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  const std::array<uint32_t, 2> fills = {0x3060c0u, 0xc08030u};
  // The roads to a picture of the editor's place: a link's full-screen shot, an area dragged in
  // the picker over its still, a link's area pinned.
  enum class Road { FullScreen, Dragged, Pinned };
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "tiled");
    if (floating) i3_msg("[title=\"Annotate\"] floating enable");
    // Tiled, the editor takes a third of the screen; floating, the others share it.
    const std::vector<Box> tiles = settled_tiles([&](const std::vector<Box>& now) {
      return floating ? now[0].w > 1920 / 2 - 20 : now[0].w < 1920 / 3 + 20;
    });
    ASSERT_EQ(tiles.size(), 2u);
    const std::optional<Box> editor = editor_box();
    ASSERT_TRUE(editor.has_value());
    // The editor's place inside the screen, a little in from the i3bar.
    const Box place{std::max(editor->x, 0), std::max(editor->y, 0),
                    std::min(editor->x + editor->w, 1920) - std::max(editor->x, 0),
                    std::min(editor->y + editor->h, 1040) - std::max(editor->y, 0)};
    for (const Road road : {Road::FullScreen, Road::Dragged, Road::Pinned}) {
      SCOPED_TRACE(int(road));
      ASSERT_TRUE(at_rest(provider, whole)) << "the screen keeps changing";
      auto before = provider.grab_display(whole, {0, 0, 1920, 1080}, {});
      ASSERT_TRUE(before.ok());
      const size_t count = shots().size();
      // Where the picture's top left corner lies on the screen.
      Box taken{0, 0, 1920, 1080};
      if (road == Road::FullScreen) {
        hand_off("glimmet://capture-fullscreen?action=save");
      } else if (road == Road::Pinned) {
        taken = place;
        hand_off("glimmet://capture-area?x=" + std::to_string(place.x) +
                 "&y=" + std::to_string(place.y) + "&width=" + std::to_string(place.w) +
                 "&height=" + std::to_string(place.h) + "&action=pin");
      } else {
        taken = place;
        hand_off("glimmet://capture-area?action=save");
        ASSERT_TRUE(poll_until([&] { return input.key_grabbed_elsewhere(0, XK_Escape); }));
        input.move_pointer(place.x, place.y);
        input.button_down(1);
        for (int step = 1; step <= 10; ++step) {
          input.move_pointer(place.x + place.w * step / 10, place.y + place.h * step / 10);
          input.sync();
          std::this_thread::sleep_for(20ms);
        }
        input.button_up(1);
        input.sync();
      }
      const auto img = newest_shot(count);
      ASSERT_TRUE(img.has_value());
      // A drag's last edge may fall a pixel either way.
      ASSERT_LE(std::abs(int(img->width) - taken.w), 1);
      ASSERT_LE(std::abs(int(img->height) - taken.h), 1);
      // Over the editor's place the picture shows the editor as the screen did, or, floating, the
      // other windows' own colours where they lie under it.
      size_t as_on_screen = 0, of_the_tiles = 0, under = 0, area = 0;
      for (int y = place.y; y < std::min(place.y + place.h, taken.y + int(img->height)); ++y)
        for (int x = place.x; x < std::min(place.x + place.w, taken.x + int(img->width)); ++x) {
          ++area;
          const size_t i = (size_t(y - taken.y) * img->width + size_t(x - taken.x)) * 4;
          const uint8_t* shot = &img->bgra[i];
          as_on_screen += std::equal(shot, shot + 3, &before->pixels[(size_t(y) * 1920 + x) * 4]);
          for (size_t t = 0; t < tiles.size(); ++t)
            if (tiles[t].contains(x, y)) {
              ++under;
              of_the_tiles += shot[0] == (fills[t] & 0xff) && shot[1] == ((fills[t] >> 8) & 0xff) &&
                              shot[2] == (fills[t] >> 16);
            }
        }
      if (floating) {
        ASSERT_GT(under, 0u) << "the floating editor lies over the tiles";
        EXPECT_EQ(of_the_tiles, under) << "the editor is in the picture";
      } else {
        EXPECT_EQ(as_on_screen, area) << "the tiled editor is not in the picture as it was";
      }
      if (road != Road::Pinned) continue;
      // The pin closed as the user closes it, for what follows.
      const auto pin = [&]() -> std::optional<uint32_t> {
        vexil_capture::x11::X11ContentProvider windows;
        for (const auto& w : windows.on_screen_windows())
          if (w.owner_pid == app_ && vt::title_matches(w.title, "Pinned Screenshot"))
            return uint32_t(w.number);
        return std::nullopt;
      };
      ASSERT_TRUE(poll_until([&] { return pin().has_value(); })) << "no pin";
      vt::DesktopProbe(fx_->conn(), app_).ask_to_close(*pin());
      ASSERT_TRUE(poll_until([&] { return !pin().has_value(); })) << "the pin stays";
    }
  }
}

// A picker dims its still evenly (or tints the window it frames): a pixel of the still shows as
// the same colour wherever the same colour lay. Over `tile` (inset past the frame's border), the
// pixels of `shown` where `bar` stood show what `drawn` (the screen with the bar elsewhere) had
// there as the pixels of the same colour around the bar show it. Answers how many do not, and
// sets `compared` to how many could be compared.
size_t shown_unlike_around(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& drawn,
                           const Box& tile, const Box& bar, size_t& compared) {
  const Box inner{tile.x + 4, tile.y + 4, tile.w - 8, tile.h - 8};
  auto rgb = [](const std::vector<uint8_t>& px, int x, int y) {
    const size_t i = (size_t(y) * 1920 + size_t(x)) * 4;
    return uint32_t(px[i]) | uint32_t(px[i + 1]) << 8 | uint32_t(px[i + 2]) << 16;
  };
  // For each colour drawn around the bar, the colour shown for it most often (a loupe or a
  // line of the picker's over a few of them does not count).
  std::map<uint32_t, std::map<uint32_t, size_t>> seen;
  for (int y = inner.y; y < inner.y + inner.h; ++y)
    for (int x = inner.x; x < inner.x + inner.w; ++x)
      if (!bar.contains(x, y)) ++seen[rgb(drawn, x, y)][rgb(shown, x, y)];
  std::map<uint32_t, uint32_t> shown_for;
  for (const auto& [colour, counts] : seen)
    shown_for[colour] = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                          return a.second < b.second;
                        })->first;
  size_t unlike = 0;
  compared = 0;
  for (int y = std::max(bar.y, inner.y); y < std::min(bar.y + bar.h, inner.y + inner.h); ++y)
    for (int x = std::max(bar.x, inner.x); x < std::min(bar.x + bar.w, inner.x + inner.w); ++x) {
      const auto known = shown_for.find(rgb(drawn, x, y));
      if (known == shown_for.end()) continue;
      ++compared;
      unlike += rgb(shown, x, y) != known->second;
    }
  return unlike;
}

// The capture bar stands over our own tiled editor. The pickers take their stills after the bar
// has left the screen: there the still shows the editor as it draws itself, not an empty box the
// editor had no time to draw again.
TEST_F(TilingX11, ThePickersStillsShowTheTiledEditorWhereTheCaptureBarStood) {
  const stdfs::path picture = vexil_core::testing::testdata_dir() / "overlay_images/small.png";
  hand_off("glimmet://open-annotate?filepath=" + picture.string());
  ASSERT_TRUE(editor_box().has_value()) << "the editor did not open the picture";
  ASSERT_TRUE(poll_until([&] { return !tray_icons(*fx_, app_).empty(); })) << "no tray icon";
  settled_tiles([](const std::vector<Box>& now) { return now[0].w < 1920 / 3 + 20; });
  const std::optional<Box> editor = editor_box();
  ASSERT_TRUE(editor.has_value());
  vexil_capture::x11::X11ContentProvider provider;
  vexil_capture::ContentDisplay whole;
  whole.pixel_width = 1920;
  whole.pixel_height = 1080;
  // The bar over the left tile first: the screen shows what the editor draws everywhere.
  const std::string bar_window = "[title=\"Glimmet Capture Bar\"] ";
  i3_msg(bar_window + "move position 20 600");
  ASSERT_TRUE(settled_bar([](const Box& b) { return b.x < 400; })) << "the bar did not move";
  ASSERT_TRUE(at_rest(provider, whole)) << "the screen keeps changing";
  auto drawn = provider.grab_display(whole, {0, 0, 1920, 1080}, {});
  ASSERT_TRUE(drawn.ok());
  // Then over the middle of the editor.
  i3_msg(bar_window + "move position " + std::to_string(editor->x + 20) + " " +
         std::to_string(editor->y + editor->h / 2));
  const std::optional<Box> bar =
      settled_bar([&](const Box& b) { return b.x >= editor->x && b.y > editor->y; });
  ASSERT_TRUE(bar.has_value()) << "the bar did not move over the editor";
  ASSERT_TRUE(at_rest(provider, whole)) << "the screen keeps changing";

  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  for (const char* url : {"glimmet://capture-window", "glimmet://capture-area"}) {
    SCOPED_TRACE(url);
    // The pointer over the editor, away from the bar: the window picker frames the editor.
    input.move_pointer(editor->x + editor->w / 2, editor->y + 60);
    input.sync();
    hand_off(url);
    ASSERT_TRUE(poll_until([&] { return picker_up(); }));
    ASSERT_TRUE(poll_until([&] { return input.key_grabbed_elsewhere(0, XK_Escape); }));
    const auto shown = steady_screen(provider, whole);
    ASSERT_TRUE(shown.has_value()) << "the picker keeps changing";
    size_t compared = 0;
    EXPECT_EQ(shown_unlike_around(*shown, drawn->pixels, *editor, *bar, compared), 0u);
    EXPECT_GT(compared, size_t(bar->w) * size_t(bar->h) / 2) << "too few pixels to compare";
    input.key_down(XK_Escape);
    input.key_up(XK_Escape);
    input.sync();
    ASSERT_TRUE(poll_until([&] { return !picker_up(); }));
    ASSERT_TRUE(at_rest(provider, whole)) << "the screen keeps changing";
  }
}

}  // namespace
}  // namespace tiling_test
}  // namespace vexil_ui::windows
