#include "vexil_ui/windows/screenshots/editor/append_start.h"

namespace vexil_ui::windows::screenshots::editor {

AppendStarter& append_starter() {
  static AppendStarter starter;
  return starter;
}

}  // namespace vexil_ui::windows::screenshots::editor
