// The one way every window of the program is opened, found again and brought to the front, the
// dialog-window count with the Dock-icon rule, and the pruning of pinned shots.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "vexil_ui/state/window_handles.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows {

// The Dock-icon rule: hidden exactly when the setting asks for it, no dialog window is open, no
// area picker needs the program active and no annotation editor is registered.
bool dock_icon_hidden(bool hide_setting, uint32_t app_window_count, bool picker_activation,
                      std::size_t annotate_windows);

// Applies the rule to the state (`dock_icon_hidden`).
void refresh_dock_icon(state::AppState& app);

// A step of every dialog window's constructor: the count rises (saturating) and the rule is
// applied; when `view` is destroyed the count falls (staying 0 at 0) and the rule is applied.
void track_dialog_window(state::AppState& app, QWidget* view);

// Escape and Ctrl+W close `window` (the keys of a window of its own, not of a field in it that
// takes them first).
void close_with_keys(QWidget* window);

// The deferred step after a dialog window opened: prepares it again (when it still lives) and
// raises every registered dialog window.
void present_dialog_window(QPointer<QWidget> window);

// Brings an open window to the front without a second one (dialog windows are promoted first);
// a gone window (see window_gone) is left alone. While a screenshot picker is up, once the last
// one has gone.
void front_window(QWidget* window);

// True when `window` can no longer be shown: it was closed and waits for its deletion, or its X
// window was destroyed behind the toolkit's back (another client, a crashed window manager).
bool window_gone(const QWidget* window);

// As `window_gone`; such a window is also hidden and scheduled for deletion.
bool discard_if_gone(QWidget* window);

// The window in `slot` when it still holds a `View` that can be shown; otherwise clears the slot
// ("window not found") and answers null.
template <class View>
View* find_window(state::WindowHandle& slot) {
  if (auto* view = qobject_cast<View*>(slot.data()); view != nullptr && !discard_if_gone(view))
    return view;
  slot.clear();
  return nullptr;
}

// Shows a new top-level window that deletes itself when closed.
void show_new_window(QWidget* window);

// The handle of the capture bar that notices stand clear of: the application context installs
// its state's as it starts and clears it as it goes. Without one, no bar is in the way.
void install_notice_bar(const state::WindowHandle* bar);

// Where `notice` stands: centred on the screen under the pointer, a little above its bottom edge,
// above the capture bar when the bar, grown by its rows, reaches that high, and above our other
// notices and toasts open there (clear_of_open_notices).
QPoint notice_origin(QWidget* notice);

// `at` for `window`, a notice or toast about to stand there, moved above our other notices and
// toasts open on that screen so none covers another; `window` is counted among them from now on.
QPoint clear_of_open_notices(QWidget* window, QPoint at);

// Enters a new dialog window into the dialog list and raises it without activation, then presents
// it once more after the current event.
void prepare_new_dialog(QWidget* window);

// `show_new_window` and `prepare_new_dialog`; a dialog asked for while a screenshot picker is up
// stays off the screen until the last picker has gone.
void show_new_dialog(QWidget* window);

namespace detail {

template <class View, class Make>
View* open_kind(state::WindowHandle& slot, Make&& make, bool dialog) {
  if (View* open = find_window<View>(slot)) {
    front_window(open);
    return open;
  }
  View* made = std::forward<Make>(make)();
  if (made == nullptr) return nullptr;
  if (dialog)
    show_new_dialog(made);
  else
    show_new_window(made);
  slot = made;
  return made;
}

}  // namespace detail

// The opener of every window kind: fronts the window in `slot` when it is a `View`, else makes
// one with `make()` (which answers a new `View*` or null on failure), shows it and stores it.
// Answers the window now in the slot, or null.
template <class View, class Make>
View* open_or_front(state::WindowHandle& slot, Make&& make) {
  return detail::open_kind<View>(slot, std::forward<Make>(make), /*dialog=*/false);
}

// As `open_or_front` for dialog windows: a new window is also prepared as a dialog window.
template <class View, class Make>
View* open_dialog(state::WindowHandle& slot, Make&& make) {
  return detail::open_kind<View>(slot, std::forward<Make>(make), /*dialog=*/true);
}

// Drops the pinned-shot handles whose windows are gone, keeping the order; closes nothing.
void prune_shot_pins(state::AppState& app);

// A click on the program's launcher or its activation: nothing while a picker, the scrolling
// bar or the countdown is up; the dialog windows raised again when a window of the program is
// visible; otherwise, when no bar, overlay, editor or picker exists, the bar opens.
void reveal_from_dock(state::AppState& app);

}  // namespace vexil_ui::windows
