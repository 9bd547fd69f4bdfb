#include "vexil_ui/windows/shot_area_picker/fixed_size.h"

namespace vexil_ui::windows::shot_area_picker {

bool handle_fixed_key(FixedEditor& editor, const std::string& key) {
  return shot_fixed_size::handle_key(editor, key, false, false, false);
}

}  // namespace vexil_ui::windows::shot_area_picker
