#include "vexil_ui/windows/screenshots/editor/keys.h"

#include <optional>

#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"
#include "vexil_ui/windows/screenshots/editor/crop/crop.h"
#include "vexil_ui/windows/screenshots/editor/layers/selection.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor {

using vexil_app::overlay::OverlayMode;

namespace {

KeyOutcome typing(const KeyInput& k) {
  const std::string& n = k.name;
  if (n == "escape") return {KeyAction::TextCancel};
  if (n == "return" || n == "enter")
    return {k.shift ? KeyAction::TextNewline : KeyAction::TextCommit};
  if (n == "backspace") return {KeyAction::TextBackspace};
  if (n == "delete") return {KeyAction::TextDelete};
  if (n == "left") return {KeyAction::TextLeft};
  if (n == "right") return {KeyAction::TextRight};
  if (n == "home") return {KeyAction::TextHome};
  if (n == "end") return {KeyAction::TextEnd};
  if (k.ctrl && n == "a") return {KeyAction::TextSelectAll};
  if (k.ctrl && n == "c") return {KeyAction::TextCopy};
  if (k.ctrl && n == "x") return {KeyAction::TextCut};
  if (k.ctrl && n == "v") return {KeyAction::TextPaste};
  if (k.ctrl && (n == "z" || n == "y")) return {KeyAction::TextSwallow};
  // The window's close works while typing too: the close keeps the words.
  if (k.ctrl && n == "w") return {KeyAction::Close};
  // Other chords are not the edit's: the application's own keys (Quit) go on working.
  if (k.ctrl || k.meta) return {};
  if (!k.text.empty() && static_cast<unsigned char>(k.text[0]) >= 0x20 && k.text[0] != 0x7F)
    return {KeyAction::TextInsert};
  return {KeyAction::TextSwallow};
}

}  // namespace

bool typing_takes_key(const AnnotateState& state, const KeyInput& key) {
  return state.text_edit && key_action(state, key).action != KeyAction::None;
}

KeyOutcome key_action(const AnnotateState& state, const KeyInput& k) {
  const std::string& n = k.name;
  // The file commands run in every state, a text being typed included (they end the typing).
  if (k.ctrl) {
    if (n == "w") return {KeyAction::Close};
    if (n == "s") return {KeyAction::SavePackage};
    if (n == "o") return {KeyAction::OpenFile};
    if (n == "e") return {KeyAction::Export};
  }
  if (state.text_edit) return typing(k);
  if (k.ctrl) {
    if (n == "a" && k.shift) return {KeyAction::AddCapture};
    if (n == "z") return {k.shift ? KeyAction::Redo : KeyAction::Undo};
    if (n == "y") return {KeyAction::Redo};
    if (n == "c" && k.shift) return {KeyAction::CopyLayers};
    if (n == "v" && !k.shift) return {KeyAction::PasteLayers};
    if (n == "c") return {KeyAction::CopyPicture};
    if (n == "a") return {KeyAction::SelectAll};
    if (n == "=" || n == "+") return {KeyAction::ZoomIn};
    if (n == "-") return {KeyAction::ZoomOut};
    if (n == "0") return {KeyAction::ZoomFit};
    if (n == "1") return {KeyAction::ZoomActual};
    return {};
  }
  if (n == "escape") {
    // A drag in progress ends first (the crop and the cut band end their own way).
    if (state.drag && state.tool != Tool::crop && !state.slice_band)
      return {KeyAction::ClearSelection};
    if (state.variant_row) return {KeyAction::CloseVariantRow};
    if (state.open_menu || state.popover.has_value() || state.preset_name_open)
      return {KeyAction::ClosePopup};
    if (state.tool == Tool::crop) return {KeyAction::CancelCrop};
    if (state.slice_band) return {KeyAction::CancelSlice};
    return {KeyAction::ClearSelection};
  }
  if (n == "return" || n == "enter") {
    const Tool tool = state.tool;
    if (tool == Tool::select && state.slice_band) return {KeyAction::CommitSlice};
    if (tool == Tool::crop && state.pending_crop) return {KeyAction::CommitCrop};
    const auto& layers = state.doc.layers();
    if (state.selected_layer && *state.selected_layer < layers.size() &&
        layers[*state.selected_layer].mode == OverlayMode::text)
      return {KeyAction::EditText};
    return {};
  }
  if (n == "delete" || n == "backspace") {
    if (state.tool == Tool::select && state.slice_band && selected_layers(state).empty())
      return {KeyAction::CommitSlice};
    return {KeyAction::Delete};
  }
  if (state.selected_overlay && (n == "up" || n == "down" || n == "left" || n == "right"))
    return {KeyAction::NudgeOverlay};
  // Shift and Alt do not matter to the tool letters.
  if (k.meta) return {};
  if (const auto tool = vexil_app::draw_tools::tool_for_key(n))
    return {KeyAction::SelectTool, *tool};
  return {};
}

