// The window helpers of win.h over Qt and the application's xcb connection.
#include "vexil_ui/x11/win.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vexil_capture/own_windows.h"
#include "vexil_capture/x11/paint_out.h"
#include "vexil_capture/x11/repaint_wait.h"
#include "vexil_ui/x11/connection.h"
#include "vexil_ui/x11/input_shape.h"
#include "vexil_ui/x11/taskbar.h"
#include "vexil_ui/x11/wm_state.h"

namespace vexil_ui::x11 {

namespace {

constexpr char kLevelProperty[] = "vexil_window_level";
constexpr double kMinWidth = 80;
constexpr double kMinHeight = 60;

// A top-level widget on the main thread of an xcb application.
xcb_connection_t* native(const QWidget* window) {
  if (window == nullptr || !window->isWindow()) return nullptr;
  return main_thread_connection();
}

bool is_override_redirect(const QWidget* window) {
  return window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

template <class Fn>
void for_each_top_level(Fn&& fn) {
  for (QWidget* w : QApplication::topLevelWidgets()) fn(w);
}

void restack_above(xcb_connection_t* c, const QWidget* window) {
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (!is_override_redirect(window) && window_manager_running(c)) {
    // A managed window is restacked by its manager; source 2 says a pager-like request, which
    // managers honour without focus-stealing checks.
    send_to_manager(c, id, atom(c, "_NET_RESTACK_WINDOW"),
                    {2, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
  } else {
    const uint32_t mode = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
  }
  xcb_flush(c);
}

}  // namespace

void hide_window(QWidget* window) {
  if (native(window) == nullptr) return;
  window->hide();
}

void show_window_front(QWidget* window) {
  if (native(window) == nullptr) return;
  window->show();
  order_front_regardless(window);
  window->activateWindow();
}

void send_window_back(QWidget* window) {
  if (native(window) == nullptr) return;
  window->setProperty(kLevelProperty, 0);
  if (QWindow* handle = window->windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, false);
  window->lower();
}

void force_window_front(QWidget* window) {
  if (native(window) == nullptr) return;
  order_front_regardless(window);
  window->activateWindow();
}

void order_front_regardless(QWidget* window) {
  xcb_connection_t* c = native(window);
  if (c == nullptr || !window->isVisible()) return;
  restack_above(c, window);
  // Panels stay above the bars: a bar raised last lifts the panels over it again.
  if (window_level(window) == kBarLevel) {
    for_each_top_level([&](QWidget* w) {
      if (w != window && w->isVisible() && window_level(w) == kPanelLevel) restack_above(c, w);
    });
  }
}

void order_below(QWidget* window, uint64_t sibling) {
  xcb_connection_t* c = native(window);
  if (c == nullptr || !window->isVisible() || sibling == 0) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const auto under = static_cast<xcb_window_t>(sibling);
  if (!is_override_redirect(window) && window_manager_running(c)) {
    // Source 2, as in restack_above: the manager stacks the frames.
    send_to_manager(c, id, atom(c, "_NET_RESTACK_WINDOW"), {2, under, XCB_STACK_MODE_BELOW, 0, 0});
  } else {
    const uint32_t values[] = {under, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  }
  xcb_flush(c);
}

bool recordings_leave_own_windows_out() {
  return vexil_capture::x11::streams_paint_own_windows_out();
}

void hide_click_through(QWidget* window) {
  if (native(window) == nullptr) return;
  window->hide();
  set_click_through(window, true);
}

void set_window_level(QWidget* window, int level) {
  if (native(window) == nullptr) return;
  window->setProperty(kLevelProperty, level);
  if (QWindow* handle = window->windowHandle()) {
    if (!handle->flags().testFlag(Qt::WindowStaysOnTopHint) && level > 0)
      handle->setFlag(Qt::WindowStaysOnTopHint, true);
  }
  order_front_regardless(window);
}

int window_level(const QWidget* window) {
  if (window == nullptr) return 0;
  return window->property(kLevelProperty).toInt();
}

bool window_is_visible(const QWidget* window) {
  xcb_connection_t* c = native(window);
  if (c == nullptr || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created))
    return false;
  auto cookie = xcb_get_window_attributes(c, static_cast<xcb_window_t>(window->winId()));
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
      xcb_get_window_attributes_reply(c, cookie, nullptr), &std::free);
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool native_window_lost(const QWidget* window) {
  xcb_connection_t* c = native(window);
  if (c == nullptr || !window->testAttribute(Qt::WA_WState_Created)) return false;
  const auto id = static_cast<xcb_window_t>(window->internalWinId());
  if (id == 0) return false;
  xcb_generic_error_t* error = nullptr;
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), &error), &std::free);
  const bool lost = reply == nullptr && error != nullptr && error->error_code == XCB_WINDOW;
  std::free(error);
  return lost;
}

void hide_title_buttons(QWidget* /*window*/) {}

std::optional<QRectF> window_frame(const QWidget* window) {
  if (native(window) == nullptr) return std::nullopt;
  return QRectF(window->frameGeometry());
}

void set_window_frame(QWidget* window, double x, double y, double width, double height) {
  if (window == nullptr) return;
  const int w = static_cast<int>(std::lround(std::max(width, kMinWidth)));
  const int h = static_cast<int>(std::lround(std::max(height, kMinHeight)));
  if (native(window) == nullptr) {
    // Off the main thread Qt must not be touched at all; elsewhere the size still applies.
    if (QThread::currentThread() == window->thread()) window->resize(w, h);
    return;
  }
  window->setGeometry(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), w, h);
}

