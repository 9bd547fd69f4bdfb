#include "vexil_ui/windows/permissions/opener.h"

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/core/window_functions.h"
#include "vexil_ui/windows/permissions/view.h"

namespace vexil_ui::windows::permissions {

void open(state::AppState& app, bool at_launch) {
  open_dialog<PermissionsView>(app.permissions_window, [&app, at_launch] {
    return new PermissionsView(app, at_launch);
  });
}

}  // namespace vexil_ui::windows::permissions
