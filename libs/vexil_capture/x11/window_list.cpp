#include "vexil_capture/x11/window_list.h"

#include <algorithm>
#include <deque>

namespace vexil_capture::x11 {

namespace {

// Atoms the list reads, interned once per call (cached by the connection).
struct ListAtoms {
  xcb_atom_t net_wm_name, wm_state, net_wm_pid, type, state, role;
  xcb_atom_t type_desktop, type_dock, type_utility, type_toolbar;
  std::vector<xcb_atom_t> popup_types;
  xcb_atom_t state_above, state_hidden;

  explicit ListAtoms(const Connection& c) {
    c.intern({"_NET_WM_NAME", "WM_STATE", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
              "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
              "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR",
              "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
              "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
              "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
              "_NET_WM_WINDOW_TYPE_DND", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN",
              "WM_WINDOW_ROLE"});
    net_wm_name = c.atom("_NET_WM_NAME");
    wm_state = c.atom("WM_STATE");
    net_wm_pid = c.atom("_NET_WM_PID");
    type = c.atom("_NET_WM_WINDOW_TYPE");
    state = c.atom("_NET_WM_STATE");
    role = c.atom("WM_WINDOW_ROLE");
    type_desktop = c.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    type_dock = c.atom("_NET_WM_WINDOW_TYPE_DOCK");
    type_utility = c.atom("_NET_WM_WINDOW_TYPE_UTILITY");
    type_toolbar = c.atom("_NET_WM_WINDOW_TYPE_TOOLBAR");
    for (const char* n : {"_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                          "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
                          "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
                          "_NET_WM_WINDOW_TYPE_DND"}) {
      popup_types.push_back(c.atom(n));
    }
    state_above = c.atom("_NET_WM_STATE_ABOVE");
    state_hidden = c.atom("_NET_WM_STATE_HIDDEN");
  }
};

bool has(const std::vector<uint32_t>& list, xcb_atom_t a) {
  return a != XCB_ATOM_NONE && std::find(list.begin(), list.end(), a) != list.end();
}

int32_t layer_of(const ListAtoms& a, const std::vector<uint32_t>& types,
                 const std::vector<uint32_t>& states, bool override_redirect) {
  if (override_redirect) return kLayerPopUp;
  for (xcb_atom_t t : a.popup_types) {
    if (has(types, t)) return kLayerPopUp;
  }
  if (has(types, a.type_dock)) return kLayerDock;
  if (has(types, a.type_utility) || has(types, a.type_toolbar) || has(states, a.state_above)) {
    return kLayerFloating;
  }
  return kLayerNormal;
}

std::vector<xcb_window_t> children_of(const Connection& conn, xcb_window_t window) {
  auto tree = reply(xcb_query_tree_reply, conn.raw(), xcb_query_tree(conn.raw(), window));
  if (!tree) return {};
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  return std::vector<xcb_window_t>(kids, kids + xcb_query_tree_children_length(tree.get()));
}

// The client window inside a top-level window without EWMH: the window itself or the nearest
// descendant carrying WM_STATE (set by ICCCM window managers on the windows they manage).
xcb_window_t client_of(const Connection& conn, xcb_window_t top, xcb_atom_t wm_state) {
  if (wm_state == XCB_ATOM_NONE || conn.property(top, wm_state, 8)) return top;
  std::deque<std::pair<xcb_window_t, int>> queue{{top, 0}};
  while (!queue.empty()) {
    auto [w, depth] = queue.front();
    queue.pop_front();
    if (depth >= 3) continue;
    for (xcb_window_t kid : children_of(conn, w)) {
      if (conn.property(kid, wm_state, 8)) return kid;
      queue.emplace_back(kid, depth + 1);
    }
  }
  return top;
}

// Under a window manager the client list leaves out override-redirect windows (menus, tooltips,
// notifications that place themselves): they are children of the root that the manager never
// takes in. The mapped ones on the screen are put into the list (bottom to top) where the root's
// stacking order has them: below the first client whose frame the server stacks above them.
void add_override_redirect(const Connection& conn, std::vector<xcb_window_t>& ids,
                           std::vector<xcb_window_t>& frames) {
  xcb_connection_t* c = conn.raw();
  const std::vector<xcb_window_t> stacked = children_of(conn, conn.root());
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  cookies.reserve(stacked.size());
  for (xcb_window_t w : stacked) cookies.push_back(xcb_get_window_attributes(c, w));
  std::vector<size_t> mapped;  // indices into `stacked`
  for (size_t k = 0; k < stacked.size(); ++k) {
    auto attr = reply(xcb_get_window_attributes_reply, c, cookies[k]);
    if (!attr || !attr->override_redirect || attr->map_state != XCB_MAP_STATE_VIEWABLE ||
        attr->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
      continue;
    if (std::find(frames.begin(), frames.end(), stacked[k]) != frames.end()) continue;
    mapped.push_back(k);
  }
  // Helpers kept mapped off the screen (a manager's own check window) are nothing anyone sees.
  std::vector<xcb_get_geometry_cookie_t> geo_cookies;
  geo_cookies.reserve(mapped.size());
  for (size_t k : mapped) geo_cookies.push_back(xcb_get_geometry(c, stacked[k]));
  const xcb_screen_t& screen = conn.screen();
  std::vector<size_t> popups;
  for (size_t m = 0; m < mapped.size(); ++m) {
    auto geo = reply(xcb_get_geometry_reply, c, geo_cookies[m]);
    if (!geo || geo->x + int32_t(geo->width) <= 0 || geo->y + int32_t(geo->height) <= 0 ||
        geo->x >= int32_t(screen.width_in_pixels) || geo->y >= int32_t(screen.height_in_pixels))
      continue;
    popups.push_back(mapped[m]);
  }
  if (popups.empty()) return;
  std::vector<xcb_window_t> merged_ids, merged_frames;
  merged_ids.reserve(ids.size() + popups.size());
  merged_frames.reserve(ids.size() + popups.size());
  size_t next = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    const auto at = std::find(stacked.begin(), stacked.end(), frames[i]);
    if (at != stacked.end()) {
      const size_t place = size_t(at - stacked.begin());
      for (; next < popups.size() && popups[next] < place; ++next) {
        merged_ids.push_back(stacked[popups[next]]);
        merged_frames.push_back(stacked[popups[next]]);
      }
    }
    merged_ids.push_back(ids[i]);
    merged_frames.push_back(frames[i]);
  }
  for (; next < popups.size(); ++next) {
    merged_ids.push_back(stacked[popups[next]]);
    merged_frames.push_back(stacked[popups[next]]);
  }
  ids = std::move(merged_ids);
  frames = std::move(merged_frames);
}

}  // namespace

std::optional<xcb_window_t> ewmh_window_manager(const Connection& conn) {
  const xcb_atom_t check = conn.atom("_NET_SUPPORTING_WM_CHECK");
  auto on_root = conn.property(conn.root(), check, 4);
  auto w = on_root ? on_root->first_u32() : std::nullopt;
  if (!w || *w == XCB_WINDOW_NONE) return std::nullopt;
  auto on_child = conn.property(*w, check, 4);
  if (!on_child || on_child->first_u32() != w) return std::nullopt;  // left over from a dead WM
  return *w;
}

std::vector<xcb_window_t> top_levels_of(xcb_connection_t* c,
                                        const std::vector<xcb_window_t>& windows) {
  std::vector<xcb_window_t> current = windows;
  std::vector<xcb_window_t> result(windows.size(), XCB_WINDOW_NONE);
  std::vector<size_t> pending(windows.size());
  for (size_t i = 0; i < pending.size(); ++i) pending[i] = i;
  for (int round = 0; round < 16 && !pending.empty(); ++round) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    for (size_t i : pending) cookies.push_back(xcb_query_tree(c, current[i]));
    std::vector<size_t> next;
    for (size_t k = 0; k < pending.size(); ++k) {
      const size_t i = pending[k];
      auto tree = reply(xcb_query_tree_reply, c, cookies[k]);
      if (!tree || tree->parent == XCB_WINDOW_NONE) continue;  // gone, or the root itself
      if (tree->parent == tree->root) {
        result[i] = current[i];
      } else {
        current[i] = tree->parent;
        next.push_back(i);
      }
    }
    pending = std::move(next);
  }
  return result;
}

