// The texts of the layer list's rows, without Qt: the label of a capture or overlay row, its
// opacity text and its element id.
#pragma once

#include <cstddef>
#include <string>

#include "vexil_ui/windows/shot_annotate/frame.h"
#include "vexil_ui/windows/shot_annotate/state.h"

namespace vexil_ui::windows::shot_annotate::props {

// A row's label: a catalogue key with its number (`key`, `n`), or the overlay's own name as
// stored (`text`, surrounding spaces kept) when it has a character that is not white space.
// A lone capture is "shot-layer-base".
struct RowLabel {
  std::string key;
  std::size_t n = 0;
  std::string text;
};
RowLabel row_label(const AnnotateState& state, const LayerEntry& entry);
// "100%" for captures; an overlay's opacity clamped to 0..1 in whole percent (ties to even),
// with " · Δ" after it for the difference blend.
std::string row_opacity(const AnnotateState& state, const LayerEntry& entry);
// "shot-layer-cap-2", "shot-layer-ov-0".
std::string row_id(const LayerEntry& entry);

}  // namespace vexil_ui::windows::shot_annotate::props
