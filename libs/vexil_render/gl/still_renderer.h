// The still renderer over the native still engine: checks buffer sizes and turns the engine's
// error texts into error values. It does not own the engine: its creator closes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vexil_core/result.h"
#include "vexil_render/uniforms.h"

struct VexilStillEngine;

namespace vexil_render::gl {

class GlStillRenderer {
 public:
  // Opens an engine of the output size: "invalid still output size" outside 1..16384 or above
  // the device's texture limit, "no GL device available" without an EGL driver.
  static vexil_core::Result<GlStillRenderer, std::string> open(uint32_t width, uint32_t height);
  void close();  // frees the engine; the renderer is unusable afterwards

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  // Replaces the background picture (RGBA bytes of that size).
  vexil_core::Result<void, std::string> set_background(std::span<const uint8_t> rgba,
                                                       uint32_t width, uint32_t height);
  // Renders the BGRA screen into `out` (BGRA, the renderer's size).
  vexil_core::Result<void, std::string> render_pixels(std::span<const uint8_t> screen,
                                                      uint32_t screen_width, uint32_t screen_height,
                                                      const Uniforms& uniforms,
                                                      std::span<uint8_t> out);
  // Blends two BGRA frames of the renderer's size with the transition pass.
  vexil_core::Result<void, std::string> mix_pixels(std::span<const uint8_t> a,
                                                   std::span<const uint8_t> b,
                                                   const MixUniforms& mix, std::span<uint8_t> out);

 private:
  GlStillRenderer(VexilStillEngine* engine, uint32_t width, uint32_t height)
      : engine_(engine), width_(width), height_(height) {}
  VexilStillEngine* engine_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

// The native error rule: text up to the first zero byte, invalid UTF-8 replaced; empty or blank
// becomes "GL export failed".
std::string native_error_text(const char* buffer, size_t size);

}  // namespace vexil_render::gl
