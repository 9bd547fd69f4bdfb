#include "vexil_ui/windows/shared/window_functions.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/dialogs.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/placement.h"
#include "vexil_ui/windows/shared/screen_fit.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {

namespace {

template <class List>
bool any_present(const List& list) {
  return !list.empty();
}

bool present(const state::WindowHandle& handle) { return !handle.isNull(); }

constexpr const char* kDeletesOnClose = "vexil_deletes_on_close";

}  // namespace

bool dock_icon_hidden(bool hide_setting, uint32_t app_window_count, bool picker_activation,
                      std::size_t annotate_windows) {
  return hide_setting && app_window_count == 0 && !picker_activation && annotate_windows == 0;
}

void refresh_dock_icon(state::AppState& app) {
  app.dock_icon_hidden = dock_icon_hidden(app.settings.general.hide_dock_icon, app.app_window_count,
                                          app.picker_activation, app.annotate_windows.size());
}

void track_dialog_window(state::AppState& app, QWidget* view) {
  if (app.app_window_count < std::numeric_limits<uint32_t>::max()) ++app.app_window_count;
  refresh_dock_icon(app);
  if (view == nullptr) return;
  QPointer<state::AppState> weak(&app);
  QObject::connect(view, &QObject::destroyed, &app, [weak] {
    if (weak.isNull()) return;
    if (weak->app_window_count > 0) --weak->app_window_count;
    refresh_dock_icon(*weak);
  });
}

void present_dialog_window(QPointer<QWidget> window) {
  // Closed or destroyed from outside before this deferred step: it stays off the screen.
  if (!window.isNull() && !window_gone(window.data())) prepare_app_window(window.data());
  raise_dialog_windows();
  widgets::keep_questions_in_front(window.data());
}

void front_window(QWidget* window) {
  if (window == nullptr || window_gone(window)) return;
  // Under the pickers' panels it would not be seen: it comes to the front as the last one goes.
  if (picker_hold::windows_wait_for_pickers()) {
    picker_hold::when_no_picker(window, [handle = QPointer<QWidget>(window)] {
      if (!handle.isNull()) front_window(handle.data());
    });
    return;
  }
  promote_if_dialog(window);
  if (!window->isVisible()) show_unless_held(window);
  window->raise();
  x11::force_window_front(window);
  widgets::keep_questions_in_front(window);
}

bool window_gone(const QWidget* window) {
  if (window == nullptr) return true;
  // A window shown by show_new_window that was closed has handed its delete-on-close mark to a
  // pending deleteLater(). The mark alone tells: a deferred step of its opening may have shown
  // it again since, so whether it is hidden says nothing.
  const bool closed =
      window->property(kDeletesOnClose).toBool() && !window->testAttribute(Qt::WA_DeleteOnClose);
  return closed || x11::native_window_lost(window);
}

bool discard_if_gone(QWidget* window) {
  if (window == nullptr) return true;
  if (!window_gone(window)) return false;
  window->hide();
  window->deleteLater();
  return true;
}

void show_new_window(QWidget* window) {
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  window->setProperty(kDeletesOnClose, true);
  screen_fit::follow(window);
  show_unless_held(window);
}

void show_new_dialog(QWidget* window) {
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  window->setProperty(kDeletesOnClose, true);
  screen_fit::follow(window);
  if (picker_hold::windows_wait_for_pickers()) {
    // The pickers' panels lie over every window: mapped under them the window could be neither
    // seen nor answered (and the window picker would offer it). It comes up, in front, as the
    // last picker goes.
    picker_hold::when_no_picker(window, [handle = QPointer<QWidget>(window)] {
      if (handle.isNull() || window_gone(handle.data())) return;
      show_unless_held(handle.data());
      prepare_new_dialog(handle.data());
    });
    return;
  }
  show_unless_held(window);
  prepare_new_dialog(window);
}

void prepare_new_dialog(QWidget* window) {
  prepare_app_window(window);
  shell::defer([handle = QPointer<QWidget>(window)] { present_dialog_window(handle); });
}

void prune_shot_pins(state::AppState& app) {
  state::WindowList kept;
  kept.reserve(app.shot_pins.size());
  for (const state::WindowHandle& pin : app.shot_pins)
    if (!pin.isNull()) kept.push_back(pin);
  app.shot_pins = std::move(kept);
}

void reveal_from_dock(state::AppState& s) {
  if (any_present(s.shot_area_pickers) || any_present(s.shot_window_pickers) ||
      present(s.shot_scroll_bar) || present(s.shot_countdown) || present(s.area_picker_window) ||
      any_present(s.window_pickers) || any_present(s.display_pickers))
    return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (x11::window_is_visible(w)) {
      raise_dialog_windows();
      return;
    }
  }
  if (any_present(s.shot_overlays) || any_present(s.annotate_windows) ||
      present(s.record_bar_window) || present(s.capture_bar_window))
    return;
  flow::open_record_bar(s);
}

void close_with_keys(QWidget* window) {
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
  }
}

namespace {

// Our notices and toasts placed so far; the closed ones drop out as they are deleted.
std::vector<QPointer<QWidget>>& notice_windows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

// The handle of the capture bar the notices stand clear of, as the application context
// installed it.
const state::WindowHandle* g_notice_bar = nullptr;

// The capture bar's frame where the server has it, when the bar is open on `screen`: Qt's idea
// of a managed tool window's place lags behind the window manager's for a while after it is
// shown (a notice offered at start stood above the screen's top when Qt still had the bar at
// y = 0).
std::optional<QRectF> capture_bar_frame(const QScreen* screen) {
  const QWidget* bar = g_notice_bar != nullptr ? g_notice_bar->data() : nullptr;
  if (bar == nullptr || !bar->isVisible() || bar->screen() != screen) return std::nullopt;
  QRectF frame = bar->frameGeometry();
  if (const auto origin = x11::window_origin_on_root(bar)) frame.moveTopLeft(*origin);
  return frame;
}

}  // namespace

void install_notice_bar(const state::WindowHandle* bar) { g_notice_bar = bar; }

QPoint clear_of_open_notices(QWidget* window, QPoint at) {
  auto& known = notice_windows();
  std::erase_if(known, [](const QPointer<QWidget>& w) { return w.isNull(); });
  if (std::find(known.begin(), known.end(), window) == known.end()) known.emplace_back(window);
  QScreen* screen = QGuiApplication::screenAt(at);
  if (screen == nullptr) return at;
  std::vector<QRectF> open;
  for (const QPointer<QWidget>& w : known)
    if (w != window && w->isVisible() && w->screen() == screen)
      open.emplace_back(w->frameGeometry());
  // The bar, grown by its rows (the banner of an interrupted recording), is stood clear of too.
  if (const auto bar = capture_bar_frame(screen)) open.push_back(*bar);
  const QRectF placed = placement::clear_of_open_notices(QRectF(at, window->size()), open,
                                                         screen->availableGeometry().top());
  return placed.topLeft().toPoint();
}

QPoint notice_origin(QWidget* notice) {
  const QSize size = notice->size();
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {0, 0};
  const QRect area = screen->availableGeometry();
  int y = area.bottom() - size.height() - 96;
  if (const auto bar = capture_bar_frame(screen))
    y = std::min(y, int(std::lround(bar->top())) - 8 - size.height());
  return clear_of_open_notices(
      notice, {area.x() + (area.width() - size.width()) / 2, std::max(area.top(), y)});
}

}  // namespace vexil_ui::windows
