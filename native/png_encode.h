// PNG bytes from BGRA pixels through libpng, with the settings of every PNG this program writes:
// deflate level 2 and the Up filter (screen content is mostly flat colour and text, which this
// compresses nearly as well as libpng's defaults at a fraction of the time).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexil_native::png {

// How the alpha of the pixels is stored; PNG keeps straight alpha, so premultiplied pixels are
// un-premultiplied row by row.
enum class Alpha : uint8_t { Straight, Premultiplied };

// Appends the file to `out`; false with `error` set when libpng refused or memory ran out. The
// caller checks the size (at least one pixel, within libpng's limits, rows of width × 4 bytes).
bool encode_bgra(const uint8_t* bgra, uint32_t width, uint32_t height, Alpha alpha,
                 std::vector<uint8_t>& out, std::string& error);

}  // namespace vexil_native::png
