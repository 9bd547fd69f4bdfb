#include "vexil_ui/testing/desktop_probe.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>

#include "vexil_capture/x11/connection.h"
#include "vexil_ui/testing/x11_windows.h"

namespace vexil_ui::testing {

namespace x11 = vexil_capture::x11;

namespace {

bool has_atom(const std::vector<uint32_t>& list, xcb_atom_t atom) {
  return std::find(list.begin(), list.end(), atom) != list.end();
}

std::vector<xcb_rectangle_t> shape_rectangles(xcb_connection_t* c, xcb_window_t w,
                                              xcb_shape_kind_t kind) {
  auto r = x11::reply(xcb_shape_get_rectangles_reply, c, xcb_shape_get_rectangles(c, w, kind));
  if (!r) return {};
  const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r.get());
  return {rects, rects + xcb_shape_get_rectangles_rectangles_length(r.get())};
}

bool inside(const std::vector<xcb_rectangle_t>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(), [&](const xcb_rectangle_t& r) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
  });
}

}  // namespace

bool ShownWindow::overlaps(const ShownWindow& o) const {
  return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
}

DesktopProbe::DesktopProbe(const x11::Connection& c, pid_t program) : c_(c), program_(program) {
  c_.intern({"_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG",
             "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
             "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_TOOLTIP", "WM_PROTOCOLS",
             "WM_DELETE_WINDOW"});
}

std::vector<ShownWindow> DesktopProbe::windows() const {
  std::vector<ShownWindow> out;
  const auto tops = child_windows(c_, c_.root());
  for (size_t i = 0; i < tops.size(); ++i) {
    auto top_attrs = x11::reply(xcb_get_window_attributes_reply, c_.raw(),
                                xcb_get_window_attributes(c_.raw(), tops[i]));
    if (!top_attrs || top_attrs->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    // The client is the top window itself, or inside a frame (one or two levels down).
    std::vector<xcb_window_t> candidates{tops[i]};
    for (xcb_window_t kid : child_windows(c_, tops[i])) {
      candidates.push_back(kid);
      for (xcb_window_t grandkid : child_windows(c_, kid)) candidates.push_back(grandkid);
    }
    for (xcb_window_t w : candidates) {
      const auto pid = c_.property(w, c_.atom("_NET_WM_PID"), 4);
      if (!pid || pid->first_u32() != uint32_t(program_) || !testing::viewable(c_, w)) continue;
      ShownWindow s;
      s.client = w;
      s.top = tops[i];
      s.stack = int(i);
      s.role = window_role_of(c_, w);
      s.title = c_.window_title(w);
      s.override_redirect = top_attrs->override_redirect != 0;
      auto geo = x11::reply(xcb_get_geometry_reply, c_.raw(), xcb_get_geometry(c_.raw(), w));
      auto at = x11::reply(xcb_translate_coordinates_reply, c_.raw(),
                           xcb_translate_coordinates(c_.raw(), w, c_.root(), 0, 0));
      if (!geo || !at) continue;
      s.x = at->dst_x, s.y = at->dst_y, s.width = geo->width, s.height = geo->height;
      const auto types = c_.property(w, c_.atom("_NET_WM_WINDOW_TYPE"), 64);
      const std::vector<uint32_t> type_list = types ? types->u32_list() : std::vector<uint32_t>{};
      s.question = has_atom(type_list, c_.atom("_NET_WM_WINDOW_TYPE_DIALOG"));
      for (const char* popup :
           {"_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
            "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_TOOLTIP"})
        s.popup = s.popup || has_atom(type_list, c_.atom(popup));
      out.push_back(std::move(s));
      break;
    }
  }
  return out;
}

uint32_t DesktopProbe::focused_client(const std::vector<ShownWindow>& shown) const {
  auto focus = x11::reply(xcb_get_input_focus_reply, c_.raw(), xcb_get_input_focus(c_.raw()));
  xcb_window_t at = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
  for (int depth = 0; at != XCB_WINDOW_NONE && at != c_.root() && depth < 8; ++depth) {
    for (const ShownWindow& w : shown)
      if (w.client == at) return at;
    auto tree = x11::reply(xcb_query_tree_reply, c_.raw(), xcb_query_tree(c_.raw(), at));
    at = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
  }
  return 0;
}

bool DesktopProbe::exists(uint32_t window) const {
  return x11::reply(xcb_get_window_attributes_reply, c_.raw(),
                    xcb_get_window_attributes(c_.raw(), window)) != nullptr;
}

bool DesktopProbe::viewable(uint32_t window) const { return testing::viewable(c_, window); }

bool DesktopProbe::keyboard_held_elsewhere() const {
  auto r = x11::reply(xcb_grab_keyboard_reply, c_.raw(),
                      xcb_grab_keyboard(c_.raw(), 0, c_.root(), XCB_CURRENT_TIME,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  if (r && r->status == XCB_GRAB_STATUS_SUCCESS) {
    xcb_ungrab_keyboard(c_.raw(), XCB_CURRENT_TIME);
    xcb_flush(c_.raw());
    return false;
  }
  return r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

bool DesktopProbe::pointer_held_elsewhere() const {
  auto r = x11::reply(xcb_grab_pointer_reply, c_.raw(),
                      xcb_grab_pointer(c_.raw(), 0, c_.root(), 0, XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME));
  if (r && r->status == XCB_GRAB_STATUS_SUCCESS) {
    xcb_ungrab_pointer(c_.raw(), XCB_CURRENT_TIME);
    xcb_flush(c_.raw());
    return false;
  }
  return r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

double DesktopProbe::input_gaps(uint32_t window) const {
  auto geo = x11::reply(xcb_get_geometry_reply, c_.raw(), xcb_get_geometry(c_.raw(), window));
  if (!geo) return 0;
  const auto bounding = shape_rectangles(c_.raw(), window, XCB_SHAPE_SK_BOUNDING);
  const auto input = shape_rectangles(c_.raw(), window, XCB_SHAPE_SK_INPUT);
  constexpr int kColumns = 48, kRows = 27;
  int in_bounding = 0, left_out = 0;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const int x = (2 * column + 1) * geo->width / (2 * kColumns);
      const int y = (2 * row + 1) * geo->height / (2 * kRows);
      if (!inside(bounding, x, y)) continue;
      ++in_bounding;
      left_out += !inside(input, x, y);
    }
  return in_bounding == 0 ? 0 : double(left_out) / in_bounding;
}

void DesktopProbe::ask_to_close(uint32_t window) const {
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = c_.atom("WM_PROTOCOLS");
  event.data.data32[0] = c_.atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c_.raw(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c_.raw());
}

int DesktopProbe::screen_width() const { return c_.screen().width_in_pixels; }
int DesktopProbe::screen_height() const { return c_.screen().height_in_pixels; }

}  // namespace vexil_ui::testing
