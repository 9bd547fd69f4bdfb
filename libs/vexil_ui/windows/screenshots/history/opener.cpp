#include "vexil_ui/windows/screenshots/history/opener.h"

#include <QApplication>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/history/shot_history_view.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::screenshots::history {

ShotHistoryView* open_shot_history(state::AppState& app) {
  if (auto* open = find_window<ShotHistoryView>(app.shot_history_window)) {
    open->reload();
    front_window(open);
    open->activateWindow();
    return open;
  }
  auto* view = open_dialog<ShotHistoryView>(app.shot_history_window,
                                            [&app] { return new ShotHistoryView(app); });
  if (view == nullptr) {
    shell::dlog::warn("open screenshot history failed: the window could not be made");
    return nullptr;
  }
  view->activateWindow();
  return view;
}

void reload_shot_history(state::AppState& app) { emit app.shots_changed(); }

}  // namespace vexil_ui::windows::screenshots::history
