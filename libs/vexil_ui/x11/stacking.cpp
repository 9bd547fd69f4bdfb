// The stacking of our windows on the server and under its window manager: the order they stand
// in, and putting it back once they are shown again.
#include <xcb/xcb.h>

#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "vexil_ui/x11/connection.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::x11 {

std::vector<QWidget*> bottom_to_top(std::vector<QWidget*> windows) {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr || windows.size() < 2) return windows;
  using TreeReply = std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)>;
  const auto tree = [c](xcb_query_tree_cookie_t cookie) {
    return TreeReply(xcb_query_tree_reply(c, cookie, nullptr), &std::free);
  };
  const xcb_window_t root = root_window(c);
  const TreeReply top = tree(xcb_query_tree(c, root));
  if (!top) return windows;
  // The root's children come bottom to top.
  const xcb_window_t* children = xcb_query_tree_children(top.get());
  const std::vector<xcb_window_t> stack(children,
                                        children + xcb_query_tree_children_length(top.get()));
  // A managed window sits in its manager's frame (and a frame may nest a few windows deep): each
  // level is asked for every window at once, one round trip a level.
  std::vector<xcb_window_t> at(windows.size());
  std::vector<long> place(windows.size(), -1);
  for (size_t i = 0; i < windows.size(); ++i)
    at[i] = static_cast<xcb_window_t>(windows[i]->winId());
  for (int depth = 0; depth < 8; ++depth) {
    std::vector<std::pair<size_t, xcb_query_tree_cookie_t>> asked;
    for (size_t i = 0; i < windows.size(); ++i)
      if (at[i] != XCB_WINDOW_NONE) asked.emplace_back(i, xcb_query_tree(c, at[i]));
    if (asked.empty()) break;
    for (const auto& [i, cookie] : asked) {
      const TreeReply up = tree(cookie);
      if (!up) {
        at[i] = XCB_WINDOW_NONE;
      } else if (up->parent == root) {
        const auto found = std::find(stack.begin(), stack.end(), at[i]);
        if (found != stack.end()) place[i] = static_cast<long>(found - stack.begin());
        at[i] = XCB_WINDOW_NONE;
      } else {
        at[i] = up->parent;
      }
    }
  }
  std::vector<std::pair<long, QWidget*>> placed;
  for (size_t i = 0; i < windows.size(); ++i) placed.emplace_back(place[i], windows[i]);
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < placed.size(); ++i) windows[i] = placed[i].second;
  return windows;
}

std::vector<uint64_t> stacking_from(const std::vector<QWidget*>& windows) {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr || windows.empty() || !window_manager_running(c)) return {};
  const xcb_atom_t list = atom(c, "_NET_CLIENT_LIST_STACKING");
  if (list == XCB_ATOM_NONE) return {};
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, root_window(c), list, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr),
      &std::free);
  if (!reply || reply->format != 32) return {};
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  const auto* end = data + std::max(xcb_get_property_value_length(reply.get()) / 4, 0);
  const auto* lowest = std::find_if(data, end, [&windows](uint32_t id) {
    return std::any_of(windows.begin(), windows.end(), [id](const QWidget* w) {
      return w != nullptr && w->testAttribute(Qt::WA_WState_Created) && w->winId() == id;
    });
  });
  return {lowest, end};
}

void restack_as(const std::vector<uint64_t>& stack) {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr || stack.empty() || !window_manager_running(c)) return;
  const xcb_atom_t restack = atom(c, "_NET_RESTACK_WINDOW");
  // Source 2: a pager-like request, which managers honour without focus-stealing checks.
  for (uint64_t id : stack)
    send_to_manager(c, static_cast<xcb_window_t>(id), restack,
                    {2, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
  xcb_flush(c);
}

}  // namespace vexil_ui::x11
