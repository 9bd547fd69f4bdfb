#include "vexil_ui/x11/desktop.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_ui/x11/connection.h"

namespace vexil_ui::x11 {

std::string display_name() { return vexil_capture::x11::default_display(); }

bool display_answers() {
  xcb_connection_t* c = connect_to_display();
  const bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
  if (c) xcb_disconnect(c);
  return ok;
}

bool app_connection_alive() {
  xcb_connection_t* c = app_connection();
  return c != nullptr && xcb_connection_has_error(c) == 0;
}

std::vector<uint64_t> client_windows_front_to_back() {
  std::vector<uint64_t> out;
  auto conn = vexil_capture::x11::Connection::open();
  if (!conn.ok()) return out;
  for (const auto& client : vexil_capture::x11::list_client_windows(**conn))
    out.push_back(client.id);
  return out;
}

std::optional<uint32_t> window_pid(uint64_t window) {
  xcb_connection_t* c = connect_to_display();
  std::optional<uint32_t> pid;
  if (xcb_connection_has_error(c) == 0) {
    static const char kName[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
      xcb_get_property_reply_t* prop = xcb_get_property_reply(
          c, xcb_get_property(c, 0, xcb_window_t(window), atom->atom, XCB_ATOM_CARDINAL, 0, 1),
          nullptr);
      if (prop != nullptr && prop->format == 32 && xcb_get_property_value_length(prop) >= 4)
        pid = *static_cast<const uint32_t*>(xcb_get_property_value(prop));
      std::free(prop);
    }
    std::free(atom);
  }
  xcb_disconnect(c);
  return pid;
}

namespace {

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

PropertyReply property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                       uint32_t words) {
  return PropertyReply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, words), nullptr),
      &std::free);
}

}  // namespace

std::string window_manager_name() {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return {};
  const xcb_window_t root = root_window(c);
  auto check = property(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
  if (!check || check->format != 32 || xcb_get_property_value_length(check.get()) < 4) return {};
  const auto manager = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
  auto name = property(c, manager, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 64);
  if (!name || name->format != 8) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                     size_t(xcb_get_property_value_length(name.get())));
}

bool window_manager_tiles() {
  // Managers that lay their windows out in tiles by default.
  static constexpr std::array<std::string_view, 11> kTiling = {
      "i3",     "bspwm",    "awesome", "dwm",    "herbstluftwm", "qtile",
      "xmonad", "spectrwm", "leftwm",  "notion", "ratpoison"};
  std::string name = window_manager_name();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char ch) { return char(std::tolower(ch)); });
  return std::find(kTiling.begin(), kTiling.end(), name) != kTiling.end();
}

std::optional<bool> manager_floats(uint64_t window) {
  if (window_manager_name() != "i3") return std::nullopt;
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return std::nullopt;
  // i3 marks each window it floats, and takes the mark off when the window is tiled again.
  auto mark =
      property(c, xcb_window_t(window), atom(c, "I3_FLOATING_WINDOW"), XCB_ATOM_CARDINAL, 1);
  return mark && mark->format == 32 && xcb_get_property_value_length(mark.get()) >= 4;
}

namespace {

template <class T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

// The struts in a reply to _NET_WM_STRUT_PARTIAL, else to _NET_WM_STRUT, as left, right, top,
// bottom and their start and end (partial form).
std::optional<std::array<uint32_t, 12>> struts_in(const xcb_get_property_reply_t* partial,
                                                  const xcb_get_property_reply_t* whole) {
  std::array<uint32_t, 12> v{};
  if (partial != nullptr && partial->format == 32 && xcb_get_property_value_length(partial) >= 48) {
    std::memcpy(v.data(), xcb_get_property_value(partial), 48);
    return v;
  }
  if (whole != nullptr && whole->format == 32 && xcb_get_property_value_length(whole) >= 16) {
    std::memcpy(v.data(), xcb_get_property_value(whole), 16);
    // The whole edge.
    v[4] = v[6] = v[8] = v[10] = 0;
    v[5] = v[7] = v[9] = v[11] = UINT32_MAX;
    return v;
  }
  return std::nullopt;
}

struct Tree {
  std::vector<xcb_window_t> children;
  bool viewable = false;
};

// Each window's children and whether it is viewable: every question asked before the first
// answer is read, so a hundred windows cost one round trip.
std::vector<Tree> trees_of(xcb_connection_t* c, const std::vector<xcb_window_t>& windows,
                           bool with_children) {
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_query_tree_cookie_t> trees;
  for (xcb_window_t w : windows) {
    attributes.push_back(xcb_get_window_attributes(c, w));
    if (with_children) trees.push_back(xcb_query_tree(c, w));
  }
  std::vector<Tree> out(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    const Owned<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, attributes[i], nullptr), &std::free);
    out[i].viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    if (!with_children) continue;
    const Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, trees[i], nullptr),
                                             &std::free);
    if (!tree) continue;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    out[i].children.assign(kids, kids + xcb_query_tree_children_length(tree.get()));
  }
  return out;
}

