// What the screen stream paints where our windows stand when nothing can be drawn from beneath
// them: the root's own background on the server of the x11 tests, and, on a server of its own
// started without Composite, what lay there in the frame before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/x11/composite.h"
#include "vexil_capture/x11/grab.h"
#include "vexil_capture/x11/paint_out.h"
#include "vexil_capture/x11/screen_stream.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_core/testing/threads.h"

extern char** environ;

// A namespace of its own: the test files of a unity batch share one.
namespace vexil_capture::x11::paint_out_tests {
namespace {

using namespace std::chrono_literals;
using testing::X11Fixture;
using vexil_core::testing::poll_until;

uint32_t opaque(uint32_t rgb) { return 0xff000000u | rgb; }

uint32_t pixel_of(const BgraImage& image, uint32_t x, uint32_t y) {
  uint32_t p;
  std::memcpy(&p, &image.pixels[(size_t(y) * image.width + x) * 4], 4);
  return p;
}

size_t count(const BgraImage& image, uint32_t rgb) {
  size_t n = 0;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) n += pixel_of(image, x, y) == opaque(rgb);
  return n;
}

void set_role(const X11Fixture& fx, xcb_window_t w, const std::string& role) {
  xcb_change_property(fx.conn().raw(), XCB_PROP_MODE_REPLACE, w, fx.conn().atom("WM_WINDOW_ROLE"),
                      XCB_ATOM_STRING, 8, uint32_t(role.size()), role.data());
}

// A pixmap of the root's depth filled with `rgb`, or a 2 × 1 tile of `rgb` and `second`.
xcb_pixmap_t filled_pixmap(const X11Fixture& fx, uint16_t w, uint16_t h, uint32_t rgb,
                           std::optional<uint32_t> second = std::nullopt) {
  xcb_connection_t* c = fx.conn().raw();
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, fx.conn().screen().root_depth, pixmap, fx.conn().root(), w, h);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &rgb);
  const xcb_rectangle_t all{0, 0, w, h};
  xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
  if (second) {
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &*second);
    const xcb_rectangle_t right{1, 0, 1, h};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &right);
  }
  xcb_free_gc(c, gc);
  return pixmap;
}

