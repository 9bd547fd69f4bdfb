// PNG files from premultiplied BGRA pixels through libpng (level 2, Up filter, straight alpha).
// The file is encoded in memory and written atomically: a failure leaves any old file untouched.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// 0 success, 1 invalid parameters, 2 image not encoded, 3 file not written.
int vexil_png_write(const char* path, const uint8_t* bgra, uint32_t width, uint32_t height,
                    char* err, size_t err_len);

}  // extern "C"
