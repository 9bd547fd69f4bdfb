#include "vexil_app/bgra.h"

#include <new>
#include <stdexcept>

namespace vexil_app::bgra {

std::optional<uint64_t> byte_len(uint32_t width, uint32_t height) {
  uint64_t pixels = uint64_t{width} * uint64_t{height};  // cannot overflow: both below 2^32
  if (pixels > UINT64_MAX / 4) return std::nullopt;
  return pixels * 4;
}

bool holds(size_t buffer_len, uint32_t width, uint32_t height) {
  auto need = byte_len(width, height);
  return need && uint64_t{buffer_len} >= *need;
}

std::string AllocError::message() const {
  return "cannot allocate a " + std::to_string(width) + " x " + std::to_string(height) + " image";
}

namespace {

template <class Fill>
vexil_core::Result<std::vector<uint8_t>, AllocError> make(uint64_t len, uint32_t width,
                                                          uint32_t height, Fill fill) {
  if (len > kMaxCanvasBytes || len > SIZE_MAX) return vexil_core::Err{AllocError{width, height}};
  try {
    std::vector<uint8_t> out;
    fill(out, static_cast<size_t>(len));
    return out;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return vexil_core::Err{AllocError{width, height}};
}

}  // namespace

vexil_core::Result<std::vector<uint8_t>, AllocError> allocate(uint32_t width, uint32_t height) {
  auto len = byte_len(width, height);
  if (!len) return vexil_core::Err{AllocError{width, height}};
  return make(*len, width, height, [](std::vector<uint8_t>& v, size_t n) { v.assign(n, 0); });
}

vexil_core::Result<std::vector<uint8_t>, AllocError> copy(std::span<const uint8_t> bytes,
                                                          uint32_t width, uint32_t height) {
  return make(bytes.size(), width, height,
              [&](std::vector<uint8_t>& v, size_t) { v.assign(bytes.begin(), bytes.end()); });
}

}  // namespace vexil_app::bgra
