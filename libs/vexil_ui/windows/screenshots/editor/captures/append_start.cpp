#include "vexil_ui/windows/screenshots/editor/captures/append_start.h"

namespace vexil_ui::windows::screenshots::editor::captures {

AppendStarter& append_starter() {
  static AppendStarter starter;
  return starter;
}

}  // namespace vexil_ui::windows::screenshots::editor::captures
