// The still engine: renders one composed frame with the compositor shader on OpenGL ES 3.0 over
// EGL (the surfaceless platform, else the first EGL device; Mesa's llvmpipe without a GPU).
// One display, context and pair of programs serve the whole process; they are made on first use
// and made current on the calling thread for the length of one call, behind one lock.
// Fallible functions take an error buffer and its length last; on failure a message is copied
// into it (truncated, zero-terminated) when the buffer is not null and the length positive.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct VexilStillEngine VexilStillEngine;

// Output size 1..16384 (or the device's smaller texture limit) on each side; null on failure.
VexilStillEngine* vexil_still_open(uint32_t width, uint32_t height, char* err, size_t err_len);

// Replaces the background texture with BGRA pixels of the given size.
// 0 success, 1 invalid parameters, 2 texture not created.
int vexil_still_set_background(VexilStillEngine* engine, const uint8_t* bgra, uint32_t width,
                               uint32_t height, char* err, size_t err_len);

// Renders the screen (BGRA) with an 800-byte uniform block into `out` (BGRA, the engine's size).
// 0 success, 1 invalid parameters, 2 screen texture not created, 3 render failed.
int vexil_still_render_pixels(VexilStillEngine* engine, const uint8_t* screen_bgra,
                              uint32_t screen_width, uint32_t screen_height, const void* uniforms,
                              uint8_t* out, char* err, size_t err_len);

// Blends two BGRA frames of the engine's size with the transition pass and a 16-byte block
// (mode, progress, output size) into `out`. Codes as vexil_still_render_pixels.
int vexil_still_mix_pixels(VexilStillEngine* engine, const uint8_t* a_bgra, const uint8_t* b_bgra,
                           const void* mix_uniforms, uint8_t* out, char* err, size_t err_len);

// Frees the engine; null is allowed.
void vexil_still_close(VexilStillEngine* engine);

// The byte offset of a member of the linked programs' uniform blocks as the GL reports it
// ("Uniforms.extra", "Uniforms.overlays[0].geo", "MixUniforms.progress"); -1 when unknown or
// when no GL device is available. For checking the block layout.
int vexil_still_uniform_offset(const char* name);

}  // extern "C"
