// Copying error texts into the caller's buffer of the C interface.
#pragma once

#include <cstddef>
#include <string_view>

namespace vexil_native {

// Copies `message` into `buf`, truncated to len - 1 bytes and zero-terminated; nothing when the
// buffer is null or the length 0.
void copy_error(char* buf, size_t len, std::string_view message);

}  // namespace vexil_native
