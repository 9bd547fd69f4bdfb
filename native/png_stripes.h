// The PNG encoder for large pictures (png_encode.h): rows filtered with Up and deflated in bands
// of kStripeRows on several threads. Each band but the last ends on a byte boundary (a sync
// flush), so the bands' raw deflate data put end to end, behind one zlib header and before the
// combined Adler-32, is one valid zlib stream. The band size depends only on the picture, so the
// file is the same for any number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vexil_native::png {

enum class Alpha : uint8_t;

inline constexpr uint32_t kStripeRows = 128;

// Appends the file to `out`; false with `error` set when memory ran out or zlib refused.
bool encode_striped(const uint8_t* bgra, uint32_t width, uint32_t height, Alpha alpha,
                    std::vector<uint8_t>& out, std::string& error,
                    std::atomic<uint32_t>* rows_done);

}  // namespace vexil_native::png
