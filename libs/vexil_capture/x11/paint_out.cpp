#include "vexil_capture/x11/paint_out.h"

#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/shape.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "vexil_capture/own_windows.h"
#include "vexil_capture/x11/composite.h"

namespace vexil_capture::x11 {

namespace {

// How often (frames) a window is looked at again: a role may be set after the window appeared.
constexpr uint64_t kLookAgain = 30;
// How many frames in a row a window that tells nothing of itself is looked at again: a manager's
// frame gets its client a moment after it is mapped, and a window of ours missed then would be in
// the frames until the next look.
constexpr uint32_t kUntoldLooks = 120;
// How often (frames) the root's background is read again: a desktop tool may set another.
constexpr uint64_t kReadRootAgain = 120;

using Part = OwnWindowsPaintOut::Part;

Part intersect(const Part& a, const Part& b) {
  const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool empty(const Part& b) { return b.w <= 0 || b.h <= 0; }

// The smallest rectangle holding both.
Part bounding(const Part& a, const Part& b) {
  const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// The area `parts` cover as rectangles that do not overlap, band by band from the top: a hundred
// cascading pins are painted out once each pixel, not once for every pin over it.
std::vector<Part> disjoint(const std::vector<Part>& parts) {
  std::vector<int32_t> edges;
  for (const Part& p : parts) {
    if (empty(p)) continue;
    edges.push_back(p.y);
    edges.push_back(p.y + p.h);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<Part> out;
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const int32_t top = edges[i], bottom = edges[i + 1];
    spans.clear();
    for (const Part& p : parts)
      if (!empty(p) && p.y <= top && p.y + p.h >= bottom) spans.emplace_back(p.x, p.x + p.w);
    std::sort(spans.begin(), spans.end());
    for (size_t k = 0; k < spans.size();) {
      int32_t from = spans[k].first, to = spans[k].second;
      for (++k; k < spans.size() && spans[k].first <= to; ++k) to = std::max(to, spans[k].second);
      out.push_back({from, top, to - from, bottom - top});
    }
  }
  return out;
}

// Window types of our bars, notices, panels and menus (Qt's tool windows are utilities), as
// opposed to the windows the user works in.
constexpr const char* kHelperTypes[] = {
    "_NET_WM_WINDOW_TYPE_UTILITY",       "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",       "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_SPLASH"};

}  // namespace

bool left_out_of_recordings(std::string_view role) {
  while (!role.empty() && role.back() == ' ') role.remove_suffix(1);
  if (role == own_windows::kSpeakerNotesRole) return true;
  const auto kind = own_windows::kind_of_role(role);
  return kind && *kind != own_windows::Kind::ShotPin;
}

bool streams_paint_own_windows_out() {
  // With Composite or without (from the frame before), once there is a screen to stream.
  static const bool answer = Connection::open().ok();
  return answer;
}

OwnWindowsPaintOut::OwnWindowsPaintOut(const Connection& conn, ImageGrabber& grabber,
                                       Redirection redirection)
    : conn_(conn), grabber_(grabber) {
  const xcb_screen_t& screen = conn_.screen();
  root_format_ = pixel_format(conn_, screen.root_depth, screen.root_visual);
  shape_ = conn_.has_extension(&xcb_shape_id);
  own_pid_ = int32_t(getpid());
  for (const char* name : kHelperTypes) helper_types_.push_back(conn_.atom(name));
  if (!has_composite_0_2(conn_)) return;
  if (redirection == Redirection::HeldElsewhere) {
    held_elsewhere_ = true;
    redirected_ = true;
    return;
  }
  xcb_connection_t* c = conn_.raw();
  Reply<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_composite_redirect_subwindows_checked(
                               c, conn_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
  redirected_ = !error;
}

OwnWindowsPaintOut::~OwnWindowsPaintOut() {
  if (!redirected_ || held_elsewhere_) return;
  xcb_composite_unredirect_subwindows(conn_.raw(), conn_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  xcb_flush(conn_.raw());
}

bool OwnWindowsPaintOut::helper_type(const std::optional<Property>& type) const {
  if (!type) return false;
  const std::vector<uint32_t> types = type->u32_list();
  return std::any_of(types.begin(), types.end(), [&](uint32_t t) {
    return std::find(helper_types_.begin(), helper_types_.end(), t) != helper_types_.end();
  });
}

bool OwnWindowsPaintOut::is_ours(xcb_window_t child) {
  Seen& seen = seen_[child];
  const bool look_soon = !seen.told && seen.untold_looks < kUntoldLooks;
  if (seen.looked_at != 0 && !look_soon && frame_ - seen.looked_at < kLookAgain) return seen.ours;
  seen.looked_at = frame_;
  // The role is on the window itself or, under a window manager, on the client in its frame.
  xcb_connection_t* c = conn_.raw();
  std::vector<xcb_window_t> look{child}, level{child};
  for (int depth = 0; depth < 2 && !level.empty(); ++depth) {
    std::vector<xcb_window_t> next;
    for (xcb_window_t w : level) {
      auto tree = reply(xcb_query_tree_reply, c, xcb_query_tree(c, w));
      if (!tree) continue;
      const xcb_window_t* kids = xcb_query_tree_children(tree.get());
      next.insert(next.end(), kids, kids + xcb_query_tree_children_length(tree.get()));
    }
    look.insert(look.end(), next.begin(), next.end());
    level = std::move(next);
  }
  conn_.intern({"WM_WINDOW_ROLE", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE"});
  const xcb_atom_t asked[] = {conn_.atom("WM_WINDOW_ROLE"), conn_.atom("_NET_WM_PID"),
                              conn_.atom("_NET_WM_WINDOW_TYPE")};
  const auto props = conn_.properties(look, asked, 256);
  seen.ours = false;
  seen.told = std::any_of(props.begin(), props.end(), [&](const auto& p) { return p.has_value(); });
  if (!seen.told) ++seen.untold_looks;
  for (size_t i = 0; i < look.size() && !seen.ours; ++i) {
    const std::optional<Property>& role = props[i * 3];
    if (role && own_windows::kind_of_role(role->text()) == own_windows::Kind::ShotPin) break;
    seen.ours = (role && left_out_of_recordings(role->text())) ||
                (decode_pid(props[i * 3 + 1]) == own_pid_ && helper_type(props[i * 3 + 2]));
  }
  return seen.ours;
}

void OwnWindowsPaintOut::copy_from(xcb_drawable_t drawable, const PixelFormat& fmt, int32_t dx,
                                   int32_t dy, const Part& part, BgraImage& image, int32_t ox,
                                   int32_t oy) {
  auto grabbed =
      grabber_.grab(drawable, fmt, part.x - dx, part.y - dy, uint32_t(part.w), uint32_t(part.h));
  if (!grabbed.ok()) return;
  const BgraImage& p = grabbed.value();
  for (uint32_t row = 0; row < p.height; ++row)
    std::memcpy(
        &image.pixels[(size_t(part.y - oy + int32_t(row)) * image.width + size_t(part.x - ox)) * 4],
        &p.pixels[size_t(row) * p.width * 4], size_t(p.width) * 4);
}

// The root's children that are viewable and drawn, bottom to top; windows gone since are
// forgotten. Every child's place and state is asked at once: one round trip.
std::vector<OwnWindowsPaintOut::Child> OwnWindowsPaintOut::viewable_children() {
  xcb_connection_t* c = conn_.raw();
  auto tree = reply(xcb_query_tree_reply, c, xcb_query_tree(c, conn_.root()));
  if (!tree) return {};
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  const std::vector<xcb_window_t> stack(kids, kids + xcb_query_tree_children_length(tree.get()));
  std::erase_if(seen_, [&](const auto& entry) {
    return std::find(stack.begin(), stack.end(), entry.first) == stack.end();
  });
  std::vector<xcb_get_geometry_cookie_t> geo_cookies;
  std::vector<xcb_get_window_attributes_cookie_t> attr_cookies;
  for (xcb_window_t w : stack) {
    geo_cookies.push_back(xcb_get_geometry(c, w));
    attr_cookies.push_back(xcb_get_window_attributes(c, w));
  }
  std::vector<Child> shown;
  for (size_t i = 0; i < stack.size(); ++i) {
    auto geo = reply(xcb_get_geometry_reply, c, geo_cookies[i]);
    auto attr = reply(xcb_get_window_attributes_reply, c, attr_cookies[i]);
    if (!geo || !attr || attr->map_state != XCB_MAP_STATE_VIEWABLE ||
        attr->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
      continue;
    const int32_t b = geo->border_width;
    shown.push_back({stack[i], geo->x, geo->y, geo->width + 2 * b, geo->height + 2 * b,
                     attr->visual, geo->depth, false, attr->override_redirect != 0});
  }
  return shown;
}

// What our windows among `shown` cover of `frame` (marking them), each by its bounding shape
// where the server has shapes: a frame around an area is a ring, not the area.
std::vector<OwnWindowsPaintOut::Part> OwnWindowsPaintOut::covered_by_ours(std::vector<Child>& shown,
                                                                          const Part& frame) {
  for (Child& w : shown)
    if (!empty(intersect(w.box(), frame)) && is_ours(w.id)) w.ours = true;
  return covered_by_marked(shown, frame);
}

std::vector<OwnWindowsPaintOut::Part> OwnWindowsPaintOut::covered_by_marked(
    const std::vector<Child>& shown, const Part& frame) {
  xcb_connection_t* c = conn_.raw();
  std::vector<Part> covered;
  std::vector<std::pair<const Child*, xcb_shape_get_rectangles_cookie_t>> shapes;
  for (const Child& w : shown) {
    const Part over = intersect(w.box(), frame);
    if (empty(over) || !w.ours) continue;
    if (shape_)
      shapes.emplace_back(&w, xcb_shape_get_rectangles(c, w.id, XCB_SHAPE_SK_BOUNDING));
    else
      covered.push_back(over);
  }
  for (const auto& [w, cookie] : shapes) {
    const Part over = intersect(w->box(), frame);
    auto rects = reply(xcb_shape_get_rectangles_reply, c, cookie);
    if (!rects) {
      covered.push_back(over);
      continue;
    }
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(rects.get());
    for (int j = 0; j < xcb_shape_get_rectangles_rectangles_length(rects.get()); ++j) {
      const Part part = intersect({w->x + r[j].x, w->y + r[j].y, r[j].width, r[j].height}, over);
      if (!empty(part)) covered.push_back(part);
    }
  }
  return covered;
}

void OwnWindowsPaintOut::apply(BgraImage& image, int32_t x, int32_t y) {
  ++frame_;
  if (!root_format_) return;
  std::vector<Child> shown = viewable_children();
  const Part frame{x, y, int32_t(image.width), int32_t(image.height)};
  std::vector<Part> covered = covered_by_ours(shown, frame);
  // The image was read a moment before this look: a window of ours that moved, shrank or went
  // since stands in it where the last look saw it.
  std::vector<Part> seen_now = covered;
  for (const Part& before : covered_before_) {
    const Part part = intersect(before, frame);
    if (!empty(part)) covered.push_back(part);
  }
  covered_before_ = std::move(seen_now);
  desktop_picture_.reset();
  if (!covered.empty()) {
    const std::optional<Property> picture =
        conn_.property(conn_.root(), conn_.atom("_XROOTPMAP_ID"), 4);
    if (picture) desktop_picture_ = picture->first_u32();
  }
  if (redirected_) {
    if (!covered.empty()) paint_from_windows(shown, covered, image, x, y);
  } else {
    paint_from_frame_before(covered, image, x, y);
  }
}

OwnWindowsPaintOut::StillPaint OwnWindowsPaintOut::paint_out_of_still(
    BgraImage& image, int32_t x, int32_t y, const std::set<xcb_window_t>& left_out,
    const std::set<xcb_window_t>& off_screen) {
  ++frame_;
  StillPaint out;
  if (!root_format_ || left_out.empty()) return out;
  std::vector<Child> shown = viewable_children();
  std::erase_if(shown, [&](const Child& w) { return off_screen.count(w.id) > 0; });
  for (Child& w : shown) w.ours = left_out.count(w.id) > 0;
  out.covered =
      disjoint(covered_by_marked(shown, {x, y, int32_t(image.width), int32_t(image.height)}));
  if (out.covered.empty()) return out;
  // Another program's menu or tip may be drawn with what lay under it when it was mapped, our
  // windows included, until that program gets to paint it.
  const bool menu_over = std::any_of(shown.begin(), shown.end(), [&](const Child& w) {
    return !w.ours && w.override_redirect &&
           std::any_of(out.covered.begin(), out.covered.end(),
                       [&](const Part& r) { return !empty(intersect(w.box(), r)); }) &&
           conn_.window_pid(w.id) != own_pid_;
  });
  if (!redirected_ || menu_over) {
    out.faithful = false;
    return out;
  }
  desktop_picture_.reset();
  if (const auto picture = conn_.property(conn_.root(), conn_.atom("_XROOTPMAP_ID"), 4))
    desktop_picture_ = picture->first_u32();
  // A still reads the root's background only where it paints: a new window of that size each
  // time, not one of the whole screen.
  Part box = out.covered.front();
  for (const Part& r : out.covered) box = bounding(box, r);
  out.faithful = paint_from_windows(shown, out.covered, image, x, y, box);
  return out;
}

bool OwnWindowsPaintOut::copy_parts_from(xcb_drawable_t drawable, const PixelFormat& fmt,
                                         int32_t dx, int32_t dy, const Part& box,
                                         const std::vector<Part>& parts, BgraImage& image,
                                         int32_t ox, int32_t oy) {
  std::vector<Part> inside;
  Part read{};
  for (const Part& r : parts) {
    const Part part = intersect(r, box);
    if (empty(part)) continue;
    read = inside.empty() ? part : bounding(read, part);
    inside.push_back(part);
  }
  if (inside.empty()) return true;
  auto grabbed =
      grabber_.grab(drawable, fmt, read.x - dx, read.y - dy, uint32_t(read.w), uint32_t(read.h));
  if (!grabbed.ok()) return false;
  const BgraImage& p = grabbed.value();
  for (const Part& r : inside)
    for (int32_t row = 0; row < r.h; ++row)
      std::memcpy(&image.pixels[(size_t(r.y - oy + row) * image.width + size_t(r.x - ox)) * 4],
                  &p.pixels[(size_t(r.y - read.y + row) * p.width + size_t(r.x - read.x)) * 4],
                  size_t(r.w) * 4);
  return true;
}

bool OwnWindowsPaintOut::paint_from_windows(const std::vector<Child>& shown,
                                            const std::vector<Part>& covered, BgraImage& image,
                                            int32_t x, int32_t y,
                                            const std::optional<Part>& background_box) {
  xcb_connection_t* c = conn_.raw();
  // The desktop's picture in one read for all the parts; the root's background is read whole.
  const Part frame{x, y, int32_t(image.width), int32_t(image.height)};
  if (desktop_picture_ &&
      !copy_parts_from(*desktop_picture_, *root_format_, 0, 0, frame, covered, image, x, y))
    desktop_picture_.reset();
  // Without the root's background the parts are painted black: not what the screen shows.
  bool all = desktop_picture_ || root_background(background_box.value_or(frame)) != nullptr;
  if (!desktop_picture_)
    for (const Part& r : covered) paint_root(r, image, x, y, background_box);
  // Then every other window over the parts, bottom to top, from its own picture: parts that
  // overlap take the same pixels from each window, so one read of a window serves all of them.
  for (const Child& w : shown) {
    if (w.ours) continue;
    const bool over = std::any_of(covered.begin(), covered.end(),
                                  [&](const Part& r) { return !empty(intersect(w.box(), r)); });
    if (!over) continue;
    const auto fmt = pixel_format(conn_, w.depth, w.visual);
    const auto pixmap = name_window_pixmap(conn_, w.id);
    all = all && fmt && pixmap &&
          copy_parts_from(*pixmap, *fmt, w.x, w.y, w.box(), covered, image, x, y);
    if (pixmap) xcb_free_pixmap(c, *pixmap);
  }
  return all;
}

void OwnWindowsPaintOut::paint_from_frame_before(const std::vector<Part>& covered, BgraImage& image,
                                                 int32_t x, int32_t y) {
  const bool before = frame_before_ && frame_before_->image.width == image.width &&
                      frame_before_->image.height == image.height && frame_before_->at.x == x &&
                      frame_before_->at.y == y;
  if (!before && desktop_picture_) {
    for (const Part& r : covered) paint_root(r, image, x, y);
  } else if (!before) {
    extend_around(covered, image, x, y);
  } else {
    for (const Part& r : covered) {
      for (int32_t row = 0; row < r.h; ++row) {
        const size_t at = (size_t(r.y - y + row) * image.width + size_t(r.x - x)) * 4;
        std::memcpy(&image.pixels[at], &frame_before_->image.pixels[at], size_t(r.w) * 4);
      }
    }
  }
  if (!frame_before_) frame_before_ = Kept{BgraImage{}, Part{}, 0};
  frame_before_->image.width = image.width;
  frame_before_->image.height = image.height;
  frame_before_->image.pixels.assign(image.pixels.begin(), image.pixels.end());
  frame_before_->at = {x, y, int32_t(image.width), int32_t(image.height)};
  frame_before_->frame = frame_;
}

void OwnWindowsPaintOut::extend_around(std::vector<Part> covered, BgraImage& image, int32_t x,
                                       int32_t y) {
  auto inside_ours = [&](int32_t px, int32_t py) {
    return std::any_of(covered.begin(), covered.end(), [&](const Part& r) {
      return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
    });
  };
  // Top down, so a part under another one of ours takes the rows already drawn above it.
  std::sort(covered.begin(), covered.end(), [](const Part& a, const Part& b) { return a.y < b.y; });
  const int32_t bottom = y + int32_t(image.height);
  auto at = [&](int32_t col, int32_t row) {
    return &image.pixels[(size_t(row - y) * image.width + size_t(col - x)) * 4];
  };
  for (const Part& r : covered) {
    for (int32_t col = r.x; col < r.x + r.w; ++col) {
      // The rows just above and below the part, -1 where there is none of the frame's.
      const int32_t above = r.y > y ? r.y - 1 : -1;
      int32_t below = -1;
      for (int32_t row = r.y + r.h; row < bottom && below < 0; ++row)
        if (!inside_ours(col, row)) below = row;
      uint8_t up[4] = {0, 0, 0, 0xff}, down[4] = {0, 0, 0, 0xff};
      if (above >= 0) std::memcpy(up, at(col, above), 4);
      if (below >= 0) std::memcpy(down, at(col, below), 4);
      // Each pixel as the nearer edge shows it.
      for (int32_t row = r.y; row < r.y + r.h; ++row) {
        const bool from_above = above >= 0 && (below < 0 || row - above <= below - row);
        std::memcpy(at(col, row), from_above ? up : down, 4);
      }
    }
  }
}

void OwnWindowsPaintOut::paint_root(const Part& r, BgraImage& image, int32_t x, int32_t y,
                                    const std::optional<Part>& background_box) {
  if (desktop_picture_) {
    copy_from(*desktop_picture_, *root_format_, 0, 0, r, image, x, y);
    return;
  }
  const Part box = background_box.value_or(Part{x, y, int32_t(image.width), int32_t(image.height)});
  const BgraImage* background = root_background(box);
  for (int32_t row = 0; row < r.h; ++row) {
    const size_t at = (size_t(r.y - y + row) * image.width + size_t(r.x - x)) * 4;
    if (background) {
      const size_t from = (size_t(r.y - box.y + row) * size_t(box.w) + size_t(r.x - box.x)) * 4;
      std::memcpy(&image.pixels[at], &background->pixels[from], size_t(r.w) * 4);
      continue;
    }
    uint8_t* p = &image.pixels[at];
    for (int32_t col = 0; col < r.w; ++col, p += 4) p[0] = p[1] = p[2] = 0, p[3] = 0xff;
  }
}

const BgraImage* OwnWindowsPaintOut::root_background(const Part& frame) {
  if (!redirected_) return nullptr;
  Kept* kept = root_background_ ? &*root_background_ : nullptr;
  if (kept && kept->at.x == frame.x && kept->at.y == frame.y && kept->at.w == frame.w &&
      kept->at.h == frame.h && frame_ - kept->frame < kReadRootAgain)
    return &kept->image;
  root_background_.reset();
  xcb_connection_t* c = conn_.raw();
  const xcb_window_t w = xcb_generate_id(c);
  const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, conn_.root(), int16_t(frame.x), int16_t(frame.y),
                    uint16_t(frame.w), uint16_t(frame.h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
  // Redirected itself: the top-level windows may be redirected one by one, not as the root's.
  xcb_composite_redirect_window(c, w, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  const uint32_t bottom[] = {XCB_STACK_MODE_BELOW};
  xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, bottom);
  // It takes no input: a click in the moment it is there goes to the root.
  if (shape_)
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w, 0,
                         0, 0, nullptr);
  xcb_map_window(c, w);
  // Mapped, its picture holds the background the server painted: redirected, all of it.
  if (const auto pixmap = name_window_pixmap(conn_, w)) {
    auto grabbed =
        grabber_.grab(*pixmap, *root_format_, 0, 0, uint32_t(frame.w), uint32_t(frame.h));
    if (grabbed.ok()) root_background_ = Kept{std::move(grabbed).value(), frame, frame_};
    xcb_free_pixmap(c, *pixmap);
  }
  xcb_destroy_window(c, w);
  xcb_flush(c);
  return root_background_ ? &root_background_->image : nullptr;
}

}  // namespace vexil_capture::x11
