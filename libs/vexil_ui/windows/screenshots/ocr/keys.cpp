#include "vexil_ui/windows/screenshots/ocr/keys.h"

#include <Qt>

namespace vexil_ui::windows::screenshots::ocr {

KeyCommand key_command(const KeyPress& key, bool menu_open, bool copies_selection) {
  if (key.key == Qt::Key_Escape) return menu_open ? KeyCommand::CloseMenu : KeyCommand::Close;
  if (key.command && key.key == Qt::Key_C)
    return copies_selection ? KeyCommand::CopySelection : KeyCommand::CopyAll;
  if (key.command && key.key == Qt::Key_A) return KeyCommand::SelectAll;
  return KeyCommand::None;
}

}  // namespace vexil_ui::windows::screenshots::ocr
