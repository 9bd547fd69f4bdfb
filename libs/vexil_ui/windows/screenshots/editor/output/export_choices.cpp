#include "vexil_ui/windows/screenshots/editor/output/export_choices.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_background/compose.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_core/fs.h"

namespace vexil_ui::windows::screenshots::editor::output {

namespace fs = std::filesystem;
namespace settings = vexil_app::settings;

uint8_t snap_scale_pct(uint8_t pct) {
  const int p = std::clamp<int>(pct, 25, 100);
  return uint8_t(std::clamp((p + 12) / 25, 1, 4) * 25);
}

ExportChoices prime_export(const settings::ScreenshotSettings& s, bool has_overlays) {
  ExportChoices c;
  c.format = s.annotate_export_format;
  if (c.format == ExportFormat::Gif && !has_overlays) c.format = ExportFormat::Png;
  if (uint8_t(c.format) > uint8_t(ExportFormat::Gif)) c.format = ExportFormat::Png;
  c.scaled = s.annotate_export_scaled;
  c.scale_pct = snap_scale_pct(s.annotate_export_scale_pct);
  c.jpeg_quality = uint8_t(std::clamp<int>(s.annotate_export_jpeg_quality, 40, 100));
  return c;
}

void store_export(settings::ScreenshotSettings& s, const ExportChoices& c) {
  s.annotate_export_format = c.format;
  s.annotate_export_scaled = c.scaled;
  s.annotate_export_scale_pct = c.scale_pct;
  s.annotate_export_jpeg_quality = c.jpeg_quality;
  if (c.gif_delay_ms)
    s.annotate_export_gif_delay_ms = std::clamp<uint32_t>(*c.gif_delay_ms, 200, 1000);
}

Size output_size_of(const AnnotateState& state) {
  const bool turned = state.transform.rotate == 90 || state.transform.rotate == 270;
  uint32_t w = std::max<uint32_t>(state.image.width, 1);
  uint32_t h = std::max<uint32_t>(state.image.height, 1);
  // A tilted shot stands on its stage without its empty border (as `compose_output` cuts it).
  if (state.shot3d && state.image.pixels)
    if (const auto box = vexil_app::shot_background::empty_border_box(
            *state.image.pixels, state.image.width, state.image.height)) {
      w = (*box)[2];
      h = (*box)[3];
    }
  if (turned) std::swap(w, h);
  // A background or a tilt composes the turned shot onto its canvas: padding and output size.
  if (!state.background && !state.shot3d) return {w, h};
  const auto stage =
      state.shot3d ? vexil_app::shot_background::build_3d_stage(state.background, *state.shot3d)
                   : *state.background;
  const auto [cw, ch] =
      vexil_app::shot_background::canvas_size(w, h, stage.padding, state.output_size);
  return {cw, ch};
}

Size export_size(Size full, const ExportChoices& choices) {
  if (!choices.scaled || choices.scale_pct >= 100) return full;
  const float f = float(snap_scale_pct(choices.scale_pct)) / 100.0f;
  return {uint32_t(std::max(std::round(f * float(full.width)), 1.0f)),
          uint32_t(std::max(std::round(f * float(full.height)), 1.0f))};
}

std::string export_extension(ExportFormat format) {
  switch (format) {
    case ExportFormat::Webp:
      return "webp";
    case ExportFormat::Jpeg:
      return "jpg";
    case ExportFormat::Gif:
      return "gif";
    case ExportFormat::Png:
      break;
  }
  return "png";
}

ExportFormat typed_export_format(const fs::path& chosen, ExportFormat format) {
  return settings::shot_export_format_from_path(chosen).value_or(format);
}

fs::path export_path(const fs::path& chosen, ExportFormat format) {
  if (settings::shot_export_format_from_path(chosen) == format) return chosen;
  fs::path path = chosen;
  path.replace_extension(export_extension(format));
  std::error_code ec;
  if (!fs::exists(path, ec)) return path;
  const std::string stem = path.stem().string();
  for (int n = 2; n < 10000; ++n) {
    fs::path next =
        path.parent_path() / (stem + "-" + std::to_string(n) + path.extension().string());
    if (!fs::exists(next, ec)) return next;
  }
  return path.parent_path() / (stem + "-" + std::to_string(::getpid()) + path.extension().string());
}

vexil_core::Result<fs::path, std::string> run_export(
    const OutputJob& job, const ExportChoices& choices, const fs::path& chosen,
    const settings::Settings& settings, vexil_app::screenshot::ShotCaptureMode mode,
    std::optional<vexil_app::screenshot::CaptureRect> rect) {
  // A name typed with a known extension asks for that format, whatever chip was chosen.
  ExportChoices wanted = choices;
  wanted.format = typed_export_format(chosen, choices.format);
  const bool compare = wanted.format == ExportFormat::Gif && !job.overlays.empty();
  auto picture = compose_output(job);
  if (!picture) return vexil_core::Err(std::string("composition failed"));
  const Size size = export_size({picture->width, picture->height}, choices);
  auto scaled_pixels = [&](vexil_app::bgra::Image& image) {
    if (size.width == image.width && size.height == image.height) return std::move(image.pixels);
    return vexil_app::screenshot::scale_bgra(image.pixels, image.width, image.height,
                                             float(choices.scale_pct) / 100.0f)
        .pixels;
  };
  std::vector<uint8_t> pixels = scaled_pixels(*picture);
  const fs::path path = export_path(chosen, wanted.format);
  if (compare) {
    // A comparison GIF: the picture, then the picture with its overlays fully opaque.
    OutputJob with = job;
    with.draw_overlays = true;
    auto after = compose_output(with);
    if (!after) return vexil_core::Err(std::string("composition failed"));
    std::vector<uint8_t> after_pixels = scaled_pixels(*after);
    const vexil_app::shot_image_overlay::GifFrame frames[] = {
        {pixels, size.width, size.height}, {after_pixels, size.width, size.height}};
    auto gif = vexil_app::shot_image_overlay::encode_compare_gif_bytes(
        frames, std::clamp<uint32_t>(choices.gif_delay_ms.value_or(job.gif_delay_ms), 200, 1000));
    if (!gif) return vexil_core::Err(gif.error());
    auto written = vexil_core::fs::write_file_atomic(path, std::span<const uint8_t>(gif.value()));
    if (!written) return vexil_core::Err(written.error().message());
  } else {
    auto saved = vexil_app::screenshot::save_image(path, pixels, size.width, size.height,
                                                   wanted.format, choices.jpeg_quality);
    if (!saved) return vexil_core::Err(saved.error().message());
  }
  (void)vexil_app::screenshot::ScreenshotPipeline::record_saved(path, size.width, size.height, mode,
                                                                rect, settings);
  return path;
}

}  // namespace vexil_ui::windows::screenshots::editor::output
