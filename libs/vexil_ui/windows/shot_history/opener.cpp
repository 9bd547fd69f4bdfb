#include "vexil_ui/windows/shot_history/opener.h"

#include <QApplication>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/core/window_functions.h"
#include "vexil_ui/windows/shot_history/view.h"

namespace vexil_ui::windows::shot_history {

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
    shell::dlog::log_line("打开截图历史失败：the window could not be made");
    return nullptr;
  }
  view->activateWindow();
  return view;
}

void reload_shot_history(state::AppState& app) {
  // A stale handle stays: only the opener clears it.
  if (auto* view = qobject_cast<ShotHistoryView*>(app.shot_history_window.data())) view->reload();
}

}  // namespace vexil_ui::windows::shot_history
