// vexil_png_write: premultiplied BGRA to a PNG file. libpng stores straight alpha, so partly
// transparent pixels are un-premultiplied row by row; the file is encoded in memory (the shot
// encoder's settings: deflate level 2, Up filter) and written through write_file_atomic, so a
// failure or a crash never leaves half a PNG or loses the file that was there.
#include "native/png_write.h"

#include <png.h>

#include <new>
#include <string>
#include <vector>

#include "native/png_encode.h"
#include "native/still_error.h"
#include "vexil_core/fs.h"

extern "C" int vexil_png_write(const char* path, const uint8_t* bgra, uint32_t width,
                               uint32_t height, char* err, size_t err_len) {
  if (!path || !bgra || width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX ||
      height > PNG_USER_HEIGHT_MAX) {
    vexil_native::copy_error(err, err_len, "invalid png parameters");
    return 1;
  }
  std::vector<uint8_t> out;
  std::string error;
  try {
    out.reserve(static_cast<size_t>(uint64_t{width} * height));
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  if (!error.empty() ||
      !vexil_native::png::encode_bgra(bgra, width, height, vexil_native::png::Alpha::Premultiplied,
                                      out, error)) {
    vexil_native::copy_error(err, err_len, "could not create PNG image: " + error);
    return 2;
  }
  auto written = vexil_core::fs::write_file_atomic(path, std::span<const uint8_t>(out));
  if (!written) {
    vexil_native::copy_error(err, err_len,
                             "could not write PNG file: " + written.error().message());
    return 3;
  }
  return 0;
}
