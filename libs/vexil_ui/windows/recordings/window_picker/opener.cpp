#include "vexil_ui/windows/recordings/window_picker/opener.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/area_frame/opener.h"
#include "vexil_ui/windows/recordings/area_picker/opener.h"
#include "vexil_ui/windows/recordings/window_picker/window_picker_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/watch.h"

namespace vexil_ui::windows::recordings::window_picker {

void open(state::AppState& app, const std::function<pickers::WindowPickerServices()>& services) {
  recordings::area_frame::close_guide(app);
  recordings::area_picker::close_recording_pickers(app);
  apply_window_sharing();
  app.settings.last_source = vexil_app::settings::RecordSource::Window;
  app.write_settings();
  app.notify();

  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) {
    std::fprintf(stderr, "open window picker failed: no display available\n");
    return;
  }
  const pickers::WindowPickerServices probe = services();
  const bool live = probe.compositing && probe.compositing();
  // Stills first, before any picker covers a screen.
  std::vector<QImage> stills;
  if (!live && probe.still)
    for (QScreen* s : screens) stills.push_back(probe.still(s->geometry()));
  for (qsizetype i = 0; i < screens.size(); ++i) {
    const QRect g = screens[i]->geometry();
    auto* view = new WindowPickerView(app, QPointF(g.topLeft()), services());
    windows::set_picker_panel_window(view, uint32_t(i));
    if (live) {
      view->setAttribute(Qt::WA_TranslucentBackground);
    } else if (size_t(i) < stills.size()) {
      view->set_still(std::move(stills[size_t(i)]));
    }
    view->setGeometry(g);
    view->show();
    app.window_pickers.push_back(view);
  }
  apply_window_sharing();
  picker_monitors::install_picker_monitors();
  picker_watch::start_picker_watch_once(app);
}

}  // namespace vexil_ui::windows::recordings::window_picker