std::optional<QPointF> view_rect_on_screen(const QWidget* window) {
  if (native(window) == nullptr) return std::nullopt;
  return QPointF(window->mapToGlobal(QPoint(0, 0)));
}

std::optional<QPointF> window_origin_on_root(const QWidget* window) {
  xcb_connection_t* c = native(window);
  if (c == nullptr) return std::nullopt;
  const xcb_window_t root = root_window(c);
  if (root == XCB_WINDOW_NONE) return std::nullopt;
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
      xcb_translate_coordinates_reply(
          c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window->winId()), root, 0, 0),
          nullptr),
      &std::free);
  if (!reply) return std::nullopt;
  // Qt's points keep a screen's pixel origin and divide the distance from it by the ratio.
  const QPointF pixels(reply->dst_x, reply->dst_y);
  const QScreen* screen = nullptr;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect pixel_rect(s->geometry().topLeft(), s->geometry().size() * s->devicePixelRatio());
    if (pixel_rect.contains(pixels.toPoint())) screen = s;
  }
  if (screen == nullptr) screen = window->screen();
  if (screen == nullptr) return pixels;
  const QPointF origin = screen->geometry().topLeft();
  return origin + (pixels - origin) / screen->devicePixelRatio();
}

std::optional<QRectF> root_window_rect() {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return std::nullopt;
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, root_window(c)), nullptr), &std::free);
  if (!reply) return std::nullopt;
  return QRectF(0, 0, reply->width, reply->height);
}

bool compositing_manager_running() {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return false;
  xcb_atom_t selection = atom(c, "_NET_WM_CM_S0");
  if (selection == XCB_ATOM_NONE) return false;
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
  return reply && reply->owner != XCB_WINDOW_NONE;
}

void set_exposed_fill(QWidget* window, const QColor& colour) {
  xcb_connection_t* c = native(window);
  if (c == nullptr || !window->testAttribute(Qt::WA_WState_Created)) return;
  const uint32_t pixel = (static_cast<uint32_t>(colour.red()) << 16) |
                         (static_cast<uint32_t>(colour.green()) << 8) |
                         static_cast<uint32_t>(colour.blue());
  xcb_change_window_attributes(c, static_cast<xcb_window_t>(window->winId()), XCB_CW_BACK_PIXEL,
                               &pixel);
  xcb_flush(c);
}

void tint_named_window(const QString& title, float r, float g, float b) {
  if (main_thread_connection() == nullptr) return;
  const QColor colour = QColor::fromRgbF(r, g, b, 1.0F);
  for_each_top_level([&](QWidget* w) {
    if (w->windowTitle() != title) return;
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
  });
}

void hide_overlay_windows() {
  if (main_thread_connection() == nullptr) return;
  for_each_top_level([](QWidget* w) {
    using vexil_capture::own_windows::Kind;
    if (w->windowRole().toStdString() == vexil_capture::own_windows::role(Kind::ShotOverlay))
      hide_click_through(w);
  });
}

void raise_and_activate(QWidget* window) {
  if (native(window) == nullptr) return;
  if (window_level(window) < kBarLevel) set_window_level(window, kBarLevel);
  order_front_regardless(window);
  window->activateWindow();
}

bool native_access() { return main_thread_connection() != nullptr; }

