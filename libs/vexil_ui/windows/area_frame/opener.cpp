#include "vexil_ui/windows/area_frame/opener.h"

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/area_frame/view.h"

namespace vexil_ui::windows::area_frame {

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

}  // namespace vexil_ui::windows::area_frame
