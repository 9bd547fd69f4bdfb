// The stored form of the desktop stage's record (recording-stage.json): every key always
// written, untouched parts as null (but "iconified_windows" only by a stage that iconified through
// the window manager, so other builds' records keep their form); read from an object (keys in any
// order, unknown keys skipped, missing keys null, "other_apps" false) or from an array of the
// values in key order.
#pragma once

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_core/json/json.h"

namespace vexil_app::recording_stage {

constexpr auto json_record(vexil_core::json::Tag<DesktopGlim>) {
  using namespace vexil_core::json;
  return record<DesktopGlim>("DesktopGlim", required("previous", &DesktopGlim::previous));
}
constexpr auto json_record(vexil_core::json::Tag<DockGlim>) {
  using namespace vexil_core::json;
  return record<DockGlim>("DockGlim", required("previous_autohide", &DockGlim::previous_autohide),
                          required("previous_delay", &DockGlim::previous_delay));
}
constexpr auto json_record(vexil_core::json::Tag<MenuBarGlim>) {
  using namespace vexil_core::json;
  return record<MenuBarGlim>("MenuBarGlim", required("previous", &MenuBarGlim::previous));
}
constexpr auto json_record(vexil_core::json::Tag<IconifiedWindow>) {
  using namespace vexil_core::json;
  return record<IconifiedWindow>("IconifiedWindow", required("id", &IconifiedWindow::id),
                                 required("app", &IconifiedWindow::app));
}
constexpr auto json_record(vexil_core::json::Tag<StageGlimshot>) {
  using namespace vexil_core::json;
  return record<StageGlimshot>(
      "StageGlimshot", field("desktop", &StageGlimshot::desktop),
      field("control_center", &StageGlimshot::control_center), field("dock", &StageGlimshot::dock),
      field("menu_bar", &StageGlimshot::menu_bar), field("other_apps", &StageGlimshot::other_apps),
      field("iconified_windows", &StageGlimshot::iconified_windows).skip_if(is_absent));
}

}  // namespace vexil_app::recording_stage