namespace {

void hold_modifiers(AnnotateState& state, const KeyInput& key) {
  state.alt_held = key.shift || key.alt;
  state.control_held = key.ctrl || key.meta;
}

KeyEffects command(KeyCommand command) {
  KeyEffects e;
  e.command = command;
  return e;
}

KeyEffects text_changed() {
  KeyEffects e;
  e.text_changed = true;
  return e;
}

KeyEffects redraw() {
  KeyEffects e;
  e.redraw = true;
  return e;
}

// The typing keys: the text edit changes here, the window composes and draws.
KeyEffects type_key(AnnotateState& state, KeyAction action, const KeyInput& key) {
  switch (action) {
    case KeyAction::TextCommit:
      layers::commit_text(state);
      break;
    case KeyAction::TextCancel:
      layers::cancel_text(state);
      break;
    case KeyAction::TextBackspace:
      layers::text_backspace(state);
      break;
    case KeyAction::TextDelete:
      if (state.text_edit) {
        text::textinput::delete_forward(state.text_edit->buffer, state.text_edit->sel);
        state.text_edit->marked.reset();
      }
      break;
    case KeyAction::TextNewline:
      layers::ime_replace(state, std::nullopt, "\n", false);
      break;
    case KeyAction::TextInsert:
      layers::ime_replace(state, std::nullopt, key.text, false);
      break;
    case KeyAction::TextLeft:
    case KeyAction::TextRight:
    case KeyAction::TextHome:
    case KeyAction::TextEnd: {
      using text::textinput::CaretMove;
      const CaretMove move = action == KeyAction::TextLeft    ? CaretMove::Left
                             : action == KeyAction::TextRight ? CaretMove::Right
                             : action == KeyAction::TextHome  ? CaretMove::Home
                                                              : CaretMove::End;
      if (state.text_edit)
        text::textinput::move_caret(state.text_edit->buffer, state.text_edit->sel, move, key.shift);
      break;
    }
    case KeyAction::TextSelectAll:
      if (state.text_edit) {
        state.text_edit->sel = text::textinput::InputSel::all(state.text_edit->buffer);
        state.text_edit->marked.reset();
      }
      break;
    default:
      return {};
  }
  return text_changed();
}

bool is_typing_key(KeyAction action) {
  switch (action) {
    case KeyAction::TextCommit:
    case KeyAction::TextCancel:
    case KeyAction::TextBackspace:
    case KeyAction::TextDelete:
    case KeyAction::TextNewline:
    case KeyAction::TextInsert:
    case KeyAction::TextLeft:
    case KeyAction::TextRight:
    case KeyAction::TextHome:
    case KeyAction::TextEnd:
    case KeyAction::TextSelectAll:
      return true;
    default:
      return false;
  }
}

// The keys the window carries out (clipboard, files, undo): only the command goes back.
std::optional<KeyCommand> window_command(KeyAction action) {
  switch (action) {
    case KeyAction::TextPaste:
      return KeyCommand::PasteText;
    case KeyAction::TextCopy:
      return KeyCommand::CopyText;
    case KeyAction::TextCut:
      return KeyCommand::CutText;
    case KeyAction::Undo:
      return KeyCommand::Undo;
    case KeyAction::Redo:
      return KeyCommand::Redo;
    case KeyAction::PasteLayers:
      return KeyCommand::Paste;
    case KeyAction::Close:
      return KeyCommand::Close;
    case KeyAction::CopyPicture:
      return KeyCommand::CopyPicture;
    case KeyAction::SavePackage:
      return KeyCommand::SavePackage;
    case KeyAction::OpenFile:
      return KeyCommand::OpenFile;
    case KeyAction::Export:
      return KeyCommand::Export;
    case KeyAction::AddCapture:
      return KeyCommand::AddCapture;
    default:
      return std::nullopt;
  }
}

KeyEffects delete_key(AnnotateState& state) {
  KeyEffects e = redraw();
  switch (delete_selection(state)) {
    case Deleted::Overlay:
    case Deleted::Capture:
      e.command = KeyCommand::RemovePicture;
      break;
    case Deleted::Layers:
      e.layers_changed = true;
      break;
    case Deleted::Nothing:
      break;
  }
  return e;
}

// The keys that change the editor's state here: the selection, the popups, the crop and the
// cut band, a tool, the overlay's nudge.
KeyEffects edit_key(AnnotateState& state, const KeyOutcome& out, const KeyInput& key) {
  switch (out.action) {
    case KeyAction::CopyLayers:
      layers::copy_layers(state);
      return {};
    case KeyAction::SelectAll:
      select_all_layers(state);
      return redraw();
    case KeyAction::ZoomIn:
    case KeyAction::ZoomOut:
    case KeyAction::ZoomFit:
    case KeyAction::ZoomActual: {
      const canvas::ZoomKey zoom = out.action == KeyAction::ZoomIn    ? canvas::ZoomKey::In
                                   : out.action == KeyAction::ZoomOut ? canvas::ZoomKey::Out
                                   : out.action == KeyAction::ZoomFit ? canvas::ZoomKey::Fit
                                                                      : canvas::ZoomKey::Actual;
      canvas::zoom_by_key(state, zoom);
      return redraw();
    }
    case KeyAction::CloseVariantRow:
      state.variant_row.reset();
      return redraw();
    case KeyAction::ClosePopup:
      state.open_menu = false;
      state.popover.reset();
      state.preset_name_open = false;
      state.default_chooser_open = false;
      return redraw();
    case KeyAction::ClearSelection: {
      KeyEffects e = redraw();
      e.layers_changed = cancel_interaction(state);
      return e;
    }
    case KeyAction::EditText:
      if (state.selected_layer) layers::begin_text_edit(state, *state.selected_layer, false);
      return text_changed();
    case KeyAction::Delete:
      return delete_key(state);
    case KeyAction::SelectTool: {
      KeyEffects e = command(KeyCommand::ChooseTool);
      e.tool = out.tool;
      return e;
    }
    case KeyAction::NudgeOverlay: {
      const overlays::Nudge nudge = overlays::nudge_overlay(state, key.name, key.shift);
      KeyEffects e;
      if (!nudge.handled)
        e.pass = true;
      else
        e.effects = nudge.effects;
      return e;
    }
    case KeyAction::CancelCrop:
      crop::cancel_crop(state);
      return redraw();
    case KeyAction::CancelSlice:
      crop::cancel_slice(state);
      return redraw();
    case KeyAction::CommitCrop: {
      KeyEffects e = redraw();
      e.effects = crop::commit_crop(state);
      return e;
    }
    case KeyAction::CommitSlice: {
      KeyEffects e = redraw();
      e.effects = crop::commit_slice(state);
      return e;
    }
    default:  // swallowed while typing
      return {};
  }
}

}  // namespace

