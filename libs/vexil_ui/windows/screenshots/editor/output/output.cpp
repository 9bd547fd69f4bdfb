#include "vexil_ui/windows/screenshots/editor/output/output.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "native/png_encode.h"
#include "vexil_app/bgra.h"
#include "vexil_app/shot_annotate/burn_in.h"
#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/watermark_burn.h"
#include "vexil_app/shot_background/compose.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_ui::windows::screenshots::editor::output {

namespace sp = vexil_app::shot_package;

OutputJob output_job(const AnnotateState& state) {
  OutputJob job;
  job.pixels = state.image.pixels;
  job.width = state.image.width;
  job.height = state.image.height;
  job.layers = state.doc.snapshot();
  job.transform = state.transform;
  job.watermark = state.watermark;
  job.corner_radius = state.background ? state.background->canvas_radius : state.shot_corner_radius;
  job.background = state.background;
  job.output_size = state.output_size;
  job.shot3d = state.shot3d;
  for (const ImageOverlay& o : state.overlays)
    if (o.visible) job.overlays.push_back(o);
  // The comparison GIF flashes as the editor does.
  job.gif_delay_ms = std::clamp<uint32_t>(state.overlay_play_ms, 200, 1000);
  return job;
}

bool needs_flatten(const AnnotateState& state) {
  const float radius =
      state.background ? state.background->canvas_radius : state.shot_corner_radius;
  return !state.doc.layers().empty() || !state.overlays.empty() || state.watermark.has_value() ||
         state.background.has_value() || radius >= 0.5f || state.shot3d.has_value() ||
         !state.transform.is_identity();
}

namespace {

// A corner radius as the output draws it: at most 48, grown with pictures longer than 1600 px.
float output_radius(float radius, uint32_t w, uint32_t h) {
  if (!(radius > 0)) return 0;
  const float longest = float(std::max<uint32_t>(std::max(w, h), 1));
  return std::min(radius, 48.0f) * std::max(longest / 1600.0f, 1.0f);
}

void draw_overlays(const OutputJob& job, std::vector<uint8_t>& pixels) {
  if (job.draw_overlays && !job.overlays.empty())
    vexil_app::shot_image_overlay::composite_image_overlays(pixels, job.width, job.height,
                                                            job.overlays, false, true, 1.0f);
}

// The flat path: the turned, watermarked shot on its background, the layers drawn on the stage.
std::optional<vexil_app::bgra::Image> compose_flat(const OutputJob& job,
                                                   std::span<const uint8_t> source) {
  // The shot as the stage takes it: the source itself when nothing is drawn on it or turned.
  vexil_app::bgra::Image shot{{}, job.width, job.height};
  std::span<const uint8_t> bare = source;
  const bool overlays = job.draw_overlays && !job.overlays.empty();
  if (overlays || !job.transform.is_identity() || job.watermark) {
    std::vector<uint8_t> pixels(source.begin(), source.end());
    draw_overlays(job, pixels);
    auto turned = job.transform.apply_bgra(std::move(pixels), job.width, job.height);
    if (!turned) return std::nullopt;
    shot = std::move(*turned);
    if (job.watermark)
      vexil_app::shot_annotate::burn_watermark(shot.pixels, shot.width, shot.height,
                                               *job.watermark);
    bare = shot.pixels;
  }
  auto staged = vexil_app::shot_background::compose_background(
      bare, shot.width, shot.height, job.background, job.output_size, std::nullopt);
  if (!staged) return std::nullopt;
  auto& canvas = staged.value();
  vexil_app::bgra::Image out{std::move(canvas.pixels), canvas.width, canvas.height};
  if (job.layers && !job.layers->empty()) {
    const vexil_app::overlay::OverlayRect place{canvas.x, canvas.y, canvas.w, canvas.h};
    const auto remapped = vexil_app::shot_annotate::remap_layers_to_canvas(
        *job.layers, place, job.transform, float(shot.width), float(out.width));
    // Drawn on the stage itself: no second picture of the stage's size.
    vexil_app::shot_annotate::BlurCache cache;
    if (!vexil_app::shot_annotate::burn_in_place(out.pixels, out.width, out.height, remapped, cache,
                                                 float(std::max<uint32_t>(job.width, 1)),
                                                 float(std::max<uint32_t>(job.height, 1)),
                                                 canvas.w * float(out.width)))
      return std::nullopt;
  }
  const float radius = output_radius(job.background->canvas_radius, out.width, out.height);
  if (radius > 0) vexil_app::shot_delivery::clip_corners(out.pixels, out.width, out.height, radius);
  return out;
}

// A tilt stands the shot on its stage without the shot's empty border. The border is judged on
// the shot alone and cut here, so what is drawn over it (layers, overlays) never changes the
// size: both frames of a comparison have one size, the size the Export sheet tells.
void keep_shot_content(std::span<const uint8_t> shot, std::vector<uint8_t>& pixels, uint32_t& w,
                       uint32_t& h) {
  const auto box = vexil_app::shot_background::empty_border_box(shot, w, h);
  if (!box) return;
  const auto [x0, y0, cw, ch] = *box;
  std::vector<uint8_t> kept(std::size_t{cw} * ch * 4);
  for (uint32_t y = 0; y < ch; ++y) {
    const uint8_t* row = pixels.data() + (std::size_t{y + y0} * w + x0) * 4;
    std::copy(row, row + std::size_t{cw} * 4, kept.data() + std::size_t{y} * cw * 4);
  }
  pixels = std::move(kept);
  w = cw;
  h = ch;
}

}  // namespace

