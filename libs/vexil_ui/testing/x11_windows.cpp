#include "vexil_ui/testing/x11_windows.h"

#include <xcb/xcb.h>

#include "vexil_capture/x11/connection.h"

namespace vexil_ui::testing {

namespace x11 = vexil_capture::x11;

std::vector<uint32_t> child_windows(const x11::Connection& c, uint32_t window) {
  auto tree = x11::reply(xcb_query_tree_reply, c.raw(), xcb_query_tree(c.raw(), window));
  if (!tree) return {};
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  return {kids, kids + xcb_query_tree_children_length(tree.get())};
}

bool viewable(const x11::Connection& c, uint32_t window) {
  auto attrs = x11::reply(xcb_get_window_attributes_reply, c.raw(),
                          xcb_get_window_attributes(c.raw(), window));
  return attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool title_matches(const std::string& title, const std::string& wanted) {
  const std::string tail = " \u2013 " + wanted;
  return title == wanted || (title.size() > tail.size() &&
                             title.compare(title.size() - tail.size(), tail.size(), tail) == 0);
}

std::string window_role_of(const x11::Connection& c, uint32_t window) {
  auto role = c.property(window, c.atom("WM_WINDOW_ROLE"), 256);
  if (!role) return {};
  return role->text();
}

std::string window_role_of(xcb_connection_t* c, uint32_t window) {
  auto role_atom =
      x11::reply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, 14, "WM_WINDOW_ROLE"));
  if (!role_atom) return {};
  auto r = x11::reply(xcb_get_property_reply, c,
                      xcb_get_property(c, 0, window, role_atom->atom, XCB_ATOM_STRING, 0, 64));
  if (!r || xcb_get_property_value_length(r.get()) <= 0) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                     size_t(xcb_get_property_value_length(r.get())));
}

std::vector<FoundWindow> find_titled(const x11::Connection& c, const std::string& title) {
  std::vector<FoundWindow> out;
  auto consider = [&](xcb_window_t w, xcb_window_t top) {
    const bool named = title_matches(c.window_title(w), title) || window_role_of(c, w) == title;
    if (!named || !viewable(c, w)) return;
    auto geo = x11::reply(xcb_get_geometry_reply, c.raw(), xcb_get_geometry(c.raw(), w));
    auto at = x11::reply(xcb_translate_coordinates_reply, c.raw(),
                         xcb_translate_coordinates(c.raw(), w, c.root(), 0, 0));
    if (!geo || !at) return;
    out.push_back({w, top, at->dst_x, at->dst_y, geo->width, geo->height});
  };
  for (xcb_window_t top : child_windows(c, c.root())) {
    consider(top, top);
    for (xcb_window_t kid : child_windows(c, top)) consider(kid, top);
  }
  return out;
}

}  // namespace vexil_ui::testing
