#include "vexil_ui/windows/screenshots/area_picker/fixed_box/fixed_size.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_box {

bool handle_fixed_key(FixedEditor& editor, const std::string& key) {
  return screenshots::fixed_size::handle_key(editor, key, false, false, false);
}

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_box
