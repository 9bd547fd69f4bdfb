// What a key does in the editor, decided without Qt from the key's name ("escape", "return",
// "a", ...), its text and the modifiers: while a text layer is typed the keys edit it; otherwise
// undo, the layer clipboard, Escape closing one thing at a time, Return opening a text layer,
// Delete, and the tool letters.
#pragma once

#include <string>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor {

struct KeyInput {
  std::string name;  // text::key_name
  std::string text;  // the text the key types
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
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
  TextSwallow,  // a key the edit keeps from the editor's shortcuts
  // The editor.
  Undo,
  Redo,
  CopyLayers,
  PasteLayers,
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
  AnnotateTool tool = AnnotateTool::none;
};

KeyOutcome key_action(const AnnotateState& state, const KeyInput& key);

}  // namespace vexil_ui::windows::screenshots::editor
