// What the area-recording writers (region_writers_mp4.cpp, region_writers_webp.cpp,
// region_writers_gif.cpp) share: the copy of an error text into the caller's buffer.
#pragma once

#include <cstdint>
#include <string>

namespace vexil_native::region_writers {

// Copies `text` into `err` (NUL-terminated, cut to fit); nothing without a buffer.
void put_error(char* err, int32_t err_len, const std::string& text);

// put_error, then false.
bool fail(char* err, int32_t err_len, const std::string& text);

}  // namespace vexil_native::region_writers
