#include "vexil_ui/windows/screenshots/area_picker/visibility.h"

#include <QCursor>
#include <QPointer>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"
#include "vexil_ui/x11/input_shape.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

// The open pickers, from a copy of the list: a step may close windows while it runs.
std::vector<ShotAreaPickerView*> open_pickers(const state::AppState& app) {
  const state::WindowList handles = app.shot_area_pickers;
  std::vector<ShotAreaPickerView*> views;
  for (const auto& handle : handles)
    if (auto* view = dynamic_cast<ShotAreaPickerView*>(handle.data())) views.push_back(view);
  return views;
}

// A panel in its window form (an area clip's playback) is an ordinary framed window: it comes back
// at the normal level and leaves the keyboard to the window manager.
bool in_window_form(const ShotAreaPickerView* view) {
  return view->picker().region_window.saved_origin.has_value();
}

void bring_back(ShotAreaPickerView* view) {
  x11::set_click_through(view, false);
  if (in_window_form(view)) {
    view->show();
    view->raise();
    view->activateWindow();
    return;
  }
  x11::set_window_level(view);
  x11::show_window_front(view);
}

}  // namespace

void pause_picker_monitors() {
  using namespace picker_monitors;
  key_chain().paused.store(true, std::memory_order_release);
  pause_picker_keys();
  // Keys seen before the pause are not served after it.
  key_chain().drop_keys();
}

bool rest_picker_monitors() {
  if (picker_monitors::key_chain().paused.load(std::memory_order_acquire)) return false;
  pause_picker_monitors();
  return true;
}

void wake_picker_monitors() {
  picker_monitors::key_chain().paused.store(false, std::memory_order_release);
  picker_monitors::resume_picker_keys();
}

void hide_picker_windows(state::AppState& app) {
  pause_picker_monitors();
  for (ShotAreaPickerView* view : open_pickers(app))
    if (!view->hidden_by_window_mode) x11::hide_click_through(view);
  hide_bar_with_panels(app);
  x11::hide_overlay_windows();
}

void show_picker_windows(state::AppState& app) {
  // Shown before the panels, which then rise above it.
  show_bar_hidden_with_panels();
  ShotAreaPickerView* keys = nullptr;
  for (ShotAreaPickerView* view : open_pickers(app)) {
    if (view->hidden_by_window_mode || view->picker().closing) continue;
    bring_back(view);
    if (in_window_form(view)) continue;
    if (keys == nullptr || view->geometry().contains(QCursor::pos())) keys = view;
  }
  // Unmapping ended the keyboard grab; the panel under the pointer takes it again.
  if (keys != nullptr) keys->grab_keys();
  wake_picker_monitors();
}

void hide_other_area_pickers(state::AppState& app, const QWidget* movable) {
  for (ShotAreaPickerView* view : open_pickers(app)) {
    if (view == movable || view->window() == movable) continue;
    view->hidden_by_window_mode = true;
    x11::hide_window(view);
  }
}

void show_area_pickers(state::AppState& app) {
  for (ShotAreaPickerView* view : open_pickers(app)) view->hidden_by_window_mode = false;
  show_picker_windows(app);
}

}  // namespace vexil_ui::windows::screenshots::area_picker
