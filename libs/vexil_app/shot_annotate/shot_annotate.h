// The annotation document of one shot: its layers in drawing order, a short undo history of that
// list, and the two settings that number step markers. The editor and the annotation on the area
// picker each own one document and change it only through these operations; the renderer, the
// burn-in and the package writer read its list.
//
// The list is shared copy-on-write: a checkpoint keeps one more reference to the current list, and
// the first change after it copies the list (layers and their content deeply). A snapshot handle
// may be handed to another thread for reading; a shared list is never changed in place.
//
// Layer positions are fractions of the canvas. Editing keeps them within -1.5 to 2.5 (a layer may
// lie off the canvas) and finite: a NaN never reaches a layer through these operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil_app/overlay/overlay.h"

namespace vexil_app::shot_annotate {

// One entry of the document's list: a layer with its kind and its optional group number (layers
// with the same number form one group).
struct ShotLayer {
  std::optional<std::uint32_t> group;
  overlay::OverlayLayer layer;
  overlay::OverlayMode mode = overlay::OverlayMode::mask;

  friend bool operator==(const ShotLayer&, const ShotLayer&) = default;
};

using LayerList = std::vector<ShotLayer>;
// An immutable list shared between the document and its history.
using LayerSnapshot = std::shared_ptr<const LayerList>;

// The label of the next step marker and whether it counts as typed by the user.
struct NextStepLabel {
  std::string label;
  bool custom = false;
};

// Most snapshots `undo` keeps.
inline constexpr std::size_t UNDO_LIMIT = 40;
// Editing keeps layer coordinates within these bounds.
inline constexpr float EDIT_MIN = -1.5f;
inline constexpr float EDIT_MAX = 2.5f;

class AnnotateDoc {
 public:
  AnnotateDoc();

  std::uint32_t step_start = 1;
  overlay::StepNumberFormat step_format = overlay::StepNumberFormat::decimal;

  // The current list, and a handle to it that stays unchanged by later edits.
  const LayerList& layers() const { return *layers_; }
  LayerSnapshot snapshot() const { return layers_; }
  // Snapshots, oldest first.
  const std::vector<LayerSnapshot>& undo_history() const { return undo_; }
  const std::vector<LayerSnapshot>& redo_history() const { return redo_; }

  // Undo: the last `undo` snapshot becomes the list, the list goes onto `redo`. Redo the other
  // way round (without the limit). False when there is nothing to take. Neither renumbers.
  bool undo();
  bool redo();

  // Records the current list in `undo` (the newest 40 stay) and empties `redo`. Callers take one
  // before a gesture of operations that do not checkpoint themselves.
  void checkpoint();
  // The list for writing: copied first when a snapshot still shares it. No checkpoint.
  LayerList& layers_mut();
  // No checkpoint.
  void replace_layers(LayerList layers);

  // Removes entries and renumbers; one checkpoint, none when no index is valid.
  void remove_layer(std::size_t index);
  void remove_layers(std::vector<std::size_t> indexes);

  // Moves a layer by (dx, dy): centre, arrow ends, bubble tail and points, each kept within
  // -1.5..2.5. No checkpoint.
  void patch_translate(std::size_t index, float dx, float dy);

  // Appends a pen stroke through `points` (a single point is doubled) in the colour text (default
  // "#EF4444") with `width` (clamped to 1..192) when `width_given`, else 6. Checkpoints; the new
  // index, or nothing when there are no usable points.
  std::optional<std::size_t> push_pen_stroke(std::vector<overlay::OverlayPoint> points,
                                             std::optional<std::string_view> color,
                                             bool width_given, float width);

  // Step labels (no checkpoint). True when the label changed.
  bool set_step_label(std::size_t index, std::string_view label);
  bool bump_step_label(std::size_t index, std::int32_t delta);
  NextStepLabel next_step_label() const;
  void write_next_step_label(overlay::OverlayLayer& layer) const;

  // An arrow from a step marker to (target_x, target_y) and a new marker there with `label`: the
  // arrow entry and the marker entry, or nothing when the markers would touch.
  static std::optional<std::pair<ShotLayer, ShotLayer>> preview_step_link_from_layer(
      const overlay::OverlayLayer& source, std::optional<std::string_view> color, bool width_given,
      overlay::OverlayArrowHead head, std::string label, bool custom, float target_x,
      float target_y, float canvas_width, float canvas_height, float width);
  // The same from the step marker at `index`, labelled with the next step label.
  std::optional<std::pair<ShotLayer, ShotLayer>> preview_step_link(
      std::size_t index, std::optional<std::string_view> color, bool width_given,
      overlay::OverlayArrowHead head, float target_x, float target_y, float canvas_width,
      float canvas_height, float width) const;
  // Appends that pair (arrow first) after a checkpoint; false leaves the document untouched.
  bool push_step_link(std::size_t index, std::optional<std::string_view> color, bool width_given,
                      overlay::OverlayArrowHead head, float target_x, float target_y,
                      float canvas_width, float canvas_height, float width);

  // Resets the curve controls of a curved arrow toward `trail`. No checkpoint.
  void retarget_curve_trail(std::size_t index, std::span<const overlay::OverlayPoint> trail);

  // Keeps the rectangle (fractions) as the new canvas: layers are mapped into it and those left
  // outside removed. Ignored when w or h is 0.01 or less.
  void crop(float x, float y, float w, float h);
  // Cuts the rows between heights a and b (fractions) out of the canvas: layers inside the band
  // go, the rest close the gap. Ignored for an empty or almost whole band.
  void slice_vertical_band(float a, float b);

  // Relabels every step marker without a typed label: step_start, step_start + 1, ... in
  // step_format.
  void renumber_steps();

 private:
  std::shared_ptr<LayerList> layers_;
  std::vector<LayerSnapshot> undo_;
  std::vector<LayerSnapshot> redo_;
};

}  // namespace vexil_app::shot_annotate
