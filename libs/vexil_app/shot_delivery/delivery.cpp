#include <algorithm>
#include <cmath>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/shot_annotate/burn_in.h"
#include "vexil_app/shot_annotate/watermark_burn.h"
#include "vexil_app/shot_background/compose.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_core/diag.h"
#include "vexil_render/png.h"

namespace vexil_app::shot_delivery {

namespace {

Pixels share(std::vector<uint8_t> pixels) {
  return std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
}

bool has_pixels(const ShotImage& shot) {
  return shot.pixels && shot.pixels->size() >= uint64_t{shot.width} * shot.height * 4;
}

}  // namespace

ShotImage burn_picker_annotations(ShotImage shot, std::optional<PickerAnnotations>& pending) {
  if (!pending || pending->session == 0 || pending->session != shot.picker_session) return shot;
  PickerAnnotations taken = std::move(*pending);
  pending.reset();
  if (taken.layers.empty() || !has_pixels(shot)) return shot;
  shot_annotate::BlurCache cache;
  auto burnt = shot_annotate::burn_in_scaled(
      *shot.pixels, shot.width, shot.height, taken.layers, cache, static_cast<float>(shot.width),
      static_cast<float>(shot.height), static_cast<float>(shot.width));
  if (!burnt) return shot;
  shot.pixels = share(std::move(*burnt));
  return shot;
}

DeliveryPlan delivery_plan(ShotIntent intent, bool auto_copy, bool overlay_enabled) {
  DeliveryPlan plan;
  switch (intent) {
    case ShotIntent::Copy:
      plan.burn = plan.copy = plan.copy_toast = true;
      break;
    case ShotIntent::Save:
      plan.burn = plan.save = true;
      break;
    case ShotIntent::Annotate:
      // The editor takes the picker layers over as editable layers.
      plan.copy = auto_copy;
      plan.annotate = true;
      break;
    case ShotIntent::Pin:
      plan.burn = plan.pin = true;
      plan.copy = auto_copy;
      break;
    case ShotIntent::Default:
    default:
      plan.burn = true;
      plan.copy = auto_copy;
      plan.copy_toast = auto_copy && !overlay_enabled;
      plan.overlay = overlay_enabled;
      break;
  }
  return plan;
}

double scale_factor(uint32_t pixel_width, double rect_width) {
  const double points = std::max(rect_width, 1.0);
  return std::max(static_cast<double>(pixel_width) / points, 1.0);
}

bool wants_1x(double factor) { return factor > 1.01; }

void clip_corners(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, float radius) {
  if (radius <= 0 || pixels.size() < uint64_t{width} * height * 4) return;
  const double r = std::min<double>(radius, std::min(width, height) / 2.0);
  const auto span = static_cast<uint32_t>(std::ceil(r));
  for (uint32_t y = 0; y < height; ++y) {
    const bool top = y < span;
    const bool bottom = y >= height - std::min(span, height);
    if (!top && !bottom) continue;
    const double py = y + 0.5;
    const double cy = top ? r : height - r;
    for (uint32_t x = 0; x < width; ++x) {
      const bool left = x < span;
      const bool right = x >= width - std::min(span, width);
      if (!left && !right) continue;
      const double px = x + 0.5;
      const double cx = left ? r : width - r;
      const bool outside_x = left ? px < cx : px > cx;
      const bool outside_y = top ? py < cy : py > cy;
      if (!outside_x || !outside_y) continue;
      const double d = std::hypot(px - cx, py - cy);
      const double coverage = std::clamp(r - d + 0.5, 0.0, 1.0);
      uint8_t& alpha = pixels[(uint64_t{y} * width + x) * 4 + 3];
      alpha = static_cast<uint8_t>(std::lround(alpha * coverage));
    }
  }
}

ShotImage save_final_shot(ShotImage shot, const ShotLook& look,
                          const settings::Settings* settings) {
  if (shot.baked || shot.unbaked) return shot;
  const bool turns = !look.transform.is_identity();
  const bool composed = look.bg.has_value() || look.three_d.has_value();
  if (!composed && look.canvas_radius < 0.5f && !look.watermark && !turns) return shot;
  if (!has_pixels(shot)) return shot;
  auto untouched = std::make_shared<const ShotImage>(shot);
  ShotImage work = shot;
  std::vector<uint8_t> pixels = *shot.pixels;
  if (turns) {
    auto turned = look.transform.apply_bgra(std::move(pixels), shot.width, shot.height);
    if (!turned) return shot;
    pixels = std::move(turned->pixels);
    work.width = turned->width;
    work.height = turned->height;
    if (look.transform.rotate == 90 || look.transform.rotate == 270)
      std::swap(work.rect.width, work.rect.height);
  }
  if (look.watermark)
    shot_annotate::burn_watermark(pixels, work.width, work.height, *look.watermark);
  if (!composed) {
    if (look.canvas_radius >= 0.5f) {
      const double scale = std::max(std::max(work.width, work.height) / 1600.0, 1.0);
      clip_corners(pixels, work.width, work.height,
                   static_cast<float>(std::min(look.canvas_radius, 48.0f) * scale));
    }
    work.pixels = share(std::move(pixels));
    work.unbaked = std::move(untouched);
    work.baked = true;
    return work;
  }
  auto canvas = shot_background::compose_background(pixels, std::max(work.width, 1u),
                                                    std::max(work.height, 1u), look.bg,
                                                    look.out_size, look.three_d);
  if (!canvas) {
    vexil_core::diag::SINK.warn("shot default look: " + canvas.error());
    return shot;
  }
  // Only this capture's own unbaked PNG is replaced; a package, a baked file or any other file
  // at the shot's path stays as it is and the composed shot gets a file of its own.
  std::optional<std::filesystem::path> written;
  if (settings) {
    const std::filesystem::path folder = settings->screenshot.screenshot_dir();
    const auto replace = rebake_target(shot, folder);
    std::optional<std::filesystem::path> target = replace;
    if (!target && settings->screenshot.auto_save_to_file)
      target = screenshot::next_shot_path(folder);
    if (target) {
      std::error_code ec;
      if (target->has_parent_path()) std::filesystem::create_directories(target->parent_path(), ec);
      auto png = vexil_render::write_png(*target, canvas->pixels, canvas->width, canvas->height);
      if (!png) {
        vexil_core::diag::SINK.warn("shot persist composed: " + png.error());
      } else {
        auto library = screenshot::ScreenshotLibrary::open(
            folder, std::max<uint32_t>(settings->screenshot.history_retention_days, 1));
        if (replace) {
          library.update_entry(*target, canvas->width, canvas->height, true);
        } else {
          screenshot::ShotEntry entry;
          entry.path = *target;
          entry.created_unix = screenshot::unix_now();
          entry.width = canvas->width;
          entry.height = canvas->height;
          entry.mode = shot.mode;
          entry.baked = true;
          library.record(std::move(entry));
        }
        written = target;
      }
    }
  }
  ShotImage out;
  out.path = written ? written : shot.path;
  out.width = canvas->width;
  out.height = canvas->height;
  out.pixels = share(std::move(canvas->pixels));
  out.rect = {0, 0, static_cast<double>(out.width), static_cast<double>(out.height)};
  out.unbaked = std::move(untouched);
  out.baked = true;
  out.mode = shot.mode;
  out.picker_session = shot.picker_session;
  out.shortfall = shot.shortfall;
  return out;
}

std::optional<std::vector<uint8_t>> encode_shot_for_clipboard(const ShotImage& shot,
                                                              const settings::Settings& settings,
                                                              const ShotLook& look) {
  const ShotImage finished = save_final_shot(shot, look);
  if (!has_pixels(finished)) return std::nullopt;
  const double factor = scale_factor(finished.width, finished.rect.width);
  auto png = [&] {
    if (settings.screenshot.retina_1x && wants_1x(factor)) {
      auto scaled =
          screenshot::downscale_to_1x(*finished.pixels, finished.width, finished.height, factor);
      return screenshot::encode_image(scaled.pixels, scaled.width, scaled.height,
                                      settings::ShotExportFormat::Png, 90);
    }
    return screenshot::encode_image(*finished.pixels, finished.width, finished.height,
                                    settings::ShotExportFormat::Png, 90);
  }();
  if (!png) return std::nullopt;
  return std::move(*png);
}

std::optional<std::filesystem::path> rebake_target(const ShotImage& shot,
                                                   const std::filesystem::path& folder) {
  if (!shot.path || shot.path->empty() || !shot.path_from_capture || shot.baked)
    return std::nullopt;
  if (shot.path->extension() != ".png") return std::nullopt;
  std::error_code ec;
  const auto parent = std::filesystem::weakly_canonical(shot.path->parent_path(), ec);
  const auto home = std::filesystem::weakly_canonical(folder, ec);
  if (ec || parent != home) return std::nullopt;
  return shot.path;
}

}  // namespace vexil_app::shot_delivery