std::optional<vexil_app::bgra::Image> compose_output(const OutputJob& job) {
  const uint64_t need = uint64_t{job.width} * job.height * 4;
  if (!job.pixels || job.width == 0 || job.height == 0 || job.pixels->size() < need)
    return std::nullopt;
  try {
    const std::span<const uint8_t> source(job.pixels->data(), need);
    if (job.background && !job.shot3d) return compose_flat(job, source);
    std::vector<uint8_t> pixels;
    if (job.layers && !job.layers->empty()) {
      vexil_app::shot_annotate::BlurCache cache;
      auto burnt = vexil_app::shot_annotate::burn_in_scaled(source, job.width, job.height,
                                                            *job.layers, cache, float(job.width),
                                                            float(job.height), float(job.width));
      if (!burnt) return std::nullopt;
      pixels = std::move(*burnt);
    } else {
      pixels.assign(source.begin(), source.end());
    }
    draw_overlays(job, pixels);
    uint32_t w = job.width, h = job.height;
    if (job.shot3d) keep_shot_content(source, pixels, w, h);
    auto turned = job.transform.apply_bgra(std::move(pixels), w, h);
    if (!turned) return std::nullopt;
    vexil_app::bgra::Image picture = std::move(*turned);
    if (job.watermark)
      vexil_app::shot_annotate::burn_watermark(picture.pixels, picture.width, picture.height,
                                               *job.watermark);
    if (job.shot3d) {
      // The tilt's own stage (with the background or a dark default) is the result.
      auto staged = vexil_app::shot_background::compose_background(picture.pixels, picture.width,
                                                                   picture.height, job.background,
                                                                   job.output_size, job.shot3d);
      if (!staged) return std::nullopt;
      auto& canvas = staged.value();
      return vexil_app::bgra::Image{std::move(canvas.pixels), canvas.width, canvas.height};
    }
    const float radius = output_radius(job.corner_radius, picture.width, picture.height);
    if (radius >= 0.5f)
      vexil_app::shot_delivery::clip_corners(picture.pixels, picture.width, picture.height, radius);
    return picture;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

namespace {

// True when the finished picture is the shot's own pixels: nothing drawn, turned or cut.
bool plain_shot(const OutputJob& job) {
  return (!job.layers || job.layers->empty()) && (!job.draw_overlays || job.overlays.empty()) &&
         job.transform.is_identity() && !job.watermark && !job.background && !job.shot3d &&
         !(output_radius(job.corner_radius, job.width, job.height) >= 0.5f);
}

}  // namespace

std::optional<std::vector<uint8_t>> render_output_png(const OutputJob& job, JobProgress* progress) {
  // The plain shot is encoded from its own pixels, with no full-size copy of them.
  const bool plain = plain_shot(job) && job.pixels && job.width > 0 && job.height > 0 &&
                     vexil_app::bgra::holds(job.pixels->size(), job.width, job.height);
  std::optional<vexil_app::bgra::Image> picture;
  if (!plain) {
    picture = compose_output(job);
    if (!picture) return std::nullopt;
  }
  const uint8_t* pixels = plain ? job.pixels->data() : picture->pixels.data();
  const uint32_t w = plain ? job.width : picture->width;
  const uint32_t h = plain ? job.height : picture->height;
  if (!plain && !vexil_app::bgra::holds(picture->pixels.size(), w, h)) return std::nullopt;
  if (progress != nullptr) progress->composed(h);
  std::vector<uint8_t> png;
  std::string error;
  try {
    png.reserve(size_t{w} * h);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!vexil_native::png::encode_bgra(pixels, w, h, vexil_native::png::Alpha::Straight, png, error,
                                      progress != nullptr ? progress->rows() : nullptr) ||
      png.empty())
    return std::nullopt;
  return png;
}

std::function<uint64_t()>& package_clock() {
  static std::function<uint64_t()> clock = [] {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds > 0 ? uint64_t(seconds) : uint64_t{0};
  };
  return clock;
}

double pixels_per_point(const Shot& shot) {
  // A picture opened from a file covered no rectangle of the screen: one pixel per point.
  if (!(shot.rect.width >= 1)) return 1;
  return std::max(double(shot.width) / shot.rect.width, 1.0);
}

Shot pin_shot(const Shot& source, vexil_app::bgra::Image picture) {
  const double scale = pixels_per_point(source);
  Shot pin;
  pin.width = picture.width;
  pin.height = picture.height;
  pin.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(picture.pixels));
  pin.rect = {source.rect.x, source.rect.y, double(pin.width) / scale, double(pin.height) / scale};
  pin.baked = true;
  pin.mode = source.mode;
  auto plain = std::make_shared<Shot>();
  plain->pixels = source.pixels;
  plain->width = source.width;
  plain->height = source.height;
  plain->rect = source.rect;
  plain->mode = source.mode;
  pin.unbaked = std::move(plain);
  pin.drawn = true;
  return pin;
}

sp::ShotPackageInput package_input(const AnnotateState& state) {
  sp::ShotPackageInput in;
  const Shot& shot = state.image;
  in.background = shot.pixels;
  in.width = shot.width;
  in.height = shot.height;
  // Pixels per point: the shot's pixel width over the width it covered on screen.
  in.device_pixel_ratio = pixels_per_point(shot);
  in.mode = shot.mode;
  if (shot.rect.width > 0 && shot.rect.height > 0) in.capture_rect = shot.rect;
  in.created_at = state.created_at;
  in.style = state.background;
  in.out_size = state.output_size;
  in.canvas_radius = state.background ? state.background->canvas_radius : state.shot_corner_radius;
  in.scene_3d = state.shot3d;
  in.transform = state.transform;
  in.watermark = state.watermark;
  if (const auto layers = state.doc.snapshot()) in.layers = *layers;
  in.step_start = state.doc.step_start;
  in.step_format = state.doc.step_format;
  in.captures = state.captures;
  in.overlays = state.overlays;
  in.overlay_compare.mode = state.overlay_compare;
  in.overlay_compare.flash_ms = state.overlay_play_ms;
  return in;
}

std::string suggested_package_name(const AnnotateState& state,
                                   const std::filesystem::path& folder) {
  if (state.image.path) {
    const std::string stem = state.image.path->stem().string();
    return (stem.empty() || stem == "." || stem == ".." ? std::string("screenshot") : stem) +
           ".glim";
  }
  const std::string name = sp::next_glim_path(folder).filename().string();
  return name.empty() ? std::string("screenshot.glim") : name;
}

std::filesystem::path default_save_dir(const AnnotateState& state,
                                       const std::filesystem::path& screenshot_folder) {
  if (state.package_path && state.package_path->has_parent_path())
    return state.package_path->parent_path();
  if (state.image.path && state.image.path->has_parent_path())
    return state.image.path->parent_path();
  return screenshot_folder;
}

}  // namespace vexil_ui::windows::screenshots::editor::output
