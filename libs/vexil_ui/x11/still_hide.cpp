// Our windows taken off the screen for a still, in one batch: every question about them goes out
// before the first answer is read and the redirections (or unmaps) go out together, so a hundred
// pins cost the round trips of one window, not a hundred times them, and the window manager has
// nothing to do for them. Where the still can paint them out of its picture instead (pins, while
// the root's children are kept redirected), they stay on the screen.
#include <xcb/xcb.h>

#include <QObject>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_capture/x11/repaint_wait.h"
#include "vexil_capture/x11/still_compose.h"
#include "vexil_ui/x11/connection.h"
#include "vexil_ui/x11/win.h"
#include "vexil_ui/x11/wm_state.h"

namespace vexil_ui::x11 {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Asked {
  xcb_get_window_attributes_cookie_t attributes{};
  xcb_get_property_cookie_t wm_state{}, state{}, desktop{};
};

// The 32-bit values of a property reply.
std::vector<uint32_t> values(xcb_get_property_reply_t* reply) {
  if (reply == nullptr || reply->format != 32) return {};
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
  return {data, data + std::max(xcb_get_property_value_length(reply) / 4, 0)};
}

}  // namespace

std::vector<uint64_t> hide_for_still(const std::vector<QWidget*>& windows, bool withdraw) {
  std::vector<uint64_t> held(windows.size(), 0);
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr || windows.empty()) return held;
  intern_atoms(c, {"WM_STATE", "_NET_WM_STATE", "_NET_WM_DESKTOP", "_NET_WM_STATE_SKIP_TASKBAR",
                   "_NET_WM_STATE_SKIP_PAGER"});
  const xcb_atom_t wm_state = atom(c, "WM_STATE");
  const xcb_atom_t state = atom(c, "_NET_WM_STATE");
  const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
  const bool managed = window_manager_running(c);
  std::vector<std::optional<Asked>> asked(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    QWidget* w = windows[i];
    if (w == nullptr || !w->isWindow() || !w->testAttribute(Qt::WA_WState_Created)) continue;
    const auto id = static_cast<xcb_window_t>(w->winId());
    asked[i] = Asked{xcb_get_window_attributes(c, id),
                     xcb_get_property(c, 0, id, wm_state, wm_state, 0, 1),
                     xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64),
                     xcb_get_property(c, 0, id, desktop, XCB_ATOM_CARDINAL, 0, 1)};
  }
  // Mapped windows are drawn off the screen where the server lets us, with no window manager
  // involved; those it refuses are withdrawn, their manager's state kept for the map again, and
  // those waiting for their manager are left to the grab.
  std::vector<size_t> mapped_at;
  std::vector<size_t> pending_at;
  std::vector<std::vector<uint32_t>> kept_states(windows.size());
  std::vector<std::optional<uint32_t>> kept_desktop(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    if (!asked[i]) continue;
    QWidget* w = windows[i];
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, asked[i]->attributes, nullptr), &std::free);
    const Reply<xcb_get_property_reply_t> wm(xcb_get_property_reply(c, asked[i]->wm_state, nullptr),
                                             &std::free);
    const Reply<xcb_get_property_reply_t> states(
        xcb_get_property_reply(c, asked[i]->state, nullptr), &std::free);
    const Reply<xcb_get_property_reply_t> desk(
        xcb_get_property_reply(c, asked[i]->desktop, nullptr), &std::free);
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    // WM_STATE 3: iconified by the manager, unmapped on purpose. A window whose map waits for the
    // manager is left to the grab, which takes it off once the manager has mapped it.
    const std::vector<uint32_t> wm_values = values(wm.get());
    const bool iconic = !wm_values.empty() && wm_values.front() == 3;
    const bool pending = !mapped && managed && w->isVisible() && !w->isMinimized() &&
                         !w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) && !iconic;
    if (!mapped && !pending) continue;
    (mapped ? mapped_at : pending_at).push_back(i);
    kept_states[i] = values(states.get());
    const std::vector<uint32_t> on = values(desk.get());
    if (!on.empty()) kept_desktop[i] = on.front();
  }
  std::vector<uint64_t> mapped_ids;
  for (size_t i : mapped_at) mapped_ids.push_back(static_cast<uint64_t>(windows[i]->winId()));
  const std::vector<uint64_t> tops = withdraw
                                         ? std::vector<uint64_t>(mapped_ids.size(), 0)
                                         : vexil_capture::x11::redirect_off_screen(c, mapped_ids);
  std::vector<vexil_capture::x11::ScreenRect> rects;
  std::vector<xcb_window_t> withdrawn;
  auto take_off = [&](size_t i, bool pending) {
    QWidget* w = windows[i];
    keep_wm_state_as(w, kept_states[i], kept_desktop[i]);
    held[i] = static_cast<uint64_t>(w->winId());
    vexil_capture::x11::hold_window_off(held[i], pending);
    if (!pending) withdrawn.push_back(static_cast<xcb_window_t>(held[i]));
  };
  for (size_t k = 0; k < mapped_at.size(); ++k) {
    QWidget* w = windows[mapped_at[k]];
    const QRect frame = w->frameGeometry();
    rects.push_back({frame.x(), frame.y(), frame.width(), frame.height()});
    if (tops[k] == 0) {
      take_off(mapped_at[k], false);
      continue;
    }
    held[mapped_at[k]] = static_cast<uint64_t>(w->winId());
    keep_drawn_off_screen(w, tops[k]);
  }
  for (size_t i : pending_at) {
    const QRect frame = windows[i]->frameGeometry();
    rects.push_back({frame.x(), frame.y(), frame.width(), frame.height()});
    take_off(i, true);
  }
  vexil_capture::x11::note_windows_hidden(rects);
  for (xcb_window_t id : withdrawn) withdraw_window(c, id);
  return held;
}

void compose_stills_while_alive(QWidget* window) {
  if (window == nullptr || main_thread_connection() == nullptr) return;
  const auto id = static_cast<uint64_t>(window->winId());
  vexil_capture::x11::hold_still_composition(id);
  QObject::connect(window, &QObject::destroyed,
                   [id] { vexil_capture::x11::release_still_composition(id); });
}

bool stills_paint_windows_out() {
  return vexil_capture::x11::still_composition_held() && !compositing_manager_running();
}

std::vector<uint64_t> leave_on_screen_for_still(const std::vector<QWidget*>& windows) {
  std::vector<uint64_t> held(windows.size(), 0);
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return held;
  std::vector<std::optional<xcb_get_window_attributes_cookie_t>> asked(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    const QWidget* w = windows[i];
    if (w != nullptr && w->isWindow() && w->testAttribute(Qt::WA_WState_Created))
      asked[i] = xcb_get_window_attributes(c, static_cast<xcb_window_t>(w->winId()));
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    if (!asked[i]) continue;
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, *asked[i], nullptr), &std::free);
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
      held[i] = static_cast<uint64_t>(windows[i]->winId());
  }
  std::vector<uint64_t> left;
  for (uint64_t id : held)
    if (id != 0) left.push_back(id);
  vexil_capture::x11::leave_out_of_still(left);
  return held;
}

void end_leave_on_screen(const std::vector<uint64_t>& held) {
  vexil_capture::x11::end_leaving_out_of_still(held);
}

}  // namespace vexil_ui::x11
