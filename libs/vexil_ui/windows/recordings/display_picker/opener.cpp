#include "vexil_ui/windows/recordings/display_picker/opener.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/area_frame/opener.h"
#include "vexil_ui/windows/recordings/area_picker/opener.h"
#include "vexil_ui/windows/recordings/display_picker/display_picker_view.h"
#include "vexil_ui/windows/recordings/display_picker/state.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/watch.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::display_picker {

namespace {

std::optional<std::vector<vexil_capture::sources::DisplaySource>> system_displays() {
  auto listed = vexil_capture::sources::list_displays();
  if (!listed.ok()) return std::nullopt;
  return std::move(listed).value();
}

}  // namespace

void open(state::AppState& app, const DisplayLister& list) {
  recordings::area_frame::close_guide(app);
  recordings::area_picker::close_recording_pickers(app);
  app.settings.last_source = vexil_app::settings::RecordSource::Display;
  app.write_settings();
  app.notify();

  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) {
    std::fprintf(stderr, "open display picker failed: no display available\n");
    return;
  }
  std::vector<ScreenBounds> bounds;
  for (QScreen* s : screens) {
    const QRect g = s->geometry();
    bounds.push_back({g.x(), g.y(), g.width(), g.height()});
  }
  const bool live = x11::compositing_manager_running();
  // Stills first, before any picker covers a screen.
  std::vector<QImage> stills;
  if (!live)
    for (QScreen* s : screens) stills.push_back(s->grabWindow(0).toImage());
  for (const DisplayCard& card : display_cards(list ? list() : system_displays(), bounds)) {
    auto* view = new DisplayPickerView(app, card.index, card.width, card.height);
    if (live) {
      view->setAttribute(Qt::WA_TranslucentBackground);
    } else if (card.screen < stills.size()) {
      view->set_still(std::move(stills[card.screen]));
    }
    view->setGeometry(screens[static_cast<qsizetype>(card.screen)]->geometry());
    view->show();
    app.display_pickers.push_back(view);
  }
  apply_window_sharing();
  picker_monitors::install_picker_monitors();
  picker_watch::start_picker_watch_once(app);
}

}  // namespace vexil_ui::windows::recordings::display_picker