// The viewable children of the root and, within each, its viewable children (a manager's frame
// and its client): where struts are set.
std::vector<xcb_window_t> viewable_tops_and_clients(xcb_connection_t* c, xcb_window_t root) {
  const std::vector<Tree> root_tree = trees_of(c, {root}, true);
  const std::vector<xcb_window_t>& tops = root_tree.front().children;
  const std::vector<Tree> top_trees = trees_of(c, tops, true);
  std::vector<xcb_window_t> windows, inner;
  for (size_t i = 0; i < tops.size(); ++i) {
    if (!top_trees[i].viewable) continue;
    windows.push_back(tops[i]);
    inner.insert(inner.end(), top_trees[i].children.begin(), top_trees[i].children.end());
  }
  // A client its program unmapped reserves nothing, though its manager's frame may stand a
  // moment longer.
  const std::vector<Tree> inner_trees = trees_of(c, inner, false);
  for (size_t i = 0; i < inner.size(); ++i)
    if (inner_trees[i].viewable) windows.push_back(inner[i]);
  return windows;
}

}  // namespace

RootRect room_beside_docks(RootRect screen) {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return screen;
  const xcb_window_t root = root_window(c);
  const Owned<xcb_get_geometry_reply_t> geo(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr), &std::free);
  if (!geo) return screen;
  const int64_t root_w = geo->width, root_h = geo->height;
  int64_t left = screen.x, top = screen.y;
  int64_t right = int64_t(screen.x) + screen.width, bottom = int64_t(screen.y) + screen.height;
  // Does the span [from, to] of an edge meet [lo, hi)?
  auto meets = [](uint32_t from, uint32_t to, int64_t lo, int64_t hi) {
    return int64_t(from) < hi && int64_t(to) >= lo;
  };
  const std::vector<xcb_window_t> windows = viewable_tops_and_clients(c, root);
  const xcb_atom_t partial_atom = atom(c, "_NET_WM_STRUT_PARTIAL");
  const xcb_atom_t whole_atom = atom(c, "_NET_WM_STRUT");
  std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
  for (xcb_window_t w : windows)
    asked.emplace_back(xcb_get_property(c, 0, w, partial_atom, XCB_ATOM_CARDINAL, 0, 12),
                       xcb_get_property(c, 0, w, whole_atom, XCB_ATOM_CARDINAL, 0, 4));
  for (const auto& [partial_cookie, whole_cookie] : asked) {
    const Owned<xcb_get_property_reply_t> partial(
        xcb_get_property_reply(c, partial_cookie, nullptr), &std::free);
    const Owned<xcb_get_property_reply_t> whole(xcb_get_property_reply(c, whole_cookie, nullptr),
                                                &std::free);
    const auto s = struts_in(partial.get(), whole.get());
    if (!s) continue;
    const auto& v = *s;
    if (v[0] > 0 && meets(v[4], v[5], screen.y, bottom)) left = std::max<int64_t>(left, v[0]);
    if (v[1] > 0 && meets(v[6], v[7], screen.y, bottom))
      right = std::min<int64_t>(right, root_w - v[1]);
    if (v[2] > 0 && meets(v[8], v[9], screen.x, right)) top = std::max<int64_t>(top, v[2]);
    if (v[3] > 0 && meets(v[10], v[11], screen.x, right))
      bottom = std::min<int64_t>(bottom, root_h - v[3]);
  }
  if (right <= left || bottom <= top) return screen;
  return {int(left), int(top), int(right - left), int(bottom - top)};
}

}  // namespace vexil_ui::x11
