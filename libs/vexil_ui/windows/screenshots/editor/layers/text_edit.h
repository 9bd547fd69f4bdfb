// Typing into a text layer: the edit buffer kept apart from the layer until editing ends, the
// input method's replacements (marked text included) and the two ways editing ends, committing
// (Return, a click elsewhere, a tool change) and cancelling (Escape). No Qt.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::layers {

// The placeholder a new text layer shows until something is typed, in the current language; a
// layer whose own text is it (or the English one) counts as empty.
std::string text_placeholder();
inline constexpr std::string_view kTextPlaceholder = "Text";
inline constexpr std::size_t kTextMaxChars = 200;

// Starts typing into the text layer at `index` with its current text (a new layer starts empty).
bool begin_text_edit(AnnotateState& state, std::size_t index, bool created);
// Ends typing and stores the buffer: a blank one removes the layer. One undo step when the
// document changed. False when nothing was being typed.
bool commit_text(AnnotateState& state);
// Escape: ends typing without storing into a layer that existed before; a layer this edit made
// keeps what was typed (as a commit does). Only a layer still reading the placeholder (or blank)
// goes, when the buffer is empty.
bool cancel_text(AnnotateState& state);
// The input method's replacement of `utf16` (else the selection, else the marked text, else the
// caret) by `text`; CR LF and CR become LF. `mark` keeps it as composition.
bool ime_replace(AnnotateState& state, std::optional<text::ime::Range> utf16, std::string_view text,
                 bool mark);
// Backspace: drops the composition mark first, else deletes before the caret.
bool text_backspace(AnnotateState& state);
// The text a layer shows while it is typed (the buffer, or the placeholder while empty).
std::string shown_text(const TextEdit& edit);
// The layer being typed as it is shown: its box fitted to the text typed so far, from the same
// top-left corner; none without an edit.
std::optional<vexil_app::overlay::OverlayLayer> typed_layer(const AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::layers
