// What a key does in the editor, decided without Qt from the key's name ("escape", "return",
// "a", ...), its text and the modifiers: while a text layer is typed the keys edit it; otherwise
// undo, the layer clipboard, selecting every layer, the zoom, Escape closing one thing at a time,
// Return opening a text layer, Delete, and the tool letters. A press changes the record here and
// answers what is left for the window (composing, the clipboard, the file commands, closing) as
// plain requests.
#pragma once

#include <optional>
#include <string>

#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor {

struct KeyInput {
  std::string name;  // keys::key_name
  std::string text;  // the text the key types
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
  // The key repeats while held.
  bool repeat = false;
};

enum class KeyAction : uint8_t {
  None,
  // Typing.
  TextCommit,
  TextCancel,
  TextBackspace,
  TextDelete,
  TextNewline,
  TextInsert,
  TextPaste,
  TextLeft,
  TextRight,
  TextHome,
  TextEnd,
  TextSelectAll,
  TextCopy,
  TextCut,
  TextSwallow,  // a key the edit keeps from the editor's shortcuts
  // The editor.
  Undo,
  Redo,
  CopyLayers,
  PasteLayers,
  SelectAll,
  ZoomIn,
  ZoomOut,
  ZoomFit,
  ZoomActual,
  CloseVariantRow,
  ClosePopup,
  ClearSelection,
  EditText,
  Delete,
  SelectTool,
  Close,
  CopyPicture,
  SavePackage,
  OpenFile,
  Export,
  AddCapture,
  NudgeOverlay,  // an arrow key with an overlay selected
  // The crop rectangle and the band of rows marked for cutting.
  CancelCrop,
  CancelSlice,
  CommitCrop,
  CommitSlice,
};

struct KeyOutcome {
  KeyAction action = KeyAction::None;
  std::optional<Tool> tool = std::nullopt;
};

KeyOutcome key_action(const AnnotateState& state, const KeyInput& key);
// While a text layer is typed: the key is the edit's (or one of the editor's file keys), so the
// application's shortcuts must not take it. The other chords (Quit) stay the application's.
bool typing_takes_key(const AnnotateState& state, const KeyInput& key);

// What the window carries out after a key that the record alone cannot answer.
enum class KeyCommand : uint8_t {
  None,
  Undo,
  Redo,
  // The clipboard's text goes into the text being typed (`paste_text`).
  PasteText,
  // The selected part of the text being typed goes to the clipboard (`take_selected_text`).
  CopyText,
  CutText,
  // Ctrl+V: a picture on the clipboard becomes an overlay, else the copied layers are pasted.
  Paste,
  // The selected overlay or capture goes, through the window's own operation.
  RemovePicture,
  // `tool` is chosen as the bar chooses it (the remembered styles are the window's).
  ChooseTool,
  Close,
  CopyPicture,
  SavePackage,
  OpenFile,
  Export,
  AddCapture,
};

// A key press as the window carries it out, in this order: the command, composing the layers
// again, the text edit's follow-up, the operation's effects, drawing again.
struct KeyEffects {
  // Not a key of the editor: the widget's own handling runs.
  bool pass = false;
  KeyCommand command = KeyCommand::None;
  std::optional<Tool> tool = std::nullopt;
  // The layers changed: the picture is composed again.
  bool layers_changed = false;
  // The text being typed changed: composed again, told to the input method and drawn.
  bool text_changed = false;
  // An operation's effects, carried out as the tabs' are.
  std::optional<Effects> effects;
  bool redraw = false;
};

// A key press: the held modifiers are noted, Space (outside typing) is held for panning, and
// what `key_action` decides is done to the record.
KeyEffects press_key(AnnotateState& state, const KeyInput& key);
// A key release: the held modifiers, and Space let go (which ends a pan). True when Space was
// let go.
bool release_key(AnnotateState& state, const KeyInput& key);
// Ctrl+V while typing: `text` (the clipboard's) replaces the selection of the text being typed.
void paste_text(AnnotateState& state, const std::string& text);
// The selected part of the text being typed (empty without a selection); `cut` removes it.
std::string take_selected_text(AnnotateState& state, bool cut);

}  // namespace vexil_ui::windows::screenshots::editor
