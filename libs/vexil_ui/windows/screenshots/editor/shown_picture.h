// The picture the editor's canvas shows: composed from the record on the worker pool, one job at
// a time, and, while layers are dragged, drawn live over a static picture composed once per drag
// (the dragged layers drawn in place where they can be, else the whole picture again).
#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/picture/stage.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor {

namespace canvas {
class CanvasView;
}  // namespace canvas

class ShownPicture : public QObject {
 public:
  // `composed` runs on the main thread after a composed picture was put on `canvas`.
  ShownPicture(AnnotateState& state, canvas::CanvasView* canvas, std::function<void()> composed,
               QObject* parent);

  // Starts composing the working copy and the picture for the record as it stands.
  void refresh();
  // The layers changed: a drag is drawn live, anything else composed again.
  void layers_changed();
  // True once a composed picture (not the plain shot) is shown.
  bool composed() const { return composed_; }

 private:
  bool draw_live();
  // Draws the dragged layers straight into the live picture (a copy of the drag's static
  // picture), putting back only where they were before; false where that cannot be done.
  bool draw_in_place(std::span<const vexil_app::shot_annotate::ShotLayer> moving);
  // Copies the drag's static picture into the live picture on the worker pool.
  void start_live_copy();
  // Forgets the live picture (its buffer is kept for the next drag's copy).
  void drop_live_pixels();
  QRect live_bounds(std::span<const vexil_app::shot_annotate::ShotLayer> layers) const;
  void start_base(vexil_app::shot_annotate::LayerSnapshot layers);

  AnnotateState& state_;
  canvas::CanvasView* canvas_;
  std::function<void()> on_composed_;
  bool composed_ = false;
  // One picture is composed at a time; a change meanwhile composes again when it lands.
  bool composing_ = false;
  bool compose_again_ = false;
  // The layers of the picture shown last, and that picture.
  vexil_app::shot_annotate::LayerSnapshot shown_layers_;
  Pixels shown_picture_;
  Size shown_size_;
  // Where the shot lies in that picture when a background surrounds it.
  std::optional<picture::CardBox> shown_card_;
  // The background composed around the bare shot, kept while only the layers change.
  std::shared_ptr<picture::StageCache> stage_cache_ = std::make_shared<picture::StageCache>();
  // A drag's static picture (its layers held so the key stays theirs), composed once per drag;
  // the dragged layers are drawn over it on every move.
  vexil_app::shot_annotate::LayerSnapshot base_layers_;
  Pixels base_pixels_;
  Size base_size_;
  std::optional<picture::CardBox> base_card_;
  QRect live_dirty_;
  // True while the canvas shows the drag's static picture as it is (nothing drawn over it yet).
  bool live_shows_base_ = false;
  // The static picture with the dragged layers drawn in, and where (picture px) it differs from
  // the static picture.
  std::shared_ptr<std::vector<uint8_t>> live_pixels_;
  QRect live_drawn_;
  // The copy being made (its number: a newer static picture drops it), a copy that failed, and
  // the buffer of the last drag.
  uint64_t live_copy_job_ = 0;
  bool live_copying_ = false;
  bool live_copy_failed_ = false;
  std::shared_ptr<std::vector<uint8_t>> spare_pixels_;
};

}  // namespace vexil_ui::windows::screenshots::editor
