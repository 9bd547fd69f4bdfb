#include "vexil_app/shot_background/compose.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "vexil_app/project/edit_decision.h"
#include "vexil_app/scene/layout.h"
#include "vexil_app/scene/scene.h"
#include "vexil_app/shot_background/bake.h"
#include "vexil_render/still_export.h"

namespace vexil_app::shot_background {

using shot_package::BackgroundStyle;

namespace {

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// What every rendering here ignores: aspect presets, the inset and device frames.
void reset_render_neutral(BackgroundStyle& style) {
  style.aspect = shot_package::BackgroundAspect::Original;
  style.aspect_label_key = std::nullopt;
  style.inset = 0;
  style.frame = shot_package::BackgroundFrame::None;
}

bool moved(const CardPose& p) {
  return std::max(p.perspective, std::abs(p.yaw)) > 0.001f || std::abs(p.pitch) > 0.001f ||
         std::abs(p.offset_x) > 0.001f || std::abs(p.offset_y) > 0.001f ||
         std::abs(p.scale - 1) > 0.001f;
}

struct Canvas {
  uint64_t raw_w = 0, raw_h = 0;  // before clamping
  uint32_t w = 2, h = 2;
};

Canvas canvas_for(uint32_t width, uint32_t height, float padding,
                  const std::optional<OutSize>& out_size) {
  const float p = std::clamp(finite_or(padding, 0), 0.0f, 0.4f);
  const float denom = 1.0f - 2.0f * p;
  uint64_t cw =
      std::max<uint64_t>(static_cast<uint64_t>(std::ceil(static_cast<float>(width) / denom)), 2);
  uint64_t ch =
      std::max<uint64_t>(static_cast<uint64_t>(std::ceil(static_cast<float>(height) / denom)), 2);
  if (out_size && ((*out_size)[0] != 0 || (*out_size)[1] != 0)) {
    uint64_t ow = (*out_size)[0], oh = (*out_size)[1];
    if (ow == 0) ow = cw * oh / std::max<uint64_t>(ch, 1);
    if (oh == 0) oh = ch * ow / std::max<uint64_t>(cw, 1);
    cw = ow;
    ch = oh;
  }
  Canvas c;
  c.raw_w = cw;
  c.raw_h = ch;
  c.w = static_cast<uint32_t>(std::clamp<uint64_t>(cw, 2, kMaxCanvasWidth));
  c.h = static_cast<uint32_t>(std::clamp<uint64_t>(ch, 2, kMaxCanvasHeight));
  return c;
}

// The last baked background, shared with the renders that use it.
struct BakeSlot {
  std::mutex mutex;
  std::string key;
  uint32_t width = 0, height = 0;
  std::shared_ptr<const RgbaImage> image;
};

BakeSlot& bake_slot() {
  static BakeSlot slot;
  return slot;
}

std::atomic<uint64_t> bake_counter{0};

std::string bake_key(const BackgroundStyle& s) {
  std::string key = std::to_string(static_cast<int>(s.fill));
  auto add = [&](const std::string& part) {
    key += '|';
    key += part;
  };
  add(std::to_string(static_cast<int>(s.wallpaper_pack)));
  add(s.wallpaper_key ? "k" + *s.wallpaper_key : "-");
  add(s.wallpaper ? "w" + *s.wallpaper : "-");
  add(std::to_string(static_cast<int>(s.image_fit)));
  add(s.color);
  add(s.color2);
  add(s.gradient_id ? std::to_string(*s.gradient_id) : "-");
  add(std::to_string(finite_or(s.blur, 0)));
  add(s.custom_gradient ? s.custom_gradient->bake_key() : "");
  return key;
}

std::shared_ptr<const RgbaImage> baked_background(const BackgroundStyle& style, uint32_t canvas_w,
                                                  uint32_t canvas_h) {
  using shot_package::BackgroundFill;
  if (style.fill != BackgroundFill::Gradient && style.fill != BackgroundFill::Wallpaper &&
      style.fill != BackgroundFill::Image)
    return nullptr;
  uint32_t bw = canvas_w, bh = canvas_h;
  if (style.fill == BackgroundFill::Gradient && canvas_h <= 16384 &&
      (canvas_w > kGradientBakeSide || canvas_h > kGradientBakeSide)) {
    const double k =
        std::min({double{kGradientBakeSide} / canvas_w, double{kGradientBakeSide} / canvas_h, 1.0});
    bw = std::max<uint32_t>(static_cast<uint32_t>(std::lround(canvas_w * k)), 2);
    bh = std::max<uint32_t>(static_cast<uint32_t>(std::lround(canvas_h * k)), 2);
  }
  const std::string key = bake_key(style);
  BakeSlot& slot = bake_slot();
  {
    std::lock_guard lock(slot.mutex);
    if (slot.image && slot.key == key && slot.width == bw && slot.height == bh) return slot.image;
  }
  ++bake_counter;
  auto image = bake_background_rgba(style, bw, bh);
  if (!image) return nullptr;
  auto shared = std::make_shared<const RgbaImage>(std::move(*image));
  if (uint64_t{bw} * bh <= kMaxCachedBakePixels) {
    std::lock_guard lock(slot.mutex);
    slot.key = key;
    slot.width = bw;
    slot.height = bh;
    slot.image = shared;
  }
  return shared;
}

}  // namespace

uint64_t background_bakes() { return bake_counter.load(); }

CardPose pose_of(const shot_3d::Shot3d& t) {
  CardPose p;
  p.yaw = std::clamp(finite_or(t.yaw_deg, 0), -50.0f, 50.0f) / 50.0f * 0.9f;
  p.pitch = std::clamp(finite_or(t.pitch_deg, 0), -35.0f, 35.0f) / 35.0f * 0.5f;
  const float lens = std::clamp(finite_or(t.focal_mm, 50), 16.0f, 200.0f);
  const float k = std::clamp((200 - lens) / 184, 0.0f, 1.0f);
  p.perspective = std::clamp(std::pow(k, 1.15f) * 0.7f, 0.04f, 0.7f);
  p.offset_x = std::clamp(finite_or(t.offset_x, 0), -0.35f, 0.35f);
  p.offset_y = std::clamp(finite_or(t.offset_y, 0), -0.35f, 0.35f);
  p.scale = std::clamp(std::clamp(finite_or(t.height, 0), 0.0f, 1.0f) * 0.4f + 0.88f, 0.55f, 1.35f);
  return p;
}

BackgroundStyle build_3d_stage(const std::optional<BackgroundStyle>& style,
                               const shot_3d::Shot3d& three_d) {
  BackgroundStyle stage;
  if (style) {
    stage = *style;
    stage.shadow = three_d.shadow;
    stage.padding = std::max(finite_or(stage.padding, 0), 0.08f);
  } else {
    stage.color = "#1C1C1E";
    stage.color2 = "#3A2A6A";
    stage.fill = shot_package::BackgroundFill::Transparent;
    stage.radius = 12;
    stage.canvas_radius = 0;
    stage.shadow = three_d.shadow;
    stage.padding = std::clamp(0.1f * finite_or(three_d.height, 0) + 0.14f, 0.1f, 0.36f);
  }
  reset_render_neutral(stage);
  return scene::layout::cinematic_stage(stage, pose_of(three_d));
}

std::optional<bgra::Image> trim_empty_border(std::span<const uint8_t> px, uint32_t width,
                                             uint32_t height) {
  const auto box = empty_border_box(px, width, height);
  if (!box) return std::nullopt;
  const auto [x0, y0, cw, ch] = *box;
  auto out = bgra::allocate(cw, ch);
  if (!out) return std::nullopt;
  for (uint32_t y = 0; y < ch; ++y) {
    const uint8_t* src = px.data() + (size_t{y + y0} * width + x0) * 4;
    std::copy(src, src + size_t{cw} * 4, out->data() + size_t{y} * cw * 4);
  }
  return bgra::Image{std::move(*out), cw, ch};
}

std::optional<std::array<uint32_t, 4>> empty_border_box(std::span<const uint8_t> px, uint32_t width,
                                                        uint32_t height) {
  if (width < 8 || height < 8 || !bgra::holds(px.size(), width, height)) return std::nullopt;
  // Scanned inwards from each edge, so a shot without a border costs a few pixels, not a pass
  // over the whole picture.
  // Any pixel that is not fully transparent is content, however dark: a dark window's edge is
  // part of what was selected.
  auto content = [&](uint32_t x, uint32_t y) { return px[(size_t{y} * width + x) * 4 + 3] != 0; };
  auto row_has = [&](uint32_t y) {
    for (uint32_t x = 0; x < width; ++x)
      if (content(x, y)) return true;
    return false;
  };
  uint32_t y0 = 0, y1 = height;  // rows [y0, y1)
  while (y0 < height && !row_has(y0)) ++y0;
  if (y0 == height) return std::nullopt;  // no content at all
  while (!row_has(y1 - 1)) --y1;
  auto column_has = [&](uint32_t x) {
    for (uint32_t y = y0; y < y1; ++y)
      if (content(x, y)) return true;
    return false;
  };
  uint32_t x0 = 0, x1 = width;  // columns [x0, x1)
  while (!column_has(x0)) ++x0;
  while (!column_has(x1 - 1)) --x1;
  const uint32_t cw = x1 - x0, ch = y1 - y0;
  if ((cw == width && ch == height) || cw < 8 || ch < 8 ||
      uint64_t{cw} * ch * 10 < uint64_t{width} * height)
    return std::nullopt;
  return std::array<uint32_t, 4>{x0, y0, cw, ch};
}

std::pair<uint32_t, uint32_t> canvas_size(uint32_t width, uint32_t height, float padding,
                                          const std::optional<OutSize>& out_size) {
  const Canvas c = canvas_for(width, height, padding, out_size);
  return {c.w, c.h};
}

std::optional<std::pair<uint32_t, uint32_t>> compute_canvas_size(
    uint32_t width, uint32_t height, const std::optional<BackgroundStyle>& style,
    const std::optional<OutSize>& out_size, const std::optional<shot_3d::Shot3d>& three_d) {
  std::optional<BackgroundStyle> working;
  if (three_d)
    working = build_3d_stage(style, *three_d);
  else
    working = style;
  if (!working) return std::nullopt;
  const Canvas c = canvas_for(width, height, working->padding, out_size);
  if (c.raw_w <= 2048 && c.raw_h <= 16384) return std::pair{c.w, c.h};
  const double k = std::min({2048.0 / c.w, 16384.0 / c.h, 1.0});
  return std::pair{std::max<uint32_t>(static_cast<uint32_t>(std::lround(c.w * k)), 2),
                   std::max<uint32_t>(static_cast<uint32_t>(std::lround(c.h * k)), 2)};
}

uint32_t classify_bg_size(const std::optional<OutSize>& out_size) {
  if (!out_size) return 0;
  struct Group {
    uint32_t group, w, h;
  };
  static constexpr Group groups[] = {
      {0, 1920, 1080}, {0, 2560, 1440}, {0, 3840, 2160}, {0, 7680, 4320}, {1, 1320, 2868},
      {1, 1206, 2622}, {1, 1179, 2556}, {2, 2064, 2752}, {2, 1668, 2420}, {2, 1488, 2266},
      {3, 1080, 2400}, {3, 1600, 2560}, {4, 3024, 1964}, {4, 2880, 1920}};
  const uint32_t w = (*out_size)[0], h = (*out_size)[1];
  for (const Group& g : groups)
    if ((w == g.w && h == g.h) || (w == g.h && h == g.w)) return g.group;
  return 5;
}

void clip_corners(std::span<uint8_t> pixels, uint32_t width, uint32_t height, float radius) {
  if (width <= 1 || height <= 1 || !(std::max(radius, 0.0f) >= 0.5f) ||
      !bgra::holds(pixels.size(), width, height))
    return;
  const float r = std::min(radius, static_cast<float>(std::min(width, height)) / 2);
  const uint32_t n = static_cast<uint32_t>(std::ceil(r));
  for (uint32_t i = 0; i < n && i < height; ++i) {
    for (uint32_t j = 0; j < n && j < width; ++j) {
      const float a = r - static_cast<float>(i) - 0.5f, b = r - static_cast<float>(j) - 0.5f;
      if (a * a + b * b <= r * r) continue;
      for (uint32_t row : {i, height - 1 - i})
        for (uint32_t col : {j, width - 1 - j})
          std::fill_n(pixels.data() + (size_t{row} * width + col) * 4, 4, uint8_t{0});
    }
  }
}

std::vector<uint8_t> blit_rounded(std::span<const uint8_t> target, uint32_t W, uint32_t H,
                                  std::span<const uint8_t> source, uint32_t SW, uint32_t SH,
                                  float radius, std::array<float, 4> rect) {
  std::vector<uint8_t> out(target.begin(), target.end());
  if (W == 0 || H == 0 || SW == 0 || SH == 0 || !bgra::holds(out.size(), W, H) ||
      !bgra::holds(source.size(), SW, SH))
    return out;
  const auto [x, y, rw, rh] = rect;
  const int64_t x0 = std::max<int64_t>(std::llround(x * static_cast<float>(W)), 0);
  const int64_t x1 = std::min<int64_t>(std::llround((x + rw) * static_cast<float>(W)), W);
  const int64_t y0 = std::max<int64_t>(std::llround(y * static_cast<float>(H)), 0);
  const int64_t y1 = std::min<int64_t>(std::llround((y + rh) * static_cast<float>(H)), H);
  if (x1 <= x0 || y1 <= y0) return out;
  const int64_t w = x1 - x0, h = y1 - y0;
  const float hx = std::max(static_cast<float>(w) / 2, 0.5f);
  const float hy = std::max(static_cast<float>(h) / 2, 0.5f);
  const float b = std::min({radius, hx, hy});
  for (int64_t i = 0; i < h; ++i) {
    const uint64_t sy = uint64_t{SH} * static_cast<uint64_t>(i) / static_cast<uint64_t>(h);
    for (int64_t j = 0; j < w; ++j) {
      float coverage = 1;
      if (radius > 0.5f) {
        const float qx = std::abs(static_cast<float>(j) + 0.5f - hx) - (hx - b);
        const float qy = std::abs(static_cast<float>(i) + 0.5f - hy) - (hy - b);
        const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
        const float d = std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - b;
        coverage = std::clamp(0.6f - d, 0.0f, 1.0f);
        if (coverage == 0) continue;
      }
      const uint64_t sx = uint64_t{SW} * static_cast<uint64_t>(j) / static_cast<uint64_t>(w);
      const uint8_t* s = source.data() + (sy * SW + sx) * 4;
      uint8_t* t = out.data() + (static_cast<size_t>(y0 + i) * W + static_cast<size_t>(x0 + j)) * 4;
      coverage *= static_cast<float>(s[3]) / 255.0f;
      if (coverage <= 0.001f) continue;
      if (coverage >= 0.999f) {
        std::copy(s, s + 4, t);
        continue;
      }
      const unsigned k = static_cast<unsigned>(std::lround(coverage * 255));
      for (int c = 0; c < 4; ++c) t[c] = static_cast<uint8_t>((s[c] * k + t[c] * (255 - k)) / 255);
    }
  }
  return out;
}

CardPlacement place_shot_card(const BackgroundStyle& style, uint32_t iw, uint32_t ih, uint32_t cw,
                              uint32_t ch, const CardPose& pose) {
  const uint32_t W = std::max(cw, 1u), H = std::max(ch, 1u);
  const scene::SceneInput input;
  BackgroundStyle neutral = style;
  reset_render_neutral(neutral);
  const auto frame =
      scene::layout::layout_frame(W, H, std::max(iw, 1u), std::max(ih, 1u), input, neutral,
                                  project::ZoomView{}, project::SourceCrop{});
  camera_layout::Rect r = frame.video_rect;
  const bool is_moved = moved(pose);
  if (is_moved) r = scene::layout::cinematic_place_card(r, pose, W, H);
  CardPlacement out;
  out.x = r.x / static_cast<float>(W);
  out.y = r.y / static_cast<float>(H);
  out.w = r.w / static_cast<float>(W);
  out.h = r.h / static_cast<float>(H);
  if (!is_moved) return out;
  const float hx = std::max(r.w, 1.0f) * 0.5f, hy = std::max(r.h, 1.0f) * 0.5f;
  const float cx = r.x + hx, cy = r.y + hy;
  const float persp = std::clamp(pose.perspective, 0.0f, 1.0f);
  shot_3d::Quad quad;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (size_t i = 0; i < 4; ++i) {
    const float x = corners[i][0], y = corners[i][1];
    const float X = x * std::cos(pose.yaw) + y * std::sin(pose.pitch) * std::sin(pose.yaw);
    const float Y = y * std::cos(pose.pitch);
    const float Z = -x * std::sin(pose.yaw) + y * std::sin(pose.pitch) * std::cos(pose.yaw);
    const float d = std::max(1 - Z * persp, 0.18f);
    quad[i] = {cx + hx * X / d, cy + hy * Y / d};
  }
  out.quad = quad;
  return out;
}

namespace {

// The shot's pixels with any empty border trimmed, or why they cannot be composed.
vexil_core::Result<bgra::Image, std::string> source_image(std::span<const uint8_t> pixels,
                                                          uint32_t width, uint32_t height) {
  using vexil_core::Err;
  if (!bgra::holds(pixels.size(), width, height))
    return Err{std::string("shot pixels do not match their size")};
  bgra::Image image;
  if (auto trimmed = trim_empty_border(pixels, width, height)) {
    image = std::move(*trimmed);
  } else {
    auto copy = bgra::copy(pixels.first(size_t{width} * height * 4), width, height);
    if (!copy) return Err{copy.error().message()};
    image = {std::move(*copy), width, height};
  }
  if (image.height > kMaxInputHeight)
    return Err{"image too tall for background: " + std::to_string(image.height) + "px"};
  return image;
}

// The scene's uniforms for the card on a W x H canvas: the shadow, the sizes scaled up for large
// shots, and a moved card placed as the pose says.
vexil_render::Uniforms card_uniforms(const BackgroundStyle& working, const bgra::Image& image,
                                     uint32_t W, uint32_t H, bool textured, const CardPose& pose) {
  scene::SceneInput input;
  input.edit.background = working;
  input.source_width = image.width;
  input.source_height = image.height;
  input.out_width = W;
  input.out_height = H;
  input.background_texture = textured;
  vexil_render::Uniforms u = scene::evaluate(input);
  u.extra.y = std::clamp(finite_or(working.shadow, 0), 0.0f, 1.0f);
  const float f = std::max(static_cast<float>(std::max(image.width, image.height)) / 1600.0f, 1.0f);
  if (f > 1.01f) {
    u.extra.x *= f;
    if (u.has_cursor == 0) u.extra.z = f;
  }
  if (moved(pose)) {
    const bool tilted = pose.tilted();
    u.cinematic = tilted ? vexil_render::Float4{pose.yaw, pose.pitch,
                                                std::clamp(pose.perspective, 0.0f, 1.0f), 1}
                         : vexil_render::Float4{};
    const camera_layout::Rect card{u.video_rect.x, u.video_rect.y, u.video_rect.z, u.video_rect.w};
    const camera_layout::Rect placed = scene::layout::cinematic_place_card(card, pose, W, H);
    u.video_rect = {placed.x, placed.y, placed.w, placed.h};
  }
  return u;
}

vexil_core::Result<std::vector<uint8_t>, std::string> render_card(
    const bgra::Image& image, const std::shared_ptr<const RgbaImage>& bitmap,
    const vexil_render::Uniforms& u, uint32_t W, uint32_t H) {
  vexil_render::still_export::StillRequest request;
  request.screen = image.pixels;
  if (bitmap) {
    request.background = std::span<const uint8_t>(bitmap->pixels);
    request.background_width = bitmap->width;
    request.background_height = bitmap->height;
  }
  request.uniforms = u;
  request.out_width = W;
  request.out_height = H;
  request.screen_width = image.width;
  request.screen_height = image.height;
  auto rendered = vexil_render::still_export::try_still_pixels(request);
  if (!rendered) return vexil_core::Err{rendered.error()};
  return std::move(*rendered);
}

// The tilted card's reflection and depth of field.
vexil_core::Result<void, std::string> apply_3d_effects(std::vector<uint8_t>& out, uint32_t W,
                                                       uint32_t H, const shot_3d::Quad& quad,
                                                       const CardPose& pose,
                                                       const shot_3d::Shot3d& three_d) {
  if (three_d.reflection > 0.02f) {
    auto done = shot_3d::apply_reflection(out, W, H, quad, three_d.reflection);
    if (!done) return vexil_core::Err{done.error().message()};
  }
  if (three_d.aperture < 7.4f) {
    auto done = shot_3d::apply_dof(out, W, H, quad, {pose.yaw, pose.pitch}, three_d);
    if (!done) return vexil_core::Err{done.error().message()};
  }
  return {};
}

ComposedShot composed_shot(std::vector<uint8_t> pixels, const CardPlacement& placement, uint32_t W,
                           uint32_t H) {
  ComposedShot composed;
  composed.pixels = std::move(pixels);
  composed.x = placement.x;
  composed.y = placement.y;
  composed.w = placement.w;
  composed.h = placement.h;
  if (placement.quad) {
    shot_3d::Quad q = *placement.quad;
    for (auto& p : q) p = {p.x / static_cast<float>(W), p.y / static_cast<float>(H)};
    composed.quad = q;
  }
  composed.width = W;
  composed.height = H;
  return composed;
}

}  // namespace

vexil_core::Result<ComposedShot, std::string> compose_background(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
    const std::optional<BackgroundStyle>& style, const std::optional<OutSize>& out_size,
    const std::optional<shot_3d::Shot3d>& three_d) {
  using vexil_core::Err;
  auto source = source_image(pixels, std::max(width, 1u), std::max(height, 1u));
  if (!source) return Err{source.error()};
  bgra::Image image = std::move(*source);

  CardPose pose;
  BackgroundStyle working;
  if (three_d) {
    if (std::abs(three_d->roll_deg) > 0.15f) {
      auto rolled = shot_3d::roll_bgra(image.pixels, image.width, image.height, three_d->roll_deg);
      if (!rolled) return Err{rolled.error().message()};
      image.pixels = std::move(*rolled);
    }
    pose = pose_of(*three_d);
    working = build_3d_stage(style, *three_d);
  } else if (!style) {
    ComposedShot plain;
    plain.pixels = std::move(image.pixels);
    plain.width = image.width;
    plain.height = image.height;
    return plain;
  } else {
    working = *style;
    reset_render_neutral(working);
  }

  const Canvas canvas = canvas_for(image.width, image.height, working.padding, out_size);
  const uint32_t W = canvas.w, H = canvas.h;
  if (uint64_t{W} * H > kMaxCanvasPixels)
    return Err{"background canvas too large: " + std::to_string(W) + "x" + std::to_string(H) +
               "px"};

  const std::shared_ptr<const RgbaImage> bitmap = baked_background(working, W, H);
  const vexil_render::Uniforms u = card_uniforms(working, image, W, H, bitmap != nullptr, pose);
  auto rendered = render_card(image, bitmap, u, W, H);
  if (!rendered) return Err{rendered.error()};
  std::vector<uint8_t> out = std::move(*rendered);

  const CardPlacement placement = place_shot_card(working, image.width, image.height, W, H, pose);
  if (three_d && placement.quad) {
    auto done = apply_3d_effects(out, W, H, *placement.quad, pose, *three_d);
    if (!done) return Err{done.error()};
  }
  const float scale = std::max(static_cast<float>(std::max(W, H)) / 1600.0f, 1.0f);
  clip_corners(out, W, H, std::clamp(finite_or(working.canvas_radius, 0), 0.0f, 48.0f) * scale);
  return composed_shot(std::move(out), placement, W, H);
}

}  // namespace vexil_app::shot_background
