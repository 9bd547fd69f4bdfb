// Step marker labels: the label typed for a marker (at most 12 characters), committed with one
// undo step only when it changes the marker, and the number controls stepping a label up or
// down in the document's numbering. Also the type-ahead of lists (letters within 0.8 s extend
// the prefix; the same letter again moves to the next match). No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::layers {

inline constexpr std::size_t kStepLabelMaxChars = 12;

// Starts typing the label of the step marker at `index` (a text layer being typed and another
// label are committed first), the caret at the end; false for another layer. Starting again on
// the label being typed changes nothing.
bool begin_step_label(AnnotateState& state, std::size_t index);
// The input method's (or the keyboard's) text for the label: cleaned and cut to 12 characters.
bool step_label_input(AnnotateState& state, std::string_view text);
// The input method's replacement of `utf16` (else the selection, else the marked text, else the
// caret) by `text`, cleaned; at most 12 characters. `mark` keeps it as composition.
bool step_label_replace(AnnotateState& state, std::optional<text::ime::Range> utf16,
                        std::string_view text, bool mark);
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

// Type-ahead over `entries`: the prefix and highlighted entry after a letter typed `ms_since_last`
// after the previous one (none for the first).
struct TypeAhead {
  std::string prefix;
  std::optional<std::size_t> highlighted;
};
TypeAhead type_ahead(const TypeAhead& before, char letter, std::optional<uint32_t> ms_since_last,
                     const std::vector<std::string>& entries);

}  // namespace vexil_ui::windows::screenshots::editor::layers
