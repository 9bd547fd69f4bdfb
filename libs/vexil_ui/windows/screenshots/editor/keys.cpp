#include "vexil_ui/windows/screenshots/editor/keys.h"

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
  if (k.ctrl && n == "v") return {KeyAction::TextPaste};
  if (k.ctrl && (n == "z" || n == "y")) return {KeyAction::TextSwallow};
  if (!k.ctrl && !k.meta && !k.text.empty() && static_cast<unsigned char>(k.text[0]) >= 0x20 &&
      k.text[0] != 0x7F)
    return {KeyAction::TextInsert};
  return {KeyAction::TextSwallow};
}

}  // namespace

KeyOutcome key_action(const AnnotateState& state, const KeyInput& k) {
  if (state.text_edit) return typing(k);
  const std::string& n = k.name;
  if (k.ctrl) {
    if (n == "a" && k.shift) return {KeyAction::AddCapture};
    if (n == "z") return {k.shift ? KeyAction::Redo : KeyAction::Undo};
    if (n == "y") return {KeyAction::Redo};
    if (n == "c" && k.shift) return {KeyAction::CopyLayers};
    if (n == "v" && !k.shift) return {KeyAction::PasteLayers};
    if (n == "w") return {KeyAction::Close};
    if (n == "c") return {KeyAction::CopyPicture};
    if (n == "s") return {KeyAction::SavePackage};
    if (n == "o") return {KeyAction::OpenFile};
    if (n == "e") return {KeyAction::Export};
    return {};
  }
  if (n == "escape") {
    if (state.variant_row != uint8_t(AnnotateTool::none)) return {KeyAction::CloseVariantRow};
    if (state.open_menu || state.popover != 9 || state.preset_name_open)
      return {KeyAction::ClosePopup};
    if (tools::current_tool(state) == AnnotateTool::crop) return {KeyAction::CancelCrop};
    if (state.slice_band) return {KeyAction::CancelSlice};
    return {KeyAction::ClearSelection};
  }
  if (n == "return" || n == "enter") {
    const AnnotateTool tool = tools::current_tool(state);
    if (tool == AnnotateTool::select && state.slice_band) return {KeyAction::CommitSlice};
    if (tool == AnnotateTool::crop && state.pending_crop) return {KeyAction::CommitCrop};
    const auto& layers = state.doc.layers();
    if (state.selected_layer && *state.selected_layer < layers.size() &&
        layers[*state.selected_layer].mode == OverlayMode::text)
      return {KeyAction::EditText};
    return {};
  }
  if (n == "delete" || n == "backspace") {
    if (tools::current_tool(state) == AnnotateTool::select && state.slice_band &&
        selected_layers(state).empty())
      return {KeyAction::CommitSlice};
    return {KeyAction::Delete};
  }
  if (state.selected_overlay && (n == "up" || n == "down" || n == "left" || n == "right"))
    return {KeyAction::NudgeOverlay};
  if (k.alt || k.meta) return {};
  const AnnotateTool tool = tools::tool_for_key(n);
  if (tool != AnnotateTool::none) return {KeyAction::SelectTool, tool};
  return {};
}

}  // namespace vexil_ui::windows::screenshots::editor
