// Step marker labels: the label typed for a marker (at most 12 characters), committed with one
// undo step only when it changes the marker, and the number controls stepping a label up or
// down in the document's numbering. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::layers {

inline constexpr std::size_t kStepLabelMaxChars = 12;

// Starts typing the label of the step marker at `index` (a text layer being typed and another
// label are committed first), the caret at the end; false for another layer. Starting again on
// the label being typed changes nothing.
bool begin_step_label(AnnotateState& state, std::size_t index);
// The label field's whole text replaced (a field widget reports its text): cleaned, cut to 12
// characters, the caret at `caret`. Returns the label as kept.
std::string set_step_label_text(AnnotateState& state, std::string_view text, std::size_t caret);
// Escape: the typed label is dropped. True when one was being typed.
bool discard_step_label(AnnotateState& state);
// The label the field shows: the typed one for the selected marker, else its own label, else
// the label the next marker would get.
std::string step_label_text(const AnnotateState& state);
// Applies the typed label and ends typing; an empty label or the marker's own changes nothing.
// True when the marker changed.
bool commit_step_label(AnnotateState& state);
// The selected marker's label one up (+1) or down (-1): stored with an undo step, or, while it is
// typed, put into the typed text.
bool step_number_delta(AnnotateState& state, int32_t delta);

}  // namespace vexil_ui::windows::screenshots::editor::layers
