#include "vexil_render/still_export.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "vexil_render/gl/still_renderer.h"

namespace vexil_render::still_export {

using gl::GlStillRenderer;
using vexil_core::Err;
using vexil_core::Result;

namespace {

using Pixels = std::vector<uint8_t>;

Result<Pixels, std::string> zeroed(uint64_t bytes) {
  try {
    return Pixels(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return Err{"could not allocate " + std::to_string(bytes) + " bytes for the still"};
  }
}

// Opens an engine, runs `body` with it and closes it on every path.
template <class F>
Result<void, std::string> with_engine(uint32_t width, uint32_t height, F&& body) {
  auto renderer = GlStillRenderer::open(width, height);
  if (!renderer) return Err{renderer.error()};
  Result<void, std::string> result = body(*renderer);
  renderer->close();
  return result;
}

Result<Pixels, std::string> single_pass(const StillRequest& r) {
  auto out = zeroed(uint64_t{r.out_width} * r.out_height * 4);
  if (!out) return Err{out.error()};
  auto done = with_engine(r.out_width, r.out_height, [&](GlStillRenderer& engine) {
    if (r.background) {
      if (auto bg = engine.set_background(*r.background, r.background_width, r.background_height);
          !bg) {
        return bg;
      }
    }
    return engine.render_pixels(r.screen, r.screen_width, r.screen_height, r.uniforms, *out);
  });
  if (!done) return Err{done.error()};
  return std::move(*out);
}

uint8_t channel_byte(float v) {
  v = std::max(v, 0.0f);
  if (v > 1.0f) return 255;
  return static_cast<uint8_t>(std::min(std::round(255.0f * v), 255.0f));
}

// The vertical gradient of the whole output, rows y0..y0+h, as RGBA bytes.
Result<Pixels, std::string> baked_gradient(const Uniforms& u, uint32_t width, uint32_t y0,
                                           uint32_t h, uint32_t out_height) {
  auto px = zeroed(uint64_t{width} * h * 4);
  if (!px) return px;
  const float b0[4] = {u.bg0.x, u.bg0.y, u.bg0.z, u.bg0.w};
  const float b1[4] = {u.bg1.x, u.bg1.y, u.bg1.z, u.bg1.w};
  for (uint32_t j = 0; j < h; ++j) {
    const float t = std::min(
        (static_cast<float>(y0 + j) + 0.5f) / static_cast<float>(std::max(out_height, 1u)), 1.0f);
    uint8_t rgba[4];
    for (int c = 0; c < 4; ++c) rgba[c] = channel_byte(b0[c] + (b1[c] - b0[c]) * t);
    uint8_t* row = px->data() + size_t{width} * 4 * j;
    for (uint32_t x = 0; x < width; ++x) std::memcpy(row + 4 * size_t{x}, rgba, 4);
  }
  return px;
}

// The screen rows one band shows, with the band's card rectangle and crop.
struct BandScreen {
  Pixels slice;  // BGRA
  uint32_t width = 0;
  uint32_t height = 0;
  Float4 video_rect;
  Float4 crop_uv;
};

// The whole card stays in the band's uniforms, moved up by y0, so its rounded corners, shadow
// and frame fall where they do in the whole image and no edge is drawn at a band seam; only the
// crop is re-expressed in the uploaded slice.
Result<BandScreen, std::string> band_screen(const StillRequest& r, uint32_t y0, uint32_t h) {
  const Float4 card = r.uniforms.video_rect;
  const Float4 crop = r.uniforms.crop_uv;
  const BandSlice plan = plan_band_slice(card, crop, r.screen_width, r.screen_height, y0, h);
  BandScreen band;
  band.video_rect = {card.x, card.y - static_cast<float>(y0), card.z, card.w};
  if (plan.empty) {
    band.slice = Pixels(4, 0);  // one transparent pixel: the card does not reach the band
    band.width = band.height = 1;
    band.crop_uv = {0, 0, 1, 1};
    return band;
  }
  const uint32_t d = std::max(plan.end - plan.first, 1u);
  const uint32_t rows = std::min(d, TEXTURE_LIMIT);
  const size_t stride = size_t{r.screen_width} * 4;
  auto slice = zeroed(uint64_t{rows} * stride);
  if (!slice) return Err{slice.error()};
  for (uint32_t i = 0; i < rows; ++i) {
    const uint32_t src = plan.first + static_cast<uint32_t>(uint64_t{i} * d / rows);
    std::memcpy(slice->data() + stride * i, r.screen.data() + stride * src, stride);
  }
  band.slice = std::move(*slice);
  band.width = r.screen_width;
  band.height = rows;
  // Source row of card position v: (crop.y + v crop.h) * screen height; in the slice: minus the
  // slice's first row, over its height.
  const double sh = r.screen_height;
  band.crop_uv = {crop.x, static_cast<float>((crop.y * sh - plan.first) / d), crop.z,
                  static_cast<float>(crop.w * sh / d)};
  return band;
}

Result<Pixels, std::string> banded(const StillRequest& r) {
  if (r.background && (r.background_width != r.out_width || r.background_height != r.out_height)) {
    return Err{std::string("still export over texture limit requires background at output size")};
  }
  const size_t stride = size_t{r.out_width} * 4;
  auto out = zeroed(uint64_t{r.out_height} * stride);
  if (!out) return Err{out.error()};
  for (uint32_t y0 = 0; y0 < r.out_height; y0 += BAND_ROWS) {
    const uint32_t h = std::min(r.out_height - y0, BAND_ROWS);
    Uniforms u = r.uniforms;
    u.out_size.y = static_cast<float>(h);
    u.pip_rect.y -= static_cast<float>(y0);
    std::span<const uint8_t> screen = r.screen;
    uint32_t screen_w = r.screen_width;
    uint32_t screen_h = r.screen_height;
    BandScreen slice;
    if (r.screen_height <= TEXTURE_LIMIT) {
      u.video_rect.y -= static_cast<float>(y0);
    } else {
      auto made = band_screen(r, y0, h);
      if (!made) return Err{made.error()};
      slice = std::move(*made);
      screen = slice.slice;
      screen_w = slice.width;
      screen_h = slice.height;
      u.video_rect = slice.video_rect;
      u.crop_uv = slice.crop_uv;
    }
    auto band = zeroed(uint64_t{h} * stride);
    if (!band) return Err{band.error()};
    auto done = with_engine(r.out_width, h, [&](GlStillRenderer& engine) {
      if (r.background) {
        auto rows = r.background->subspan(size_t{y0} * stride, size_t{h} * stride);
        if (auto bg = engine.set_background(rows, r.out_width, h); !bg) return bg;
      } else if (u.bg_fill == 1) {
        auto gradient = baked_gradient(r.uniforms, r.out_width, y0, h, r.out_height);
        if (!gradient) return Result<void, std::string>(Err{gradient.error()});
        if (auto bg = engine.set_background(*gradient, r.out_width, h); !bg) return bg;
        u.bg_fill = 2;
      }
      return engine.render_pixels(screen, screen_w, screen_h, u, *band);
    });
    if (!done) return Err{done.error()};
    std::memcpy(out->data() + size_t{y0} * stride, band->data(), band->size());
  }
  return std::move(*out);
}

}  // namespace

BandSlice plan_band_slice(Float4 card, Float4 crop, uint32_t screen_width, uint32_t screen_height,
                          uint32_t y0, uint32_t h) {
  const float vy = card.y;
  const float vh = card.w;
  BandSlice plan;
  const float top = std::max(static_cast<float>(y0), vy);
  const float bottom = std::min(static_cast<float>(y0 + h), vy + vh);
  if (!(bottom > top + 0.5f && card.z >= 1 && card.w >= 1 && screen_width > 0 &&
        screen_height > 0)) {
    return plan;
  }
  const double sh = screen_height;
  // Doubles: a float fraction of a 40000-row card lands a row short after flooring.
  const double card_h = std::max(static_cast<double>(vh), 1.0);
  const double f0 = std::clamp((static_cast<double>(top) - vy) / card_h, 0.0, 1.0);
  const double f1 = std::clamp((static_cast<double>(bottom) - vy) / card_h, 0.0, 1.0);
  const double v0 = std::clamp(crop.y + f0 * crop.w, 0.0, 1.0);
  const double v1 = std::clamp(crop.y + f1 * crop.w, 0.0, 1.0);
  const auto r0 = static_cast<uint32_t>(std::min(std::floor(v0 * sh), sh - 1));
  const auto r1 = static_cast<uint32_t>(std::min(std::ceil(v1 * sh), sh));
  plan.e = std::max(r1, r0 + 1);
  plan.s = std::min(r0, plan.e - 1);
  plan.first = plan.s > 0 ? plan.s - 1 : 0;
  plan.end = std::min(plan.e + 1, screen_height);
  plan.empty = false;
  return plan;
}

namespace {
std::atomic<bool> g_device_started{false};
}  // namespace

bool start_device() {
  static std::once_flag once;
  static bool available = false;
  std::call_once(once, [] {
    // The smallest engine opens the shared device and its context, which stay for later stills.
    auto renderer = GlStillRenderer::open(1, 1);
    available = renderer.ok();
    if (available) renderer->close();
    g_device_started.store(true, std::memory_order_release);
  });
  return available;
}

bool device_started() { return g_device_started.load(std::memory_order_acquire); }

Result<Pixels, std::string> try_still_pixels(const StillRequest& r) {
  const uint64_t expected = uint64_t{r.screen_width} * r.screen_height * 4;
  if (r.screen.size() != expected) {
    return Err{"screen buffer size mismatch: got " + std::to_string(r.screen.size()) +
               ", expected " + std::to_string(expected)};
  }
  if (r.out_width == 0 || r.out_height == 0) return Err{std::string("invalid still output size")};
  if (r.screen_width > TEXTURE_LIMIT || r.out_width > TEXTURE_LIMIT) {
    return Err{"still export over texture limit: out " + std::to_string(r.out_width) + "x" +
               std::to_string(r.out_height) + ", screen " + std::to_string(r.screen_width) + "x" +
               std::to_string(r.screen_height) + " (max " + std::to_string(TEXTURE_LIMIT) +
               " width)"};
  }
  if (r.screen_height <= TEXTURE_LIMIT && r.out_height <= TEXTURE_LIMIT) return single_pass(r);
  return banded(r);
}

}  // namespace vexil_render::still_export
