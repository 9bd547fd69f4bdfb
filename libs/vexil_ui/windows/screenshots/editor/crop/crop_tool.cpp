// The crop tool in the editor window: the bar, the flat picture and the pending crop box.
#include "vexil_ui/windows/screenshots/editor/crop/crop_tool.h"

#include "vexil_ui/windows/screenshots/editor/crop/bar.h"
#include "vexil_ui/windows/screenshots/editor/crop/crop.h"
#include "vexil_ui/windows/screenshots/editor/picture/stage.h"

namespace vexil_ui::windows::screenshots::editor::crop {

CropTool::CropTool(AnnotateState& state, const theme::ThemePalette& palette,
                   std::function<void(const Effects&)> apply, std::function<void()> changed,
                   QWidget* popover_parent, QWidget* canvas, QObject* parent)
    : QObject(parent), state_(state), apply_(std::move(apply)) {
  bar_ = new CropBar(
      state_, palette,
      [this, changed = std::move(changed)](const Effects& effects) {
        apply_(effects);
        changed();
      },
      popover_parent, canvas);
}

void CropTool::sync() { bar_->sync(); }

bool CropTool::flat_changed() {
  if (picture::shows_flat_for_crop(state_) == composed_flat_) return false;
  composed_flat_ = !composed_flat_;
  return true;
}

void CropTool::apply_pending() {
  if (!state_.pending_crop || *state_.pending_crop == Rect{0, 0, 1, 1}) return;
  apply_(commit_crop(state_));
  state_.pending_crop.reset();
}

}  // namespace vexil_ui::windows::screenshots::editor::crop
