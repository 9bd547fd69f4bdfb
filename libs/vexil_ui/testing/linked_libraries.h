// The shared libraries a program asks the loader for: its ELF NEEDED entries, as `readelf -d`
// prints them, by stem ("libQt6Core.so.6" -> "libQt6Core").
#pragma once

#include <set>
#include <string>

namespace vexil_ui::testing {

// Empty when the program cannot be read.
std::set<std::string> needed_libraries(const std::string& exe);

}  // namespace vexil_ui::testing
