#include "vexil_ui/windows/app/settings/key_capture.h"

#include <QKeyEvent>
#include <optional>
#include <string_view>

#include "vexil_capture/hotkeys.h"
#include "vexil_ui/x11/keyboard.h"

namespace vexil_ui::windows::app::settings {

namespace {

// Qt's key code, for events without a native key code (the offscreen platform, synthetic events).
std::string name_for_qt_key(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, char('a' + (key - Qt::Key_A)));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, char('0' + (key - Qt::Key_0)));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    // Appended, not `"f" + …`: GCC 12 warns falsely about the moves of that form once inlined.
    std::string name = "f";
    name += std::to_string(key - Qt::Key_F1 + 1);
    return name;
  }
  switch (key) {
    case Qt::Key_Space:
      return "space";
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return "return";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return "tab";
    case Qt::Key_Backspace:
      return "backspace";
    case Qt::Key_Delete:
      return "fwd_delete";
    case Qt::Key_Home:
      return "home";
    case Qt::Key_End:
      return "end";
    case Qt::Key_PageUp:
      return "page_up";
    case Qt::Key_PageDown:
      return "page_down";
    case Qt::Key_Left:
      return "left";
    case Qt::Key_Right:
      return "right";
    case Qt::Key_Up:
      return "up";
    case Qt::Key_Down:
      return "down";
    case Qt::Key_Equal:
      return "=";
    case Qt::Key_BracketRight:
      return "]";
    case Qt::Key_BracketLeft:
      return "[";
    case Qt::Key_Apostrophe:
      return "'";
    case Qt::Key_Semicolon:
      return ";";
    case Qt::Key_Backslash:
      return "\\";
    case Qt::Key_Comma:
      return ",";
    case Qt::Key_Slash:
      return "/";
    case Qt::Key_Period:
      return ".";
    case Qt::Key_QuoteLeft:
      return "`";
    default:
      return {};
  }
}

std::optional<ModifierKey> modifier_of(int key) {
  switch (key) {
    case Qt::Key_Shift:
      return ModifierKey::Shift;
    case Qt::Key_Control:
      return ModifierKey::Ctrl;
    case Qt::Key_Alt:
      return ModifierKey::Alt;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return ModifierKey::Super;
    case Qt::Key_CapsLock:
      return ModifierKey::CapsLock;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string key_name_for_code(uint64_t code) {
  const auto name = vexil_capture::hotkeys::key_name_for_code(code);
  return name ? std::string(*name) : std::string();
}

CapturedKey read_key_event(const QKeyEvent& event) {
  CapturedKey out;
  const int key = event.key();
  if (key == Qt::Key_Escape) {
    out.kind = CapturedKey::Kind::Escape;
    return out;
  }
  if (auto mod = modifier_of(key)) {
    out.kind = CapturedKey::Kind::Modifier;
    out.modifier = *mod;
    return out;
  }
  const quint32 native = event.nativeScanCode();
  if (native > 0) {
    if (const std::optional<uint64_t> code = x11::key_code_of(native))
      out.key = key_name_for_code(*code);
  }
  if (out.key.empty()) out.key = name_for_qt_key(key);
  if (out.key.empty()) return out;
  const Qt::KeyboardModifiers mods = event.modifiers();
  out.kind = CapturedKey::Kind::Key;
  out.held.ctrl = mods.testFlag(Qt::ControlModifier);
  out.held.alt = mods.testFlag(Qt::AltModifier);
  out.held.super = mods.testFlag(Qt::MetaModifier);
  out.held.shift = mods.testFlag(Qt::ShiftModifier);
  return out;
}

}  // namespace vexil_ui::windows::app::settings
