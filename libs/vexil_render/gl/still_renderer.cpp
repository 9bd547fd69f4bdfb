#include "vexil_render/gl/still_renderer.h"

#include <array>
#include <cstring>

#include "native/still_engine.h"
#include "vexil_core/utf8.h"

namespace vexil_render::gl {

using vexil_core::Err;

namespace {

constexpr size_t ERROR_BUFFER = 512;

std::string size_mismatch(const char* what, size_t got, uint64_t expected) {
  return std::string(what) + " buffer size mismatch: got " + std::to_string(got) + ", expected " +
         std::to_string(expected);
}

uint64_t byte_size(uint32_t width, uint32_t height) { return uint64_t{width} * height * 4; }

}  // namespace

std::string native_error_text(const char* buffer, size_t size) {
  const size_t len = strnlen(buffer, size);
  std::string text = vexil_core::utf8::lossy(std::string_view(buffer, len));
  if (vexil_core::utf8::trim(text).empty()) return "GL export failed";
  return text;
}

vexil_core::Result<GlStillRenderer, std::string> GlStillRenderer::open(uint32_t width,
                                                                       uint32_t height) {
  std::array<char, ERROR_BUFFER> error{};
  VexilStillEngine* engine = vexil_still_open(width, height, error.data(), error.size());
  if (!engine) return Err{native_error_text(error.data(), error.size())};
  return GlStillRenderer(engine, width, height);
}

void GlStillRenderer::close() {
  vexil_still_close(engine_);
  engine_ = nullptr;
}

vexil_core::Result<void, std::string> GlStillRenderer::set_background(std::span<const uint8_t> rgba,
                                                                      uint32_t width,
                                                                      uint32_t height) {
  if (rgba.size() != byte_size(width, height)) {
    return Err{size_mismatch("background", rgba.size(), byte_size(width, height))};
  }
  std::vector<uint8_t> bgra;
  try {
    bgra.assign(rgba.begin(), rgba.end());
  } catch (const std::bad_alloc&) {
    return Err{std::string("could not create background GL texture: out of memory")};
  }
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  std::array<char, ERROR_BUFFER> error{};
  if (vexil_still_set_background(engine_, bgra.data(), width, height, error.data(), error.size()) !=
      0) {
    return Err{native_error_text(error.data(), error.size())};
  }
  return {};
}

vexil_core::Result<void, std::string> GlStillRenderer::render_pixels(
    std::span<const uint8_t> screen, uint32_t screen_width, uint32_t screen_height,
    const Uniforms& uniforms, std::span<uint8_t> out) {
  if (screen.size() != byte_size(screen_width, screen_height)) {
    return Err{size_mismatch("frame", screen.size(), byte_size(screen_width, screen_height))};
  }
  if (out.size() != byte_size(width_, height_)) {
    return Err{size_mismatch("still readback", out.size(), byte_size(width_, height_))};
  }
  std::array<char, ERROR_BUFFER> error{};
  if (vexil_still_render_pixels(engine_, screen.data(), screen_width, screen_height, &uniforms,
                                out.data(), error.data(), error.size()) != 0) {
    return Err{native_error_text(error.data(), error.size())};
  }
  return {};
}

vexil_core::Result<void, std::string> GlStillRenderer::mix_pixels(std::span<const uint8_t> a,
                                                                  std::span<const uint8_t> b,
                                                                  const MixUniforms& mix,
                                                                  std::span<uint8_t> out) {
  const uint64_t expected = byte_size(width_, height_);
  for (size_t len : {a.size(), b.size()}) {
    if (len != expected) return Err{size_mismatch("frame", len, expected)};
  }
  if (out.size() != expected) return Err{size_mismatch("still readback", out.size(), expected)};
  std::array<char, ERROR_BUFFER> error{};
  if (vexil_still_mix_pixels(engine_, a.data(), b.data(), &mix, out.data(), error.data(),
                             error.size()) != 0) {
    return Err{native_error_text(error.data(), error.size())};
  }
  return {};
}

}  // namespace vexil_render::gl
