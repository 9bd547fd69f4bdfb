#include "vexil_ui/windows/shot_annotate/append_start.h"

namespace vexil_ui::windows::shot_annotate {

AppendStarter& append_starter() {
  static AppendStarter starter;
  return starter;
}

}  // namespace vexil_ui::windows::shot_annotate