KeyEffects press_key(AnnotateState& state, const KeyInput& key) {
  hold_modifiers(state, key);
  if (key.name == "space" && !key.repeat && !state.text_edit) {
    state.space_held = true;
    return redraw();
  }
  const KeyOutcome out = key_action(state, key);
  if (out.action == KeyAction::None) {
    KeyEffects e;
    e.pass = true;
    return e;
  }
  if (is_typing_key(out.action)) return type_key(state, out.action, key);
  if (const std::optional<KeyCommand> c = window_command(out.action)) return command(*c);
  return edit_key(state, out, key);
}

bool release_key(AnnotateState& state, const KeyInput& key) {
  hold_modifiers(state, key);
  if (key.name != "space" || key.repeat) return false;
  state.space_held = false;
  // Letting go of Space ends the pan it held.
  state.pan_drag.reset();
  return true;
}

void paste_text(AnnotateState& state, const std::string& text) {
  if (!text.empty()) layers::ime_replace(state, std::nullopt, text, false);
}

std::string take_selected_text(AnnotateState& state, bool cut) {
  if (!state.text_edit) return {};
  TextEdit& edit = *state.text_edit;
  auto picked = text::textinput::selected_text(edit.buffer, edit.sel.anchor, edit.sel.caret);
  if (!picked || picked->empty()) return {};
  if (cut) {
    text::textinput::delete_backward(edit.buffer, edit.sel);
    edit.marked.reset();
    state.preview_dirty = true;
  }
  return *picked;
}

}  // namespace vexil_ui::windows::screenshots::editor
