#include "vexil_ui/windows/app/permissions/opener.h"

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/permissions/permissions_view.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::app::permissions {

void open(state::AppState& app, bool at_launch) {
  open_dialog<PermissionsView>(app.permissions_window,
                               [&app, at_launch] { return new PermissionsView(app, at_launch); });
}

}  // namespace vexil_ui::windows::app::permissions