std::vector<xcb_window_t> top_levels_of(const Connection& conn,
                                        const std::vector<xcb_window_t>& windows) {
  return top_levels_of(conn.raw(), windows);
}

std::optional<xcb_window_t> top_level_of(const Connection& conn, xcb_window_t window) {
  xcb_window_t top = top_levels_of(conn, {window})[0];
  if (top == XCB_WINDOW_NONE) return std::nullopt;
  return top;
}

std::optional<xcb_window_t> active_window(const Connection& conn) {
  if (ewmh_window_manager(conn)) {
    auto active = conn.property(conn.root(), conn.atom("_NET_ACTIVE_WINDOW"), 4);
    auto w = active ? active->first_u32() : std::nullopt;
    if (w && *w != XCB_WINDOW_NONE) return *w;
    return std::nullopt;
  }
  auto focus = reply(xcb_get_input_focus_reply, conn.raw(), xcb_get_input_focus(conn.raw()));
  if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
      focus->focus == conn.root()) {
    return std::nullopt;
  }
  auto top = top_level_of(conn, focus->focus);
  if (!top) return std::nullopt;
  return client_of(conn, *top, conn.atom("WM_STATE"));
}

std::vector<ClientWindow> list_client_windows(const Connection& conn) {
  const ListAtoms a(conn);
  xcb_connection_t* c = conn.raw();

  // Bottom to top.
  std::vector<xcb_window_t> ids;
  std::vector<xcb_window_t> frames;
  if (ewmh_window_manager(conn)) {
    ids = conn.u32_list(conn.root(), "_NET_CLIENT_LIST_STACKING");
    if (ids.empty()) ids = conn.u32_list(conn.root(), "_NET_CLIENT_LIST");
    frames = top_levels_of(conn, ids);
    add_override_redirect(conn, ids, frames);
  } else {
    frames = children_of(conn, conn.root());
    // Only a non-EWMH reparenting window manager sets WM_STATE on client windows inside frames;
    // without any window manager the children of the root are the clients.
    for (xcb_window_t f : frames) ids.push_back(client_of(conn, f, a.wm_state));
  }

  const size_t n = ids.size();
  std::vector<xcb_get_window_attributes_cookie_t> attr_cookies(n);
  std::vector<xcb_get_geometry_cookie_t> geo_cookies(n);
  std::vector<xcb_translate_coordinates_cookie_t> pos_cookies(n);
  for (size_t i = 0; i < n; ++i) {
    attr_cookies[i] = xcb_get_window_attributes(c, ids[i]);
    geo_cookies[i] = xcb_get_geometry(c, ids[i]);
    pos_cookies[i] = xcb_translate_coordinates(c, ids[i], conn.root(), 0, 0);
  }
  const xcb_atom_t props[] = {
      a.net_wm_name, XCB_ATOM_WM_NAME, XCB_ATOM_WM_CLASS, a.net_wm_pid, a.type, a.state, a.role};
  constexpr size_t kProps = std::size(props);
  const auto values = conn.properties(ids, props);

  std::vector<ClientWindow> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    auto attr = reply(xcb_get_window_attributes_reply, c, attr_cookies[i]);
    auto geo = reply(xcb_get_geometry_reply, c, geo_cookies[i]);
    auto pos = reply(xcb_translate_coordinates_reply, c, pos_cookies[i]);
    if (!attr || !geo || !pos || frames[i] == XCB_WINDOW_NONE) continue;  // gone meanwhile
    if (attr->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
    const auto* v = &values[i * kProps];
    const std::vector<uint32_t> types = v[4] ? v[4]->u32_list() : std::vector<uint32_t>{};
    const std::vector<uint32_t> states = v[5] ? v[5]->u32_list() : std::vector<uint32_t>{};
    ClientWindow w;
    w.id = ids[i];
    w.frame = frames[i];
    w.title = decode_title(v[0], v[1]);
    if (v[6] && v[6]->format == 8) w.role = v[6]->text();
    w.wm_class = decode_wm_class(v[2]);
    w.pid = decode_pid(v[3]).value_or(0);
    w.x = pos->dst_x;
    w.y = pos->dst_y;
    w.width = geo->width;
    w.height = geo->height;
    w.layer = layer_of(a, types, states, attr->override_redirect != 0);
    w.viewable = attr->map_state == XCB_MAP_STATE_VIEWABLE && !has(states, a.state_hidden);
    w.desktop = has(types, a.type_desktop);
    out.push_back(std::move(w));
  }
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace vexil_capture::x11
