// The crop tool in the editor window: its bar over the canvas (bar.h), the picture composed flat
// while cropping under the 3D tilt, and the crop box left pending applied when the work ends.
// What a crop does to the record is crop.h.
#pragma once

#include <QObject>
#include <functional>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QWidget;

namespace vexil_ui::windows::screenshots::editor::crop {

class CropBar;

class CropTool : public QObject {
 public:
  // The bar lies over `canvas`, its popover on `popover_parent`. `apply` carries out an
  // operation's effects; `changed` copies the record into the window.
  CropTool(AnnotateState& state, const theme::ThemePalette& palette,
           std::function<void(const Effects&)> apply, std::function<void()> changed,
           QWidget* popover_parent, QWidget* canvas, QObject* parent);

  CropBar* bar() const { return bar_; }
  // Shows the record on the bar.
  void sync();
  // True once each time the picture is to be composed again because cropping under the 3D tilt
  // began or ended (the crop is marked on the flat picture).
  bool flat_changed();
  // Applies a crop box dragged but not applied: it is the user's last step (the whole picture
  // marked is no crop).
  void apply_pending();

 private:
  AnnotateState& state_;
  std::function<void(const Effects&)> apply_;
  CropBar* bar_ = nullptr;
  // The picture was last composed flat.
  bool composed_flat_ = false;
};

}  // namespace vexil_ui::windows::screenshots::editor::crop
