#include "vexil_ui/windows/recordings/capture_bar/opener.h"

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::recordings::capture_bar {

CaptureBarView* open(state::AppState& app) {
  if (app.bars_hidden) return nullptr;
  if (auto* bar = find_window<CaptureBarView>(app.capture_bar_window)) {
    bar->render();
    bar->show();
    bar->raise();
    return bar;
  }
  auto* bar = open_or_front<CaptureBarView>(app.capture_bar_window,
                                            [&app] { return new CaptureBarView(app); });
  if (bar == nullptr) {
    shell::dlog::warn("capture_control_bar: the window could not be made");
    return nullptr;
  }
  sync_capture_exclusion(app);
  return bar;
}

void close(state::AppState& app) {
  close_dropdown(app);
  app.open_dropdown = state::DropdownKind::None;
  // Closed through the handle now: a later open never meets a bar on its way out.
  if (!app.capture_bar_window.isNull()) app.capture_bar_window->close();
  app.capture_bar_window.clear();
}

}  // namespace vexil_ui::windows::recordings::capture_bar
