#include "vexil_ui/windows/shared/pickers/shot_pickers.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include "vexil_capture/accessibility.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {

namespace {

std::vector<QPointer<PickerWindow>> pickers_of(PickerWindow::Kind kind) {
  std::vector<QPointer<PickerWindow>> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* picker = qobject_cast<PickerWindow*>(w); picker && picker->kind() == kind)
      out.emplace_back(picker);
  return out;
}

bool offer(const state::WindowList& list, dwell_kinds::DwellKind action) {
  const state::WindowList handles = list;
  for (const auto& handle : handles) {
    auto* picker = qobject_cast<PickerWindow*>(handle.data());
    if (picker == nullptr || !picker->dwell_menu_open) continue;
    if (!picker->dwell_submenu || dwell_kinds::works_in_sub_page(action))
      picker->apply_dwell(action);
    return true;
  }
  return false;
}

std::vector<QPointer<QWidget>>& hidden_home() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}
// The window manager's stacking from the lowest of them up, other programs' windows included.
std::vector<uint64_t>& home_stack() {
  static std::vector<uint64_t> stack;
  return stack;
}
int g_home_holds = 0;

QPointer<QWidget>& bar_hidden_with_panels() {
  static QPointer<QWidget> bar;
  return bar;
}

}  // namespace

void close_shot_pickers(state::AppState& app) {
  show_bar_hidden_with_panels();
  for (auto& mini : pickers_of(PickerWindow::Kind::RegionPlayMini))
    if (!mini.isNull()) mini->close();
  for (auto kind : {PickerWindow::Kind::Area, PickerWindow::Kind::Window}) {
    for (auto& picker : pickers_of(kind)) {
      if (picker.isNull()) continue;
      x11::hide_click_through(picker);
      picker->close();
    }
  }
  // Area panels the caller did not close first would be dropped from the list and live on
  // hidden, with whatever they hold: they go with it.
  for (const auto& handle : app.shot_area_pickers) {
    if (QWidget* panel = handle.data()) {
      x11::hide_click_through(panel);
      panel->deleteLater();
    }
  }
  const bool playback = app.picker_activation;
  app.picker_activation = false;
  app.shot_area_pickers.clear();
  app.shot_window_pickers.clear();
  app.region_playback = false;
  (void)state::dock_requests().take_activation();
  if (playback) refresh_dock_icon(app);
  // The application-wide key and right-press filter goes with the pickers: left behind, it would
  // take the right presses and keys of every window the program opens later.
  picker_monitors::remove_event_monitors();
  state::dock_requests().set_reveals_suppressed(false);
  (void)state::dock_requests().take_reveal();
  vexil_capture::forget_scroll_zorder();
  // A capture started from the picker holds the windows until its still is taken; a cancel shows
  // them at once. Either way after the handler that closed the pickers has run.
  shell::defer([app = QPointer<state::AppState>(&app)] {
    if (app.isNull() || g_home_holds > 0 || !app->shot_area_pickers.empty() ||
        !app->shot_window_pickers.empty() || !app->shot_scroll_bar.isNull())
      return;
    show_home_after_shot();
  });
}

void hide_bar_with_panels(state::AppState& app) {
  if (QWidget* bar = app.capture_bar_window.data(); bar != nullptr && bar->isVisible()) {
    bar_hidden_with_panels() = bar;
    x11::hide_window(bar);
  }
}

void show_bar_hidden_with_panels() {
  QPointer<QWidget>& bar = bar_hidden_with_panels();
  if (!bar.isNull()) bar->show();
  bar.clear();
}

bool broadcast_picker_action(state::AppState& app, dwell_kinds::DwellKind action) {
  return offer(app.shot_area_pickers, action) || offer(app.shot_window_pickers, action);
}

void hide_home_for_shot(state::AppState& app) {
  picker_hold::hold_dialogs();
  const bool include = app.settings.screenshot.include_vexil;
  app.sharing.include_own_windows.store(include, std::memory_order_release);
  apply_window_sharing();
  auto* qapp = QCoreApplication::instance();
  if (include || qapp == nullptr || QThread::currentThread() != qapp->thread()) return;
  std::vector<QWidget*> leaving;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (is_settings_title(window_role(w).trimmed())) continue;
    // Panels, tool windows and raised windows stay; only ordinary windows leave.
    const Qt::WindowType type = w->windowType();
    const bool ordinary = type == Qt::Window || type == Qt::Dialog;
    if (!ordinary || (w->windowFlags() & Qt::WindowStaysOnTopHint) || is_tray_icon_window(w))
      continue;  // hiding the tray icon takes it out of the tray for good
    if (keeps_its_tile(w)) continue;
    leaving.push_back(w);
  }
  // Kept bottom to top: they come back in the order they had, among the other programs'
  // windows too.
  leaving = x11::bottom_to_top(std::move(leaving));
  if (hidden_home().empty()) home_stack() = x11::stacking_from(leaving);
  for (QWidget* w : leaving) {
    w->hide();
    hidden_home().emplace_back(w);
  }
}

void show_home_after_shot() {
  std::vector<QPointer<QWidget>> windows;
  windows.swap(hidden_home());
  std::vector<uint64_t> stack;
  stack.swap(home_stack());
  for (const QPointer<QWidget>& w : windows)
    if (!w.isNull() && !w->isVisible()) w->show();
  // A window manager stacks a window shown again like a new one (on top, or under the active
  // window): the windows from the lowest of them up are raised in turn as they stood.
  x11::restack_as(stack);
}

void hold_home_hidden() { ++g_home_holds; }

void release_home_hidden() {
  if (g_home_holds > 0 && --g_home_holds == 0) show_home_after_shot();
}

}  // namespace vexil_ui::windows
