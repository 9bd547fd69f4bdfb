#pragma once

#include <string>

namespace vexil_ui::testing {

// Whether a line of the diagnostic log's ring ends with `message` (the ring adds a time stamp in
// front) or, with `anywhere`, holds it.
bool logged(const std::string& message, bool anywhere = false);

}  // namespace vexil_ui::testing
