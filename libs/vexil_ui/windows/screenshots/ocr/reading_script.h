// The script Chinese text is recognised in, taken from the interface language.
#pragma once

#include "vexil_capture/ocr_engine.h"

namespace vexil_ui::windows::screenshots::ocr {

// A Chinese language setting's script; else the session language's, so that a Taiwanese session
// reads Traditional although its catalogue is the Chinese one, and under an English interface
// too; Simplified when neither names Chinese.
vexil_capture::ocr_engine::ChineseScript interface_script();

// Recognitions read in interface_script() from now on and after every change of the language.
void follow_interface_language();

}  // namespace vexil_ui::windows::screenshots::ocr
