#include "vexil_render/png.h"

#include <array>

#include "native/png_write.h"
#include "vexil_render/gl/still_renderer.h"

namespace vexil_render {

vexil_core::Result<void, std::string> write_png(const std::filesystem::path& path,
                                                std::span<const uint8_t> bgra, uint32_t width,
                                                uint32_t height) {
  const uint64_t expected = uint64_t{width} * height * 4;
  if (bgra.size() != expected) {
    return vexil_core::Err{"frame buffer size mismatch: got " + std::to_string(bgra.size()) +
                           ", expected " + std::to_string(expected)};
  }
  // Linux paths are bytes: they are passed on unchanged, never re-encoded.
  const std::string& text = path.native();
  if (text.find('\0') != std::string::npos) {
    return vexil_core::Err{std::string("path contains a NUL byte")};
  }
  std::array<char, 512> error{};
  if (vexil_png_write(text.c_str(), bgra.data(), width, height, error.data(), error.size()) != 0) {
    return vexil_core::Err{gl::native_error_text(error.data(), error.size())};
  }
  return {};
}

}  // namespace vexil_render
