#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>

#include "vexil_app/overlay/geometry.h"
#include "vexil_app/scene/layout.h"
#include "vexil_app/scene/scene.h"
#include "vexil_core/utf8.h"

namespace vexil_app::scene {

using camera_layout::Rect;
using overlay::OverlayMode;
using overlay::OverlayShape;
using vexil_render::Float4;
using vexil_render::Uniforms;

namespace {

bool listed(const std::vector<std::string>& ids, const char* id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool node_enabled(const std::optional<std::vector<std::string>>& enabled, const char* id) {
  return !enabled || listed(*enabled, id);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Float4 to_float4(Rect r) { return {r.x, r.y, r.w, r.h}; }

bool visible(Rect r, float opacity) { return opacity > 0.02f && r.w > 2 && r.h > 2; }

// Screen and camera side by side or stacked, touching within 2.5 pixels: drawn as one card.
bool joined(Rect s, Rect c) {
  constexpr float TOL = 2.5f;
  auto near = [](float a, float b) { return std::abs(a - b) <= TOL; };
  const bool rows =
      near(s.h, c.h) && near(s.y, c.y) && (near(c.x + c.w, s.x) || near(s.x + s.w, c.x));
  const bool cols =
      near(s.w, c.w) && near(s.x, c.x) && (near(c.y + c.h, s.y) || near(s.y + s.h, c.y));
  return rows || cols;
}

// The last sample at or before t and its index; none before t.
const PointerSample* sample_at(const std::vector<PointerSample>& samples, uint64_t t,
                               size_t* index) {
  auto after = std::upper_bound(samples.begin(), samples.end(), t,
                                [](uint64_t v, const PointerSample& s) { return v < s.t_ms; });
  if (after == samples.begin()) return nullptr;
  *index = static_cast<size_t>(after - samples.begin()) - 1;
  return &*std::prev(after);
}

std::optional<std::array<float, 2>> cursor_at(const project::EditDecision& e,
                                              const std::vector<PointerSample>& samples,
                                              uint64_t t) {
  size_t i = 0;
  const PointerSample* s = sample_at(samples, t, &i);
  if (!s) return std::nullopt;
  if (e.cursor_hide_after_ms > 0 && t - s->t_ms > e.cursor_hide_after_ms) return std::nullopt;
  if (e.cursor_smoothing && i + 1 < samples.size() && samples[i + 1].t_ms > s->t_ms) {
    const PointerSample& n = samples[i + 1];
    const float f =
        std::min(static_cast<float>(t - s->t_ms) / static_cast<float>(n.t_ms - s->t_ms), 1.0f);
    return std::array{s->x + (n.x - s->x) * f, s->y + (n.y - s->y) * f};
  }
  return std::array{s->x, s->y};
}

// The shader mode of a layer kind; -1 for kinds that are not drawn.
int shader_mode(OverlayMode mode) {
  switch (mode) {
    case OverlayMode::mask:
    case OverlayMode::box:
    case OverlayMode::circle:
    case OverlayMode::step:
      return 0;
    case OverlayMode::highlight:
      return 1;
    case OverlayMode::outline:
      return 2;
    case OverlayMode::arrow:
      return 3;
    case OverlayMode::mosaic:
      return 4;
    case OverlayMode::blur:
      return 5;
    case OverlayMode::highlighter:
      return 6;
    default:
      return -1;
  }
}

int32_t shader_shape(const overlay::OverlayLayer& l) {
  switch (l.shape) {
    case OverlayShape::circle:
    case OverlayShape::ellipse:
      return 0;
    case OverlayShape::rounded_rect:
      return 1;
    case OverlayShape::rectangle:
    case OverlayShape::square:
      return l.round > 0.005f ? 1 : 2;
    default:
      return 2;
  }
}

vexil_render::Overlay to_overlay(const project::TimedLayer& timed, int mode, Rect card) {
  const overlay::OverlayLayer l = overlay::OverlayLayer::clamped(timed.layer);
  vexil_render::Overlay o;
  o.mode = mode;
  o.look = {std::clamp(l.opacity, 0.0f, 1.0f), std::clamp(l.feather, 0.0f, 1.0f),
            std::clamp(l.round, 0.0f, 0.5f), std::clamp(l.stroke_px, 1.0f, 64.0f)};
  if (timed.mode == OverlayMode::mosaic) o.look.y = std::clamp(l.stroke_px, 4.0f, 64.0f);
  const uint32_t rgb = l.color.value;
  if (rgb <= 0xFFFFFF) {
    o.color = {static_cast<float>((rgb >> 16) & 0xFF) / 255,
               static_cast<float>((rgb >> 8) & 0xFF) / 255, static_cast<float>(rgb & 0xFF) / 255,
               0};
  }
  int style = static_cast<int>(l.stroke_style);
  if (style == 0 && l.dashed) style = 1;
  o.color.w = static_cast<float>(style);
  o.p0 = static_cast<int32_t>(l.arrow_head);
  o.shape = shader_shape(l);
  if (mode == 3) {
    const auto& c = l.content();
    o.geo = {std::clamp(c.from.x, 0.0f, 1.0f) * card.w, std::clamp(c.from.y, 0.0f, 1.0f) * card.h,
             std::clamp(c.to.x, 0.0f, 1.0f) * card.w, std::clamp(c.to.y, 0.0f, 1.0f) * card.h};
  } else {
    const overlay::OverlayRect b = overlay::layer_bounds(l, card.w, card.h);
    o.geo = {b.x + b.width / 2, b.y + b.height / 2, b.width, b.height};
  }
  return o;
}

}  // namespace

Float4 parse_rgb(std::string_view text) {
  std::string_view t = vexil_core::utf8::trim(text);
  while (!t.empty() && t.front() == '#') t.remove_prefix(1);
  if (t.size() != 6) return {0, 0, 0, 1};
  float c[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = hex_digit(t[2 * i]);
    const int lo = hex_digit(t[2 * i + 1]);
    if (hi < 0 || lo < 0) return {0, 0, 0, 1};
    c[i] = static_cast<float>(hi * 16 + lo) / 255;
  }
  return {c[0], c[1], c[2], 1};
}

int32_t cursor_kind(uint8_t style) {
  constexpr int32_t KINDS[] = {0, 1, 0, 2, 3, 3, 5, 4, 6, 7, 0};
  return style < std::size(KINDS) ? KINDS[style] : 0;
}

std::vector<EffectNode> effect_nodes_for(const project::EditDecision& edit,
                                         const std::optional<std::vector<std::string>>& enabled) {
  std::vector<EffectNode> nodes;
  auto add = [&](const char* name, const char* id, bool present) {
    if (present) nodes.push_back({name, id, std::nullopt});
  };
  add("background", NODE_BACKGROUND, node_enabled(enabled, NODE_BACKGROUND));
  add("device_frame", NODE_DEVICE_FRAME, node_enabled(enabled, NODE_DEVICE_FRAME));
  add("zoom", NODE_ZOOM, node_enabled(enabled, NODE_ZOOM));
  add("screen", NODE_SCREEN, true);
  add("cursor", NODE_CURSOR, node_enabled(enabled, NODE_CURSOR));
  add("pip", NODE_PIP, true);
  if (node_enabled(enabled, NODE_OVERLAY)) {
    for (const auto& l : edit.overlay_layers) {
      nodes.push_back(
          {"overlay-" + std::to_string(l.id), NODE_OVERLAY, std::array{l.start_ms, l.end_ms}});
    }
  }
  add("subtitle", NODE_SUBTITLE, node_enabled(enabled, NODE_SUBTITLE) && edit.captions.enabled);
  return nodes;
}

project::EditDecision gate_edit_decision(const project::EditDecision& edit,
                                         const std::vector<std::string>& enabled) {
  project::EditDecision e = edit;
  if (!listed(enabled, NODE_BACKGROUND)) {
    auto& bg = e.background;
    bg.color = "#000000";
    bg.color2 = "#000000";
    bg.gradient_id.reset();
    bg.custom_gradient.reset();
    bg.wallpaper.reset();
    bg.wallpaper_key.reset();
    bg.radius = bg.canvas_radius = bg.shadow = bg.padding = bg.inset = 0;
    bg.fill = shot_package::BackgroundFill::Solid;
    bg.frame = shot_package::BackgroundFrame::None;
    bg.aspect = shot_package::BackgroundAspect::Original;
    bg.align = shot_package::BackgroundAlign::Center;
  } else if (!listed(enabled, NODE_DEVICE_FRAME)) {
    e.background.frame = shot_package::BackgroundFrame::None;
  }
  if (!listed(enabled, NODE_ZOOM)) {
    e.zoom_segments.clear();
    e.zoom_all_segments = false;
  }
  if (!listed(enabled, NODE_CURSOR)) e.cursor_visible = false;
  if (!listed(enabled, NODE_OVERLAY)) e.overlay_layers.clear();
  if (!listed(enabled, NODE_SUBTITLE)) e.captions.enabled = false;
  return e;
}

project::ZoomView viewport_at(const std::vector<project::ZoomSegment>& segments, uint64_t t,
                              bool all_segments, project::ZoomEasing easing) {
  if (all_segments) return project::zoom_at_with(segments, t, easing);
  std::vector<project::ZoomSegment> included;
  for (const auto& s : segments) {
    if (s.include) included.push_back(s);
  }
  return project::zoom_at_with(included, t, easing);
}

// The steps of `evaluate`, one a function, in the order it runs them.
namespace evaluate_steps {

// 5: where the camera sits: the layout segment playing at `t`, else the edit's own position.
project::CameraPlacement camera_placement_at(const project::EditDecision& e, uint64_t t) {
  std::optional<project::CameraPlacement> placement;
  for (const auto& seg : e.camera_layout_segments) {
    if (seg.start_ms <= t && t < seg.end_ms) {
      if (seg.placement) {
        placement = seg.placement;
      } else if (auto anchor = project::corner_anchor(seg.corner)) {
        placement = project::CameraPlacement{false, 0.5f, 0.5f, *anchor};
      }
      break;
    }
  }
  if (!placement) {
    placement = e.camera_position.placement;
    if (e.camera_position.corner) {
      placement->custom = false;
      placement->anchor =
          project::corner_anchor(e.camera_corner).value_or(project::CameraAnchor::BottomRight);
    }
  }
  return *placement;
}

// 6: the screen and camera rectangles at `t`; without a camera the screen shows whole.
camera_layout::LayoutPose layout_pose(const project::EditDecision& e, uint64_t t,
                                      const layout::FrameLayout& frame, Rect camera_rect,
                                      bool camera_drawn, float Wf, float Hf) {
  camera_layout::LayoutPose lp =
      camera_layout::layout_pose_at(e.camera_layout_keys, t, e.camera_layout,
                                    e.camera_layout_variant, frame.video_rect, camera_rect, Wf, Hf);
  if (!camera_drawn) {
    lp.camera = {};
    lp.camera_opacity = 0;
    if (!visible(lp.screen, lp.screen_opacity)) {
      lp.screen = frame.video_rect;
      lp.screen_opacity = 1;
    }
  }
  return lp;
}

// 9: the click ripple: how far the latest click has played and how much it grows the cursor.
struct Click {
  float progress = 0;
  float growth = 1;
  std::array<float, 2> at{0, 0};
};

Click click_at(const project::EditDecision& e, const SceneInput& input, uint64_t t) {
  Click click;
  const float strength = std::clamp(e.click_strength, 0.0f, 1.0f);
  if (e.cursor_visible && !input.clicks.empty() && strength > 0.005f) {
    size_t i = 0;
    if (const PointerSample* c = sample_at(input.clicks, t, &i); c && t - c->t_ms <= 550) {
      click.progress = std::min(static_cast<float>(t - c->t_ms) / 550.0f, 1.0f);
      if (click.progress > 0 && click.progress < 1)
        click.growth = 1 + 0.85f * strength * (1 - click.progress);
      click.at = {c->x, c->y};
    }
  }
  return click;
}

// 10: motion blur: where the cursor and the viewport were one frame (16 ms) earlier.
void fill_motion(Uniforms& u, const SceneInput& input, uint64_t t,
                 const std::optional<std::array<float, 2>>& cursor,
                 const layout::FrameLayout& frame, const project::ZoomView& view) {
  const project::EditDecision& e = input.edit;
  if (e.glass_loupe || !(e.cursor_motion_blur || e.screen_motion_blur || e.zoom_motion_blur))
    return;
  const uint64_t before = t >= 16 ? t - 16 : 0;
  const project::ZoomView then =
      viewport_at(e.zoom_segments, before, e.zoom_all_segments, e.zoom_easing);
  std::array<float, 2> cursor_then = cursor.value_or(std::array<float, 2>{0, 0});
  if (e.cursor_visible && !input.cursor_samples.empty()) {
    if (auto c = cursor_at(e, input.cursor_samples, before)) cursor_then = *c;
  }
  const double a_then = std::clamp(1 / std::max(then.scale, 1.0), 0.05, 1.0);
  const double ox = std::clamp(then.center_x - a_then / 2, 0.0, 1 - a_then);
  const double oy = std::clamp(then.center_y - a_then / 2, 0.0, 1 - a_then);
  u.motion = {cursor_then[0], cursor_then[1], static_cast<float>(frame.crop_uv.x - ox),
              static_cast<float>(frame.crop_uv.y - oy)};
  u.motion_extra.x = static_cast<float>(view.scale - then.scale);
  u.motion_extra.y =
      static_cast<float>((e.cursor_motion_blur ? 1 : 0) + (e.screen_motion_blur ? 2 : 0) +
                         (e.zoom_motion_blur ? 4 : 0));
}

// 12: the camera's border, and its corners and shadow; a camera that fills the frame has none,
// a camera joined to the screen no round corners.
void fill_camera(Uniforms& u, const project::EditDecision& e, const camera_layout::LayoutPose& lp,
                 float Wf, float Hf, bool pair_joined) {
  const bool fills =
      lp.camera.h > 0.82f * Hf && lp.camera.w > 0.82f * Wf && lp.camera_opacity > 0.55f;
  const Float4 border = fills || !e.camera_border ? Float4{} : parse_rgb(e.camera_border_color);
  u.pip_border = border;
  u.motion_extra.z = border.w > 0.01f ? std::clamp(e.camera_border_width, 0.5f, 16.0f) : 0;
  u.motion_extra.w = static_cast<float>(std::min<uint8_t>(e.camera_border_style, 6));
  const bool round = e.camera_round || e.camera_shape == project::CameraShape::Circle;
  u.pip_round = round && !fills && !pair_joined ? 1 : 0;
  u.pip_mirror = e.camera_mirror ? 1 : 0;
  const float half_small = std::min(lp.camera.w, lp.camera.h) / 2;
  const float cam_radius = fills   ? 0.0f
                           : round ? half_small
                                   : std::min(std::max(e.camera_radius, 0.0f), half_small);
  u.tail1 = std::bit_cast<int32_t>(cam_radius);
  u.tail2 = std::bit_cast<int32_t>(fills ? 0.0f : std::clamp(e.camera_shadow, 0.0f, 1.0f));
}

// 13: the overlays playing at `t`, placed on the card, as many as the shader takes.
void fill_overlays(Uniforms& u, const project::EditDecision& e, uint64_t t, Rect card) {
  int count = 0;
  for (const auto& [index, layer] : overlay::overlays_at(e.overlay_layers, t)) {
    if (count == vexil_render::MAX_OVERLAYS) break;
    const int mode = shader_mode(layer->mode);
    if (mode < 0) continue;
    u.overlays[static_cast<size_t>(count++)] = to_overlay(*layer, mode, card);
  }
  u.overlay_count = count;
}

// 14: how the shader fills the background: 0 flat colours, 1 gradient, 2 the given texture.
int32_t background_fill(shot_package::BackgroundFill fill, bool has_texture) {
  using shot_package::BackgroundFill;
  switch (fill) {
    case BackgroundFill::Gradient:
      return has_texture ? 2 : 1;
    case BackgroundFill::Wallpaper:
    case BackgroundFill::Image:
      return has_texture ? 2 : 0;
    default:
      return 0;
  }
}

}  // namespace evaluate_steps

Uniforms evaluate(const SceneInput& input) {
  using namespace evaluate_steps;
  if (input.enabled_nodes) {
    SceneInput gated = input;
    gated.edit = gate_edit_decision(input.edit, *input.enabled_nodes);
    gated.enabled_nodes.reset();
    return evaluate(gated);
  }
  const project::EditDecision& e = input.edit;
  const uint64_t t = input.time_ms;
  const uint32_t W = input.out_width;
  const uint32_t H = input.out_height;
  const float Wf = static_cast<float>(W);
  const float Hf = static_cast<float>(H);

  // 1-3: viewport, card pose, stage.
  const project::ZoomView view =
      viewport_at(e.zoom_segments, t, e.zoom_all_segments, e.zoom_easing);
  const transform3d::CinematicPose pose =
      e.glass_loupe ? transform3d::CinematicPose{}
                    : transform3d::transform3d_pose_at(e.transform3d_keys, t);
  const shot_package::BackgroundStyle staged = layout::cinematic_stage(e.background, pose);

  // 4: frame layout.
  const layout::FrameLayout frame = layout::layout_frame(
      W, H, input.source_width, input.source_height, input, staged, view, e.source_crop);

  // 5: camera placement.
  const bool camera_drawn = input.camera_available && input.camera_enabled;
  const Rect camera_rect = camera_drawn
                               ? layout::pip_rect(W, H, e.camera_size, e.camera_shape,
                                                  e.camera_round, camera_placement_at(e, t))
                               : Rect{};

  // 6: layout pose.
  const camera_layout::LayoutPose lp = layout_pose(e, t, frame, camera_rect, camera_drawn, Wf, Hf);
  const bool screen_visible = visible(lp.screen, lp.screen_opacity);
  const bool camera_visible = camera_drawn && visible(lp.camera, lp.camera_opacity);
  const bool pair_joined = screen_visible && camera_visible && joined(lp.screen, lp.camera);

  // 7: card.
  const Rect card = pose.active() && screen_visible
                        ? layout::cinematic_place_card(lp.screen, pose, W, H)
                        : lp.screen;

  Uniforms u;
  // 8: cursor.
  std::optional<std::array<float, 2>> cursor;
  if (e.cursor_visible && !input.cursor_samples.empty())
    cursor = cursor_at(e, input.cursor_samples, t);

  // 9: click.
  const Click click = click_at(e, input, t);

  // 10: motion.
  fill_motion(u, input, t, cursor, frame, view);

  // 11: colours.
  u.bg0 = parse_rgb(staged.color);
  u.bg1 = parse_rgb(staged.color2);
  if (staged.fill == shot_package::BackgroundFill::Transparent) u.bg0 = {0, 0, 0, 0};
  u.cursor_color = parse_rgb(e.cursor_color);

  // 12: camera border, size, corners and shadow.
  fill_camera(u, e, lp, Wf, Hf, pair_joined);

  // 13: overlays.
  fill_overlays(u, e, t, card);

  // 14: the rest of the block.
  u.out_size = {Wf, Hf};
  u.pad0 = {e.camera_background_removal ? 0.32f : 0.0f,
            pair_joined ? 0.0f : static_cast<float>(staged.frame)};
  u.video_rect = to_float4(card);
  u.crop_uv = {frame.crop_uv.x, frame.crop_uv.y, frame.crop_uv.w, frame.crop_uv.h};
  u.pip_rect = to_float4(lp.camera);
  u.extra = {frame.radius, std::clamp(staged.shadow, 0.0f, 1.0f),
             std::clamp(click.growth * std::clamp(22 * e.cursor_scale, 14.0f, 64.0f), 14.0f, 96.0f),
             click.progress};
  if (cursor)
    u.cursor = {(*cursor)[0], (*cursor)[1], click.at[0], click.at[1]};
  else
    u.cursor = {0, 0, click.at[0], click.at[1]};
  u.bg_fill = background_fill(staged.fill, input.background_texture);
  u.has_video = screen_visible ? 1 : 0;
  u.has_camera = camera_visible ? 1 : 0;
  u.has_cursor = cursor ? 1 : 0;
  u.cursor_kind = cursor_kind(e.cursor_style);
  u.tail0 = e.glass_loupe ? 1 : 0;
  if (pose.tilted())
    u.cinematic = {pose.yaw, pose.pitch, std::clamp(pose.perspective, 0.0f, 1.0f), 1};
  return u;
}

}  // namespace vexil_app::scene