namespace {

// The window manager forgets a window's _NET_WM_STATE (above, sticky, ...) and _NET_WM_DESKTOP
// (a pin's "every desktop") when the window is unmapped, and reads them again from the
// properties when the window is mapped: kept across.
constexpr char kStateBeforeUnmap[] = "vexil_wm_state_before_unmap";
constexpr char kDesktopBeforeUnmap[] = "vexil_wm_desktop_before_unmap";
// The top-level window of one drawn off the screen for a still (kept mapped).
constexpr char kDrawnOffScreen[] = "vexil_drawn_off_screen";

// Asks the window manager to add `states` to a mapped window's _NET_WM_STATE, two at a time.
void add_wm_states(xcb_connection_t* c, xcb_window_t id, xcb_atom_t state,
                   const std::vector<uint32_t>& states) {
  for (size_t i = 0; i < states.size(); i += 2) {
    // Add (1), one or two states, asked for by the application (1).
    send_to_manager(c, id, state, {1, states[i], i + 1 < states.size() ? states[i + 1] : 0, 1, 0});
  }
}

constexpr int kStateRecheck = 250;  // ms

// The desktop kept by keep_wm_state_as: written back before the map, asked for again after it.
void put_back_desktop(xcb_connection_t* c, QWidget* window, bool after_map) {
  const QVariant kept = window->property(kDesktopBeforeUnmap);
  const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
  if (!kept.isValid() || desktop == XCB_ATOM_NONE) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const uint32_t value = kept.toUInt();
  if (!after_map) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &value);
    return;
  }
  window->setProperty(kDesktopBeforeUnmap, QVariant());
  if (window_manager_running(c)) send_to_manager(c, id, desktop, {value, 1, 0, 0, 0});
}

// Puts _NET_WM_STATE_ABOVE in `atoms` or takes it out as the window's stay-on-top flag is now:
// a flag changed while the window was off the screen holds once it is back.
void follow_stays_on_top(xcb_connection_t* c, const QWidget* window, std::vector<uint32_t>& atoms) {
  const QWindow* handle = window->windowHandle();
  const xcb_atom_t above = atom(c, "_NET_WM_STATE_ABOVE");
  if (handle == nullptr || above == XCB_ATOM_NONE) return;
  std::erase(atoms, above);
  if (handle->flags().testFlag(Qt::WindowStaysOnTopHint)) atoms.push_back(above);
}

}  // namespace

void keep_wm_state_as(QWidget* window, std::vector<uint32_t> atoms,
                      std::optional<uint32_t> desktop) {
  // A manager that handled an earlier withdrawal late may have cleared them since the last map.
  if (kept_out_of_taskbar(window)) add_taskbar_skips(main_thread_connection(), atoms);
  QVariantList kept;
  for (uint32_t a : atoms) kept.push_back(a);
  window->setProperty(kStateBeforeUnmap, kept);
  window->setProperty(kDesktopBeforeUnmap, desktop ? QVariant(*desktop) : QVariant());
}

void keep_drawn_off_screen(QWidget* window, uint64_t top) {
  window->setProperty(kDrawnOffScreen, QVariant::fromValue<qulonglong>(top));
}

bool drawn_off_screen(const QWidget* window) {
  return window != nullptr && window->property(kDrawnOffScreen).isValid();
}

void withdraw_window(xcb_connection_t* c, uint32_t id) {
  xcb_unmap_window(c, id);
  // A reparenting window manager learns of the withdrawal from this event (ICCCM 4.1.4).
  xcb_unmap_notify_event_t ev{};
  ev.response_type = XCB_UNMAP_NOTIFY;
  ev.event = root_window(c);
  ev.window = id;
  ev.from_configure = 0;
  xcb_send_event(c, 0, ev.event,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
}

namespace {

// The states each window was mapped again with, looked at once the manager has had time to show
// them: those it dropped are asked for again. The questions go out together, one round trip for
// all the windows.
void recheck_states(const std::vector<std::pair<QPointer<QWidget>, std::vector<uint32_t>>>& kept) {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return;
  const xcb_atom_t state = atom(c, "_NET_WM_STATE");
  if (state == XCB_ATOM_NONE) return;
  struct Asked {
    QWidget* window;
    const std::vector<uint32_t>* atoms;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t held;
  };
  std::vector<Asked> asked;
  for (const auto& [window, atoms] : kept) {
    if (window.isNull() || native(window) == nullptr) continue;
    const auto id = static_cast<xcb_window_t>(window->winId());
    asked.push_back({window.data(), &atoms, xcb_get_window_attributes(c, id),
                     xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64)});
  }
  for (const Asked& a : asked) {
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, a.attributes, nullptr), &std::free);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, a.held, nullptr), &std::free);
    // Hidden again meanwhile: left as it is.
    if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED) continue;
    std::vector<uint32_t> held;
    if (reply && reply->format == 32) {
      const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
      held.assign(data, data + std::max(xcb_get_property_value_length(reply.get()) / 4, 0));
    }
    std::vector<uint32_t> missing;
    for (uint32_t wanted : *a.atoms)
      if (std::find(held.begin(), held.end(), wanted) == held.end()) missing.push_back(wanted);
    if (!missing.empty())
      add_wm_states(c, static_cast<xcb_window_t>(a.window->winId()), state, missing);
  }
  xcb_flush(c);
}

}  // namespace

