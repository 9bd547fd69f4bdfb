#include "vexil_capture/x11/content_provider.h"

#include <xcb/composite.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "vexil_capture/x11/composite.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/displays.h"
#include "vexil_capture/x11/grab.h"
#include "vexil_capture/x11/repaint_wait.h"
#include "vexil_capture/x11/still_compose.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_capture/x11/window_watch.h"

namespace vexil_capture::x11 {

namespace {

// How long a window that had to be redirected for a grab gets to repaint the parts that were
// hidden until then (its client receives Expose events for them).
constexpr std::chrono::milliseconds kRepaintWait{100};

struct IntRect {
  int64_t x, y, w, h;
  bool intersects(const IntRect& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  bool inside(const IntRect& o) const {
    return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
  }
};

// True when a viewable top-level window stacked above `top` overlaps `area` (root coordinates).
bool covered_by_others(const Connection& conn, xcb_window_t top, const IntRect& area) {
  xcb_connection_t* c = conn.raw();
  auto tree = reply(xcb_query_tree_reply, c, xcb_query_tree(c, conn.root()));
  if (!tree) return true;
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  const int n = xcb_query_tree_children_length(tree.get());
  const auto* pos = std::find(kids, kids + n, top);
  if (pos == kids + n) return true;
  std::vector<xcb_window_t> above(pos + 1, kids + n);
  std::vector<xcb_get_window_attributes_cookie_t> attrs;
  std::vector<xcb_get_geometry_cookie_t> geos;
  for (xcb_window_t w : above) {
    attrs.push_back(xcb_get_window_attributes(c, w));
    geos.push_back(xcb_get_geometry(c, w));
  }
  bool covered = false;
  for (size_t i = 0; i < above.size(); ++i) {
    auto a = reply(xcb_get_window_attributes_reply, c, attrs[i]);
    auto g = reply(xcb_get_geometry_reply, c, geos[i]);
    if (covered || !a || !g) continue;  // collect every reply
    if (a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
      continue;
    const IntRect r{g->x, g->y, g->width + 2 * int64_t(g->border_width),
                    g->height + 2 * int64_t(g->border_width)};
    covered = r.intersects(area);
  }
  return covered;
}

}  // namespace

struct X11ContentProvider::Session {
  std::unique_ptr<Connection> conn;
  std::unique_ptr<ImageGrabber> grabber;  // destroyed before conn
  bool randr_monitors = false;
  bool composite = false;
  std::optional<PixelFormat> root_format;
  std::mutex redirect_mu;  // one redirect-grab-unredirect at a time
};

CaptureError x11_session_needed(const std::string& reason) {
  return CaptureError::target_unavailable("an X11 session is needed (" + reason + ")");
}

X11ContentProvider::X11ContentProvider(std::string display_name)
    : display_name_(std::move(display_name)),
      watch_(std::make_unique<WindowWatch>(display_name_)) {}

bool X11ContentProvider::windows_changed() { return watch_->changed(); }

X11ContentProvider::~X11ContentProvider() = default;

vexil_core::Result<std::shared_ptr<X11ContentProvider::Session>, std::string>
X11ContentProvider::session() {
  std::lock_guard lock(mu_);
  if (session_ && !session_->conn->broken()) return session_;
  auto conn = Connection::open(display_name_);
  if (!conn.ok()) return vexil_core::Err{std::move(conn).error()};
  auto s = std::make_shared<Session>();
  s->conn = std::move(conn).value();
  s->grabber = std::make_unique<ImageGrabber>(*s->conn);
  s->randr_monitors = has_randr_monitors(*s->conn);
  s->composite = has_composite_0_2(*s->conn);
  const xcb_screen_t& screen = s->conn->screen();
  s->root_format = pixel_format(*s->conn, screen.root_depth, screen.root_visual);
  session_ = s;
  return s;
}

bool X11ContentProvider::uses_shm() {
  auto s = session();
  return s.ok() && s.value()->grabber->uses_shm();
}

vexil_core::Result<ShareableContent, CaptureError> X11ContentProvider::shareable_content(
    bool on_screen_only) {
  auto s = session();
  if (!s.ok()) return vexil_core::Err{x11_session_needed(s.error())};
  const Connection& conn = *s.value()->conn;
  ShareableContent content;
  content.displays = read_displays(conn, s.value()->randr_monitors);
  std::map<std::pair<int32_t, std::string>, bool> apps_seen;
  for (ClientWindow& w : list_client_windows(conn)) {
    if (w.desktop || (on_screen_only && !w.viewable)) continue;
    if (w.pid > 0 || !w.wm_class.class_name.empty()) {
      auto key = std::make_pair(w.pid, w.wm_class.class_name);
      if (!apps_seen[key]) {
        apps_seen[key] = true;
        content.applications.push_back({w.pid, w.wm_class.class_name, w.wm_class.class_name});
      }
    }
    ContentWindow cw;
    cw.id = w.id;
    cw.title = std::move(w.title);
    cw.app_name = std::move(w.wm_class.class_name);
    cw.pid = w.pid;
    cw.frame = pixels_to_points(content.displays,
                                Rect{double(w.x), double(w.y), double(w.width), double(w.height)});
    cw.layer = w.layer;
    cw.on_screen = w.viewable;
    cw.role = std::move(w.role);
    content.windows.push_back(std::move(cw));
  }
  return content;
}

std::vector<OnScreenWindow> X11ContentProvider::on_screen_windows() {
  auto s = session();
  if (!s.ok()) return {};
  const Connection& conn = *s.value()->conn;
  const auto displays = read_displays(conn, s.value()->randr_monitors);
  std::vector<OnScreenWindow> out;
  for (ClientWindow& w : list_client_windows(conn)) {
    if (!w.viewable || w.desktop) continue;
    const Rect frame = pixels_to_points(
        displays, Rect{double(w.x), double(w.y), double(w.width), double(w.height)});
    out.push_back({std::move(w.title), w.id, frame.x, frame.y,
                   std::max(uint32_t(std::lround(frame.width)), 1u),
                   std::max(uint32_t(std::lround(frame.height)), 1u), w.layer, w.pid,
                   std::move(w.role)});
  }
  return out;
}

std::optional<Point> X11ContentProvider::pointer_location() {
  auto s = session();
  if (!s.ok()) return std::nullopt;
  const Connection& conn = *s.value()->conn;
  auto p = reply(xcb_query_pointer_reply, conn.raw(), xcb_query_pointer(conn.raw(), conn.root()));
  if (!p || !p->same_screen) return std::nullopt;
  return pixels_to_points(read_displays(conn, s.value()->randr_monitors),
                          Point{double(p->root_x), double(p->root_y)});
}

std::optional<CursorImage> X11ContentProvider::cursor_image() {
  auto s = session();
  if (!s.ok()) return std::nullopt;
  const Connection& conn = *s.value()->conn;
  xcb_connection_t* c = conn.raw();
  if (!conn.has_extension(&xcb_xfixes_id)) return std::nullopt;
  // XFixes answers only after the client said which version it speaks.
  reply(xcb_xfixes_query_version_reply, c, xcb_xfixes_query_version(c, 4, 0));
  auto image = reply(xcb_xfixes_get_cursor_image_reply, c, xcb_xfixes_get_cursor_image(c));
  if (!image || image->width == 0 || image->height == 0) return std::nullopt;
  const uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(image.get());
  const int n = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
  const size_t pixels = size_t{image->width} * image->height;
  if (argb == nullptr || n < 0 || size_t(n) < pixels) return std::nullopt;
  CursorImage out;
  out.width = image->width;
  out.height = image->height;
  out.hot_x = image->xhot;
  out.hot_y = image->yhot;
  out.at = pixels_to_points(read_displays(conn, s.value()->randr_monitors),
                            Point{double(image->x), double(image->y)});
  out.pixels.resize(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    // Premultiplied ARGB in a 32-bit word: blue, green, red, alpha from the low byte up.
    const uint32_t v = argb[i];
    out.pixels[i * 4 + 0] = uint8_t(v);
    out.pixels[i * 4 + 1] = uint8_t(v >> 8);
    out.pixels[i * 4 + 2] = uint8_t(v >> 16);
    out.pixels[i * 4 + 3] = uint8_t(v >> 24);
  }
  return out;
}

std::optional<int32_t> X11ContentProvider::frontmost_pid() {
  auto s = session();
  if (!s.ok()) return std::nullopt;
  const Connection& conn = *s.value()->conn;
  auto active = active_window(conn);
  if (!active) return std::nullopt;
  return conn.window_pid(*active);
}

vexil_core::Result<BgraImage, std::string> X11ContentProvider::grab_display(
    const ContentDisplay& display, const PixelRect& area,
    const std::vector<uint64_t>& excluded_windows) {
  return grab_display_into(display, area, excluded_windows, {});
}

vexil_core::Result<BgraImage, std::string> X11ContentProvider::grab_display_into(
    const ContentDisplay& display, const PixelRect& area,
    const std::vector<uint64_t>& excluded_windows, std::vector<uint8_t> reuse) {
  // A root-window grab shows every mapped window, the program's own included: X11 cannot leave
  // single windows out of it, so own windows that must not show are hidden before the capture,
  // and the grab waits till they are off the area and what lay under them is drawn again; those
  // left on the screen for it (pins) are painted out of what it read.
  auto s = session();
  if (!s.ok()) return vexil_core::Err{x11_session_needed(s.error()).message()};
  Session& session = *s.value();
  if (!session.root_format) return vexil_core::Err{std::string("unsupported root visual")};
  const int64_t x = int64_t(display.pixel_x) + area.x;
  const int64_t y = int64_t(display.pixel_y) + area.y;
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
    return vexil_core::Err{std::string("area lies outside the screen")};
  }
  return grab_root_for_still(*session.conn, *session.grabber, *session.root_format,
                             {x, y, area.width, area.height}, excluded_windows, std::move(reuse));
}

vexil_core::Result<BgraImage, std::string> X11ContentProvider::grab_window(uint64_t window) {
  auto s = session();
  if (!s.ok()) return vexil_core::Err{x11_session_needed(s.error()).message()};
  Session& session = *s.value();
  const Connection& conn = *session.conn;
  xcb_connection_t* c = conn.raw();
  const std::string gone = "window " + std::to_string(window) + " does not exist or is closed";
  if (window == 0 || window > 0xffffffffu) return vexil_core::Err{gone};
  const auto w = static_cast<xcb_window_t>(window);

  auto attr = reply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w));
  auto geo = reply(xcb_get_geometry_reply, c, xcb_get_geometry(c, w));
  auto pos =
      reply(xcb_translate_coordinates_reply, c, xcb_translate_coordinates(c, w, conn.root(), 0, 0));
  auto top = top_level_of(conn, w);
  if (!attr || !geo || !pos || !top) return vexil_core::Err{gone};
  if (attr->map_state != XCB_MAP_STATE_VIEWABLE) {
    return vexil_core::Err{"window " + std::to_string(window) + " is not on screen"};
  }
  const IntRect rect{pos->dst_x, pos->dst_y, geo->width, geo->height};
  // Windows of ours taken off the screen for this still may be on their way off still (one the
  // window manager had yet to map): what covers the window is asked once they are gone.
  wait_for_repaint(conn.display_name(), {rect.x, rect.y, rect.w, rect.h}, {});
  auto root_geo = reply(xcb_get_geometry_reply, c, xcb_get_geometry(c, conn.root()));
  const IntRect screen{0, 0, root_geo ? root_geo->width : conn.screen().width_in_pixels,
                       root_geo ? root_geo->height : conn.screen().height_in_pixels};