// The root shows `pixmap` (or, with 0, the server's own default) and has no desktop picture.
void set_root_background(X11Fixture& fx, std::optional<uint32_t> pixel, xcb_pixmap_t pixmap = 0) {
  xcb_connection_t* c = fx.conn().raw();
  xcb_delete_property(c, fx.conn().root(), fx.conn().atom("_XROOTPMAP_ID"));
  if (pixel)
    xcb_change_window_attributes(c, fx.conn().root(), XCB_CW_BACK_PIXEL, &*pixel);
  else
    xcb_change_window_attributes(c, fx.conn().root(), XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_clear_area(c, 0, fx.conn().root(), 0, 0, 0, 0);
  fx.sync();
}

// Where our bar stands over the bare root (no desktop picture, no window under it), the frames
// show the root's background, a colour or a tile as it lies on the screen, never a black box.
TEST(PaintOutRoot, WhereNothingLiesUnderOurWindowTheRootsBackgroundShows) {
  auto fx = X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  if (!has_composite_0_2(fx->conn())) GTEST_SKIP() << "the server has no Composite";
  constexpr uint32_t kBar = 0xe02020, kA = 0x3060a0, kB = 0xc0a040;
  struct Case {
    const char* name;
    std::optional<uint32_t> pixel;  // a plain colour, else the tile of kA and kB
  };
  for (const Case& c : {Case{"a colour", kA}, Case{"a tile", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    const xcb_pixmap_t tile = c.pixel ? 0 : filled_pixmap(*fx, 2, 1, kA, kB);
    set_root_background(*fx, c.pixel, tile);
    const auto bar = fx->window(300, 200, 300, 60, kBar, false);
    set_role(*fx, bar, "Vexil Record Bar");
    fx->set_override_redirect(bar);
    fx->map(bar);

    auto conn = Connection::open();
    ASSERT_TRUE(conn.ok());
    StreamReader reader(std::move(conn).value(), {});
    const StreamConfiguration config = stream_configuration(800, 600, false);
    auto expected = [&](uint32_t x) { return opaque(c.pixel || x % 2 == 0 ? kA : kB); };
    // Every pixel of the bar's place as the root shows it.
    auto root_under_bar = [&](const BgraImage& f) {
      for (uint32_t y = 200; y < 260; ++y)
        for (uint32_t x = 300; x < 600; ++x)
          if (pixel_of(f, x, y) != expected(x)) return false;
      return true;
    };
    std::optional<BgraImage> frame;
    EXPECT_TRUE(poll_until(
        [&] {
          frame = reader.read(config);
          return frame && frame->width == 800 && root_under_bar(*frame);
        },
        5000ms));
    ASSERT_TRUE(frame);
    EXPECT_EQ(count(*frame, kBar), 0u);
    EXPECT_EQ(pixel_of(*frame, 451, 230), expected(451)) << "black or the bar where it stands";
    fx->destroy(bar);
    if (tile) xcb_free_pixmap(fx->conn().raw(), tile);
  }
  set_root_background(*fx, std::nullopt, XCB_BACK_PIXMAP_NONE);  // the server's own again
}

// An Xvfb of this test's own, started without Composite; its display name is empty when it did
// not start. Stopped (the process this test started) when dropped.
class ServerWithoutComposite {
 public:
  ServerWithoutComposite() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(),  "-screen", "0",    "800x600x24",
                          "-extension", "Composite",  "-nolisten", "tcp",     nullptr};
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    if (::posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    ::close(fds[1]);
    // It writes its display number once it takes connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    for (char ch; pid_ > 0 && ::poll(&p, 1, 10000) > 0 && ::read(fds[0], &ch, 1) == 1;) {
      if (ch == '\n') break;
      number += ch;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~ServerWithoutComposite() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A window that says nothing of itself when first seen (a manager's frame before our client is
// put in it, a window whose role comes a moment after it is mapped) is looked at again on the
// next frame: once it says it is ours, the next frame leaves it out, not one many frames later.
TEST(PaintOutRoot, AWindowThatTellsItIsOursOnlyAfterItIsMappedIsLeftOutOfTheNextFrame) {
  auto fx = X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  if (!has_composite_0_2(fx->conn())) GTEST_SKIP() << "the server has no Composite";
  constexpr uint32_t kBar = 0xe02020, kDesk = 0x3060a0;
  set_root_background(*fx, kDesk);
  const auto bar = fx->window(300, 200, 300, 60, kBar, false);
  fx->set_override_redirect(bar);
  fx->map(bar);
  auto conn = Connection::open();
  ASSERT_TRUE(conn.ok());
  StreamReader reader(std::move(conn).value(), {});
  const StreamConfiguration config = stream_configuration(800, 600, false);
  std::optional<BgraImage> frame;
  // Not ours yet: in the frames, as any other program's window.
  ASSERT_TRUE(poll_until(
      [&] {
        frame = reader.read(config);
        return frame && frame->width == 800 && count(*frame, kBar) == 300u * 60;
      },
      5000ms));
  set_role(*fx, bar, "Vexil Record Bar");
  fx->sync();
  frame = reader.read(config);
  ASSERT_TRUE(frame);
  EXPECT_EQ(count(*frame, kBar), 0u) << "the bar in the frame after it said it is ours";
  fx->destroy(bar);
  set_root_background(*fx, std::nullopt, XCB_BACK_PIXMAP_NONE);  // the server's own again
}

// The screen is read a moment before our windows are looked for. A bar that moves or goes in that
// moment stands in the image where the look before saw it, and is painted out there too.
TEST(PaintOutRoot, ABarThatMovesOrGoesAfterTheReadIsNotLeftInTheFrame) {
  auto fx = X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  if (!has_composite_0_2(fx->conn())) GTEST_SKIP() << "the server has no Composite";
  constexpr uint32_t kBar = 0xe02020, kDesk = 0x3060a0;
  set_root_background(*fx, kDesk);
  for (const bool goes : {false, true}) {
    SCOPED_TRACE(goes ? "goes" : "moves");
    const auto bar = fx->window(300, 200, 300, 60, kBar, false);
    set_role(*fx, bar, "Vexil Record Bar");
    fx->set_override_redirect(bar);
    fx->map(bar);
    auto opened = Connection::open();
    ASSERT_TRUE(opened.ok());
    const Connection& conn = *opened.value();
    ImageGrabber grabber(conn);
    OwnWindowsPaintOut out(conn, grabber);
    const auto fmt = pixel_format(conn, conn.screen().root_depth, conn.screen().root_visual);
    ASSERT_TRUE(fmt);
    auto read = [&] { return grabber.grab(conn.root(), *fmt, 0, 0, 800, 600); };
    std::optional<BgraImage> image;
    ASSERT_TRUE(poll_until(
        [&] {
          auto grabbed = read();
          if (grabbed.ok()) image = std::move(grabbed).value();
          return image && count(*image, kBar) == 300u * 60;
        },
        5000ms));
    out.apply(*image, 0, 0);  // the look that finds the bar
    ASSERT_EQ(count(*image, kBar), 0u);
    auto grabbed = read();
    ASSERT_TRUE(grabbed.ok());
    image = std::move(grabbed).value();
    ASSERT_EQ(count(*image, kBar), 300u * 60) << "the bar in the image as read";
    if (goes) {
      fx->unmap(bar);
    } else {
      const uint32_t lower[] = {400};
      xcb_configure_window(fx->conn().raw(), bar, XCB_CONFIG_WINDOW_Y, lower);
    }
    fx->sync();
    out.apply(*image, 0, 0);
    EXPECT_EQ(count(*image, kBar), 0u) << "the bar where it stood as the screen was read";
    EXPECT_EQ(count(*image, kDesk), 800u * 600) << "the desktop in its place";
    fx->destroy(bar);
  }
  set_root_background(*fx, std::nullopt, XCB_BACK_PIXMAP_NONE);  // the server's own again
}

// Without Composite a frame cannot be drawn from the windows under ours: what our bar covers comes
// from the frame before, so a bar that comes over the user's window during the take leaves that
// window in every frame; one there from the first frame shows the desktop's picture, or without
// one what lies just above it, drawn on over it.
TEST(PaintOutWithoutComposite, OurWindowsAreLeftOutFromTheFrameBefore) {
  ServerWithoutComposite server;
  if (server.display().empty()) VEXIL_SERVER_MISSING() << "Xvfb did not start";
  const std::string before = default_display();
  use_display(server.display());
  struct Restore {
    std::string name;
    ~Restore() { use_display(name); }
  } restore{before};
  auto fx = X11Fixture::open();
  ASSERT_TRUE(fx);
  ASSERT_FALSE(has_composite_0_2(fx->conn()));
  constexpr uint32_t kUser = 0x2050c0, kBar = 0xe02020, kPicture = 0x40a060;
  const xcb_pixmap_t picture = filled_pixmap(*fx, 800, 600, kPicture);
  fx->window(100, 100, 400, 300, kUser);
  const StreamConfiguration config = stream_configuration(800, 600, false);

  struct Case {
    const char* name;
    bool bar_first;  // our bar stands there before the stream's first frame
    bool picture;    // the desktop has a picture
    uint32_t under;  // what the frames show at the bar's place
  } cases[] = {{"the bar comes during the take", false, true, kUser},
               {"the bar is there from the first frame", true, true, kPicture},
               {"there from the first frame, no desktop picture", true, false, kUser}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.picture)
      xcb_change_property(fx->conn().raw(), XCB_PROP_MODE_REPLACE, fx->conn().root(),
                          fx->conn().atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1, &picture);
    else
      xcb_delete_property(fx->conn().raw(), fx->conn().root(), fx->conn().atom("_XROOTPMAP_ID"));
    const auto bar = fx->window(200, 150, 200, 60, kBar, false);
    set_role(*fx, bar, "Vexil Record Bar");
    if (c.bar_first) fx->map(bar);
    auto conn = Connection::open();
    ASSERT_TRUE(conn.ok());
    StreamReader reader(std::move(conn).value(), {});
    std::optional<BgraImage> frame = reader.read(config);
    ASSERT_TRUE(frame);
    if (!c.bar_first) {
      EXPECT_EQ(pixel_of(*frame, 300, 180), opaque(kUser));
      fx->map(bar);
    }
    for (int i = 0; i < 5; ++i) {
      frame = reader.read(config);
      ASSERT_TRUE(frame);
      EXPECT_EQ(count(*frame, kBar), 0u) << "frame " << i;
      EXPECT_EQ(pixel_of(*frame, 300, 180), opaque(c.under)) << "frame " << i;
      EXPECT_EQ(pixel_of(*frame, 150, 350), opaque(kUser)) << "frame " << i;
    }
    fx->destroy(bar);
  }
}

}  // namespace
}  // namespace vexil_capture::x11::paint_out_tests
