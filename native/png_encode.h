// PNG bytes from BGRA pixels, with the settings of every PNG this program writes: deflate level 2
// and the Up filter (screen content is mostly flat colour and text, which this compresses nearly
// as well as libpng's defaults at a fraction of the time). Pictures up to kStripedPixels go
// through libpng; larger ones are filtered and deflated in bands of rows on several threads, the
// bands joined into one zlib stream (the same file for any number of threads).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vexil_native::png {

// How the alpha of the pixels is stored; PNG keeps straight alpha, so premultiplied pixels are
// un-premultiplied row by row.
enum class Alpha : uint8_t { Straight, Premultiplied };

// Pictures of more pixels than this are encoded in bands on several threads.
inline constexpr uint64_t kStripedPixels = uint64_t{2048} * 2048;

// Appends the file to `out`; false with `error` set when the encoder refused (no pixel, a side
// over libpng's limit of 1000000) or memory ran out. The caller checks that `bgra` holds
// width × height × 4 bytes. `rows_done`, when given, counts the rows encoded so far (read from
// any thread).
bool encode_bgra(const uint8_t* bgra, uint32_t width, uint32_t height, Alpha alpha,
                 std::vector<uint8_t>& out, std::string& error,
                 std::atomic<uint32_t>* rows_done = nullptr);

}  // namespace vexil_native::png
