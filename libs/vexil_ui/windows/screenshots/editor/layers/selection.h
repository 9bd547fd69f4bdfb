// Groups and the layer clipboard. A group is layers sharing an id; the clipboard is one list
// shared by every editor window of the process (not the system clipboard), so layers copied in one
// editor paste into another. No Qt.
#pragma once

#include <cstdint>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::layers {

// A group id no layer uses: one past the largest (1 when none is grouped); when the largest is
// the top of the range, the smallest free one.
uint32_t free_group_id(const vexil_app::shot_annotate::LayerList& layers);

// Joins the selected layers into one new group; one undo step. False with fewer than two.
bool group_selection(AnnotateState& state);
// Ungroups every group a selected layer belongs to; one undo step. False when none is grouped.
bool ungroup_selection(AnnotateState& state);

// Copies the selected layers to the layer clipboard; nothing selected keeps the clipboard.
void copy_layers(const AnnotateState& state);
// Pastes the clipboard 0.03 right of and below where the layers were copied, selected, with one
// undo step. Each copied group becomes a new group; step markers take the next labels. False
// when the clipboard is empty.
bool paste_layers(AnnotateState& state);
// Appends layers moved by (dx, dy) and selects them (no undo step).
void insert_layers(AnnotateState& state, std::vector<vexil_app::shot_annotate::ShotLayer> layers,
                   float dx, float dy);

// Empties the layer clipboard (tests).
void clear_layer_clipboard();

}  // namespace vexil_ui::windows::screenshots::editor::layers
