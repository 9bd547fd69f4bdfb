#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"

#include <algorithm>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::layers {

using vexil_app::overlay::OverlayMode;

namespace {

bool is_text_layer(const AnnotateState& state, std::size_t index) {
  const auto& layers = state.doc.layers();
  return index < layers.size() && layers[index].mode == OverlayMode::text;
}

// The length of the white space (ASCII, no-break, the general spaces, ideographic) at `text`.
std::size_t space_at(std::string_view t) {
  if (t.empty()) return 0;
  const auto b = [&](std::size_t i) { return i < t.size() ? uint8_t(t[i]) : 0; };
  if (t[0] == ' ' || (t[0] >= '\t' && t[0] <= '\r')) return 1;
  if (b(0) == 0xC2 && b(1) == 0xA0) return 2;
  if (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  if (b(0) == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9)) return 3;
  return 0;
}

std::string trimmed(std::string_view text) {
  while (std::size_t n = space_at(text)) text.remove_prefix(n);
  for (bool cut = true; cut && !text.empty();) {
    cut = false;
    for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n)
      if (space_at(text.substr(text.size() - n)) == n) {
        text.remove_suffix(n);
        cut = true;
        break;
      }
  }
  return std::string(text);
}

std::string normalise_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void remove_layer(AnnotateState& state, std::size_t index) {
  state.doc.remove_layer(index);
  state.selected_layer.reset();
  state.extra_selected.clear();
}

}  // namespace

bool begin_text_edit(AnnotateState& state, std::size_t index, bool created) {
  if (!is_text_layer(state, index)) return false;
  commit_text(state);
  if (!is_text_layer(state, index)) return false;
  TextEdit edit;
  edit.index = index;
  edit.created = created;
  if (!created) edit.buffer = state.doc.layers()[index].layer.content().text;
  const std::size_t end = text::textinput::char_count(edit.buffer);
  edit.sel = {end, end};
  state.text_edit = std::move(edit);
  state.selected_layer = index;
  state.extra_selected.clear();
  state.preview_dirty = true;
  return true;
}

bool commit_text(AnnotateState& state) {
  if (!state.text_edit) return false;
  TextEdit edit = std::move(*state.text_edit);
  state.text_edit.reset();
  state.preview_dirty = true;
  if (!is_text_layer(state, edit.index)) return true;
  const std::string text = trimmed(edit.buffer);
  if (text.empty()) {
    if (edit.created && !state.undo_stack.empty()) {
      // The layer came and goes with this edit: the document is as before it (a kept copy taken
      // meanwhile held the layer, so the count moves on).
      state.undo_stack.pop_back();
      remove_layer(state, edit.index);
      ++state.edits;
      return true;
    }
    push_undo(state);
    remove_layer(state, edit.index);
    state.changed = true;
    return true;
  }
  std::string flat = vexil_app::shot_annotate::unwrap_overlay_soft_breaks(text);
  vexil_app::overlay::truncate_overlay_text(flat);
  state.selected_layer = edit.index;
  auto layer = state.doc.layers()[edit.index].layer;
  // Nothing typed: the layer stays as it is, without an undo step.
  if (!edit.created &&
      vexil_app::shot_annotate::unwrap_overlay_soft_breaks(layer.content().text) == flat)
    return true;
  const float w = float(std::max<uint32_t>(state.image.width, 1));
  const float h = float(std::max<uint32_t>(state.image.height, 1));
  const auto box = vexil_app::shot_annotate::layer_pixel_box(layer, w, h);
  const std::string stored =
      vexil_app::shot_annotate::fit_text_layer_from(layer, flat, w, h, box.x, box.y);
  layer.content_mut().text = stored;
  if (!(layer == state.doc.layers()[edit.index].layer)) {
    // A new layer's words belong to the undo step that made it; they are still a change of the
    // document that the kept copy must take.
    if (edit.created)
      ++state.edits;
    else
      push_undo(state);
    state.doc.layers_mut()[edit.index].layer = std::move(layer);
    state.changed = true;
  }
  state.selected_layer = edit.index;
  return true;
}

bool cancel_text(AnnotateState& state) {
  if (!state.text_edit) return false;
  // Words typed into a layer this edit made exist nowhere else: Escape keeps them (one undo step
  // takes them away) rather than leaving the placeholder.
  if (state.text_edit->created && !trimmed(state.text_edit->buffer).empty())
    return commit_text(state);
  TextEdit edit = std::move(*state.text_edit);
  state.text_edit.reset();
  state.preview_dirty = true;
  if (!is_text_layer(state, edit.index) || !trimmed(edit.buffer).empty()) return true;
  const std::string& own = state.doc.layers()[edit.index].layer.content().text;
  if (own == kTextPlaceholder || own == text_placeholder() || trimmed(own).empty()) {
    if (edit.created && !state.undo_stack.empty()) {
      state.undo_stack.pop_back();
      ++state.edits;
    } else {
      push_undo(state);
      state.changed = true;
    }
    remove_layer(state, edit.index);
  }
  return true;
}

bool ime_replace(AnnotateState& state, std::optional<text::ime::Range> utf16, std::string_view text,
                 bool mark) {
  if (!state.text_edit) return false;
  TextEdit& edit = *state.text_edit;
  const std::string normal = normalise_breaks(text);
  const auto outcome = text::ime::apply_replace(edit.buffer, utf16, edit.marked, edit.sel.anchor,
                                                edit.sel.caret, normal, mark, kTextMaxChars);
  edit.sel = outcome.sel;
  edit.marked = outcome.marked;
  state.preview_dirty = true;
  return true;
}

bool text_backspace(AnnotateState& state) {
  if (!state.text_edit) return false;
  TextEdit& edit = *state.text_edit;
  if (edit.marked) {
    edit.marked.reset();
    return true;
  }
  text::textinput::delete_backward(edit.buffer, edit.sel);
  state.preview_dirty = true;
  return true;
}

std::string text_placeholder() {
  return i18n::manager::lookup_message("shot-annotate-text-placeholder");
}

std::string shown_text(const TextEdit& edit) {
  return edit.buffer.empty() ? text_placeholder() : edit.buffer;
}

std::optional<vexil_app::overlay::OverlayLayer> typed_layer(const AnnotateState& state) {
  if (!state.text_edit || state.text_edit->index >= state.doc.layers().size()) return std::nullopt;
  auto layer = state.doc.layers()[state.text_edit->index].layer;
  const float W = float(std::max<uint32_t>(state.image.width, 1));
  const float H = float(std::max<uint32_t>(state.image.height, 1));
  const auto box = vexil_app::shot_annotate::layer_pixel_box(layer, W, H);
  layer.content_mut().text = vexil_app::shot_annotate::fit_text_layer_from(
      layer, shown_text(*state.text_edit), W, H, box.x, box.y);
  return layer;
}

}  // namespace vexil_ui::windows::screenshots::editor::layers