  const bool whole_on_screen = rect.inside(screen);
  if (!session.root_format) return vexil_core::Err{std::string("unsupported root visual")};
  auto grab_root = [&](const IntRect& r) {
    return session.grabber->grab(conn.root(), *session.root_format, int32_t(r.x), int32_t(r.y),
                                 uint32_t(r.w), uint32_t(r.h));
  };
  // Fully visible: the screen shows exactly the window's own pixels.
  if (whole_on_screen && !covered_by_others(conn, *top, rect)) return grab_root(rect);

  if (!session.composite) {
    // Without Composite only the screen can be read: overlapping windows show.
    const int64_t x0 = std::max(rect.x, screen.x), y0 = std::max(rect.y, screen.y);
    const int64_t x1 = std::min(rect.x + rect.w, screen.x + screen.w);
    const int64_t y1 = std::min(rect.y + rect.h, screen.y + screen.h);
    if (x1 <= x0 || y1 <= y0) {
      return vexil_core::Err{"window " + std::to_string(window) + " is off screen"};
    }
    return grab_root({x0, y0, x1 - x0, y1 - y0});
  }

  // The top-level window's own backing pixmap holds the window with nothing above it.
  std::lock_guard lock(session.redirect_mu);
  auto top_attr = reply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, *top));
  auto top_geo = reply(xcb_get_geometry_reply, c, xcb_get_geometry(c, *top));
  auto in_top =
      reply(xcb_translate_coordinates_reply, c, xcb_translate_coordinates(c, w, *top, 0, 0));
  if (!top_attr || !top_geo || !in_top) return vexil_core::Err{gone};
  auto fmt = pixel_format(conn, top_geo->depth, top_attr->visual);
  if (!fmt) return vexil_core::Err{std::string("unsupported window visual")};

  bool redirected_here = false;
  std::optional<xcb_pixmap_t> pixmap =
      name_window_pixmap(conn, *top);  // a compositor redirected it
  if (!pixmap) {
    Reply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_composite_redirect_window_checked(c, *top, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    if (error) return vexil_core::Err{std::string("the window cannot be redirected")};
    redirected_here = true;
    // Parts that were covered or off screen are exposed now; let the client paint them.
    std::this_thread::sleep_for(kRepaintWait);
    pixmap = name_window_pixmap(conn, *top);
  }
  vexil_core::Result<BgraImage, std::string> image =
      vexil_core::Err{std::string("the window has no backing pixmap")};
  if (pixmap) {
    // The pixmap includes the top-level window's border.
    image = session.grabber->grab(*pixmap, *fmt, in_top->dst_x + top_geo->border_width,
                                  in_top->dst_y + top_geo->border_width, geo->width, geo->height);
    xcb_free_pixmap(c, *pixmap);
  }
  if (redirected_here) xcb_composite_unredirect_window(c, *top, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  xcb_flush(c);
  return image;
}

}  // namespace vexil_capture::x11
