// The repository's testdata folder, for tests that read fixtures from it.
#pragma once

#include <filesystem>

namespace vexil_core::testing {

// Only testdata.cpp has the absolute path on its compile line: every other test file then
// compiles the same in any clone, and the compiler cache shares it between clones.
const std::filesystem::path& testdata_dir();

}  // namespace vexil_core::testing
