// The fixed-size editor (editor.h) as the picker holds it while the card is open, and the keys
// the picker hands to it.
#pragma once

#include <string>

#include "vexil_ui/windows/screenshots/area_picker/fixed_size/editor.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

using FixedEditor = FixedSizeEditor;

// A key for the editor's active field; false for the keys it does not use.
bool handle_fixed_key(FixedEditor& editor, const std::string& key);

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
