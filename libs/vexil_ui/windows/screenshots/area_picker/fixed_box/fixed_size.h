// The fixed-size editor as the picker holds it while the card is open (the editor itself lives
// with the fixed-size card), and the keys the picker hands to it.
#pragma once

#include <string>

#include "vexil_ui/windows/screenshots/fixed_size/editor.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_box {

using FixedEditor = screenshots::fixed_size::FixedSizeEditor;

// A key for the editor's active field; false for the keys it does not use.
bool handle_fixed_key(FixedEditor& editor, const std::string& key);

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_box