void map_windows(const std::vector<QWidget*>& windows) {
  std::vector<std::pair<QPointer<QWidget>, std::vector<uint32_t>>> recheck;
  std::vector<uint64_t> drawn_back;
  for (QWidget* window : windows) {
    xcb_connection_t* c = native(window);
    if (c == nullptr) continue;
    if (const QVariant top = window->property(kDrawnOffScreen); top.isValid()) {
      window->setProperty(kDrawnOffScreen, QVariant());
      drawn_back.push_back(top.toULongLong());
      continue;
    }
    // A window closed or hidden meanwhile stays off the screen.
    if (!window->isVisible()) continue;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const QVariant kept = window->property(kStateBeforeUnmap);
    if (!kept.isValid()) {
      if (kept_out_of_taskbar(window)) skip_taskbar(window);
      xcb_map_window(c, id);
      continue;
    }
    std::vector<uint32_t> atoms;
    for (const QVariant& a : kept.toList()) atoms.push_back(a.toUInt());
    follow_stays_on_top(c, window, atoms);
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    if (state != XCB_ATOM_NONE)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                          static_cast<uint32_t>(atoms.size()), atoms.data());
    window->setProperty(kStateBeforeUnmap, QVariant());
    put_back_desktop(c, window, false);
    xcb_map_window(c, id);
    put_back_desktop(c, window, true);
    // A window manager clears the states of a window it lets go when it gets to the withdrawal,
    // which can come after the property above was written again. They are asked for once more
    // after the map, and looked at again once the manager has had time to show the window.
    if (state != XCB_ATOM_NONE && window_manager_running(c)) {
      add_wm_states(c, id, state, atoms);
      recheck.emplace_back(window, std::move(atoms));
    }
  }
  if (xcb_connection_t* c = main_thread_connection(); c != nullptr && !drawn_back.empty())
    vexil_capture::x11::redirect_back(c, drawn_back);
  if (recheck.empty() || QCoreApplication::instance() == nullptr) return;
  QTimer::singleShot(kStateRecheck, QCoreApplication::instance(),
                     [recheck = std::move(recheck)] { recheck_states(recheck); });
}

void note_left_screen(const QWidget* window) {
  if (native(window) == nullptr || !window->testAttribute(Qt::WA_WState_Created)) return;
  const QRect frame = window->frameGeometry();
  const vexil_capture::x11::ScreenRect r{frame.x(), frame.y(), frame.width(), frame.height()};
  vexil_capture::x11::note_windows_hidden(std::span(&r, 1));
}

void end_hide_for_still(uint64_t held) { vexil_capture::x11::let_window_back(held); }

bool window_mapped(const QWidget* window) { return windows_mapped({window}).front(); }

std::vector<bool> windows_mapped(const std::vector<const QWidget*>& windows) {
  std::vector<bool> mapped(windows.size(), false);
  std::vector<std::optional<xcb_get_window_attributes_cookie_t>> asked(windows.size());
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return mapped;
  for (size_t i = 0; i < windows.size(); ++i)
    if (native(windows[i]) != nullptr)
      asked[i] = xcb_get_window_attributes(c, static_cast<xcb_window_t>(windows[i]->winId()));
  for (size_t i = 0; i < windows.size(); ++i) {
    if (!asked[i]) continue;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(c, *asked[i], nullptr), &std::free);
    mapped[i] = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
  }
  return mapped;
}

bool map_pending(const QWidget* window) {
  xcb_connection_t* c = native(window);
  if (c == nullptr || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created) ||
      window->isMinimized() || is_override_redirect(window) || !window_manager_running(c))
    return false;
  if (window_mapped(window)) return false;
  // WM_STATE 3: iconified by the manager, unmapped on purpose.
  constexpr uint32_t kIconicState = 3;
  const xcb_atom_t wm_state = atom(c, "WM_STATE");
  if (wm_state == XCB_ATOM_NONE) return true;
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                                              wm_state, wm_state, 0, 1),
                             nullptr),
      &std::free);
  return !reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4 ||
         *static_cast<const uint32_t*>(xcb_get_property_value(reply.get())) != kIconicState;
}

void flush_requests() {
  if (xcb_connection_t* c = main_thread_connection()) xcb_flush(c);
}

void sync_with_server() {
  if (xcb_connection_t* c = main_thread_connection())
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void make_window_sticky(QWidget* window, bool mapped) {
  if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  xcb_connection_t* c = app_connection();
  if (c == nullptr) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // Asked together: one round trip the first time.
  intern_atoms(c, {"_NET_WM_STATE", "_NET_WM_STATE_STICKY", "_NET_WM_DESKTOP"});
  const xcb_atom_t state = atom(c, "_NET_WM_STATE");
  const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
  const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
  const uint32_t all = 0xFFFFFFFF;
  if (!mapped) {
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
  } else {
    send_to_manager(c, id, state, {1, sticky, 0, 1, 0});  // _NET_WM_STATE_ADD
    send_to_manager(c, id, desktop, {all, 1, 0, 0, 0});
  }
  xcb_flush(c);
}

}  // namespace vexil_ui::x11
