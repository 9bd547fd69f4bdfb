#include "vexil_ui/windows/recordings/area_frame/opener.h"

#include <algorithm>

#include "vexil_capture/sources.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/area_frame/area_frame_view.h"

namespace vexil_ui::windows::recordings::area_frame {

void open_shot_area_frame(state::AppState& app, const FrameRect& area) {
  close_shot_area_frame(app);
  auto* view = new AreaFrameView(area);
  view->show();
  app.shot_area_frame = view;
}

void close_shot_area_frame(state::AppState& app) {
  if (!app.shot_area_frame.isNull()) app.shot_area_frame->close();
  app.shot_area_frame.clear();
}

namespace {

std::optional<GuideTarget> guide_target(const state::AppState& app) {
  using vexil_app::settings::RecordSource;
  const auto& s = app.settings;
  if (s.last_source == RecordSource::Area && s.last_area) {
    const auto& a = *s.last_area;
    return GuideTarget{{a.x, a.y, a.width, a.height}, false};
  }
  if (s.last_source != RecordSource::Display) return std::nullopt;
  auto displays = vexil_capture::sources::list_displays();
  if (!displays.ok() || displays.value().empty()) return std::nullopt;
  const auto& list = displays.value();
  const auto chosen = std::find_if(list.begin(), list.end(),
                                   [&](const auto& shown) { return shown.id == s.last_display; });
  const auto& d = chosen != list.end() ? *chosen : list.front();
  return GuideTarget{display_guide_rect(d.x, d.y, d.width, d.height), true};
}

}  // namespace

bool sync_guide(state::AppState& app) {
  if (!guide_wanted_now(app)) {
    close_guide(app);
    return false;
  }
  const std::optional<GuideTarget> target = guide_target(app);
  if (!target) {
    close_guide(app);
    return false;
  }
  auto* open = qobject_cast<AreaFrameView*>(app.area_guide_window.data());
  if (open != nullptr && open->is_guide() && open->area() == target->rect &&
      open->full_display() == target->full_display)
    return false;
  if (!app.area_guide_window.isNull() || open != nullptr) close_guide(app);
  app.area_guide_window.clear();
  auto* view = new AreaFrameView(app, *target);
  view->show();
  app.area_guide_window = view;
  return true;
}

void close_guide(state::AppState& app) {
  if (app.area_guide_window.isNull()) {
    app.area_guide_window.clear();
    return;
  }
  auto* view = qobject_cast<AreaFrameView*>(app.area_guide_window.data());
  shell::dlog::log_line(std::string("close_area_guide: ok=") +
                        (view != nullptr ? "true" : "false"));
  app.area_guide_window->close();
  app.area_guide_window.clear();
}

}  // namespace vexil_ui::windows::recordings::area_frame
