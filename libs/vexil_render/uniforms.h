// The compositor's constant blocks, shared byte for byte with the shader's std140 blocks
// (native/shaders/compositor.glsl): `Uniforms` (800 bytes, up to eight `Overlay` entries) of the
// composition pass and `MixUniforms` (16 bytes) of the transition pass. Positions are output
// pixels, origin top-left, y down; source UV is 0..1 over the captured image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexil_render {

struct Float2 {
  float x = 0, y = 0;
};
struct Float4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Overlay {
  Float4 geo;    // shapes: centre x, y, width, height; arrows: start x, y, end x, y (card pixels)
  Float4 look;   // opacity, feather (pixelate: block size), roundness, stroke (blur: radius)
  Float4 color;  // rgb, line style 0..6 in w
  int32_t shape = 0;  // 0 circle, 1 rounded box, 2 box
  int32_t mode = 0;  // 0 fill, 1 dim outside, 2 outline, 3 arrow, 4 pixelate, 5 blur, 6 highlighter
  int32_t p0 = 0;    // arrow head
  int32_t p1 = 0;
};

constexpr int MAX_OVERLAYS = 8;

struct Uniforms {
  Float2 out_size;
  Float2 pad0;  // x: camera background removal threshold; y: device frame kind
  Float4 bg0;
  Float4 bg1;
  Float4 video_rect;
  Float4 crop_uv;
  Float4 pip_rect;
  Float4 pip_border;
  Float4 cursor_color;
  Float4 extra;  // card radius, shadow, cursor size (stills: canvas scale), click progress
  Float4 cursor;
  Float4 motion;
  Float4 motion_extra;
  int32_t bg_fill = 0;  // 0 solid bg0, 1 vertical gradient, 2 background texture
  int32_t has_video = 0;
  int32_t has_camera = 0;
  int32_t pip_round = 0;
  int32_t pip_mirror = 0;
  int32_t has_cursor = 0;
  int32_t cursor_kind = 0;
  int32_t overlay_count = 0;
  int32_t reserved = 0;
  int32_t tail0 = 0;  // 1: glass loupe
  int32_t tail1 = 0;  // camera corner radius, bits of a float
  int32_t tail2 = 0;  // camera shadow strength, bits of a float
  Float4 cinematic;   // yaw, pitch, perspective, tilted
  Float4 keystroke_rect;
  int32_t has_keystroke = 0;
  int32_t ks_pad0 = 0, ks_pad1 = 0, ks_pad2 = 0;
  std::array<Overlay, MAX_OVERLAYS> overlays{};
};

struct MixUniforms {
  int32_t mode = 0;
  float progress = 0;
  Float2 out_size;
};

static_assert(sizeof(Overlay) == 64);
static_assert(offsetof(Overlay, look) == 16 && offsetof(Overlay, color) == 32);
static_assert(offsetof(Overlay, shape) == 48 && offsetof(Overlay, mode) == 52);
static_assert(offsetof(Overlay, p0) == 56 && offsetof(Overlay, p1) == 60);
static_assert(sizeof(Uniforms) == 800);
static_assert(offsetof(Uniforms, pad0) == 8 && offsetof(Uniforms, bg0) == 16);
static_assert(offsetof(Uniforms, bg1) == 32 && offsetof(Uniforms, video_rect) == 48);
static_assert(offsetof(Uniforms, crop_uv) == 64 && offsetof(Uniforms, pip_rect) == 80);
static_assert(offsetof(Uniforms, pip_border) == 96 && offsetof(Uniforms, cursor_color) == 112);
static_assert(offsetof(Uniforms, extra) == 128 && offsetof(Uniforms, cursor) == 144);
static_assert(offsetof(Uniforms, motion) == 160 && offsetof(Uniforms, motion_extra) == 176);
static_assert(offsetof(Uniforms, bg_fill) == 192 && offsetof(Uniforms, has_video) == 196);
static_assert(offsetof(Uniforms, has_camera) == 200 && offsetof(Uniforms, pip_round) == 204);
static_assert(offsetof(Uniforms, pip_mirror) == 208 && offsetof(Uniforms, has_cursor) == 212);
static_assert(offsetof(Uniforms, cursor_kind) == 216 && offsetof(Uniforms, overlay_count) == 220);
static_assert(offsetof(Uniforms, reserved) == 224 && offsetof(Uniforms, tail0) == 228);
static_assert(offsetof(Uniforms, tail1) == 232 && offsetof(Uniforms, tail2) == 236);
static_assert(offsetof(Uniforms, cinematic) == 240 && offsetof(Uniforms, keystroke_rect) == 256);
static_assert(offsetof(Uniforms, has_keystroke) == 272 && offsetof(Uniforms, ks_pad0) == 276);
static_assert(offsetof(Uniforms, ks_pad1) == 280 && offsetof(Uniforms, ks_pad2) == 284);
static_assert(offsetof(Uniforms, overlays) == 288);
static_assert(sizeof(MixUniforms) == 16);
static_assert(offsetof(MixUniforms, progress) == 4 && offsetof(MixUniforms, out_size) == 8);

}  // namespace vexil_render
