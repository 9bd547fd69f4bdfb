// Packed BGRA images (4 bytes a pixel, rows without padding): size arithmetic in 64 bits and the
// allocation of new canvases, which fails with an error instead of ending the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_app::bgra {

// Byte length of a width x height image, or nothing when it does not fit 64 bits.
std::optional<uint64_t> byte_len(uint32_t width, uint32_t height);

// True when the buffer holds at least width x height x 4 bytes.
bool holds(size_t buffer_len, uint32_t width, uint32_t height);

// An image with its size. `pixels` normally holds width x height x 4 bytes; functions that
// accept images say what they do with a shorter buffer.
struct Image {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

// A canvas that could not be allocated.
struct AllocError {
  uint64_t width = 0;
  uint64_t height = 0;
  std::string message() const;
};

// Largest canvas this program allocates, in bytes; larger requests fail without trying.
inline constexpr uint64_t kMaxCanvasBytes = uint64_t{1} << 36;

// A zero-filled (fully transparent) canvas.
vexil_core::Result<std::vector<uint8_t>, AllocError> allocate(uint32_t width, uint32_t height);

// A copy of `bytes`; the size is checked like a canvas of width x height.
vexil_core::Result<std::vector<uint8_t>, AllocError> copy(std::span<const uint8_t> bytes,
                                                          uint32_t width, uint32_t height);

}  // namespace vexil_app::bgra
