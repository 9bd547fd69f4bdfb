#include "vexil_ui/windows/recordings/area_picker/opener.h"

#include <string>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/area_picker/area_picker_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/watch.h"

namespace vexil_ui::windows::recordings::area_picker {

bool close_recording_pickers(state::AppState& app) {
  bool any = false;
  if (!app.area_picker_window.isNull()) {
    app.area_picker_window->close();
    any = true;
  }
  app.area_picker_window.clear();
  for (state::WindowList* list : {&app.window_pickers, &app.display_pickers}) {
    for (auto& handle : *list) {
      if (handle.isNull()) continue;
      handle->close();
      any = true;
    }
    list->clear();
  }
  return any;
}

void open(state::AppState& app) {
  close_recording_pickers(app);
  app.settings.last_source = vexil_app::settings::RecordSource::Area;
  app.write_settings();
  auto* view = new AreaPickerView(app);
  view->cover_other_monitors();
  view->show();
  shell::dlog::log_line("area picker: opened " + std::to_string(view->panels().size()) +
                        " panel(s)");
  app.area_picker_window = view;
  apply_window_sharing();
  picker_monitors::install_picker_monitors();
  picker_watch::start_picker_watch_once(app);
}

}  // namespace vexil_ui::windows::recordings::area_picker
