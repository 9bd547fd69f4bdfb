#include "vexil_ui/windows/screenshots/editor/background/image_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_core/utf8.h"

namespace vexil_ui::windows::screenshots::editor::background {

namespace {

std::string hex_at(std::span<const uint8_t> bgra, uint32_t width, uint32_t x, uint32_t y) {
  const size_t i = (size_t{y} * width + x) * 4;
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", bgra[i + 2], bgra[i + 1], bgra[i]);
  return text;
}

}  // namespace

std::optional<PictureColours> sample_colours(std::span<const uint8_t> bgra, uint32_t width,
                                             uint32_t height) {
  if (width == 0 || height == 0 || bgra.size() / 4 / width < height) return std::nullopt;
  return PictureColours{hex_at(bgra, width, width / 4, height / 4),
                        hex_at(bgra, width, 3 * width / 4, 3 * height / 4)};
}

std::optional<PictureColours> sample_picture_file(const std::filesystem::path& path) {
  auto picture = vexil_app::shot_image_overlay::decode_image_bgra_path(path);
  if (!picture) return std::nullopt;
  return sample_colours(picture.value().pixels, picture.value().width, picture.value().height);
}

Effect apply_bg_image(AnnotateState& state, const ImageChoice& choice) {
  if (!state.background) return {};
  const std::string text = choice.path.string();
  if (text.empty() || !vexil_core::utf8::valid(text)) {
    state.notice = "shot-overlay-bad-image";
    return {true, false};
  }
  auto& bg = *state.background;
  bg.fill = vexil_app::shot_package::BackgroundFill::Image;
  if (choice.colours) {
    bg.color = choice.colours->first;
    bg.color2 = choice.colours->second;
  }
  bg.wallpaper = text;
  state.chosen_bg_preset.reset();
  state.preview_dirty = true;
  return {true, true};
}

Effect remove_bg_image(AnnotateState& state) {
  if (!state.background) return {};
  state.background->wallpaper.reset();
  state.chosen_bg_preset.reset();
  state.preview_dirty = true;
  return {true, true};
}

std::pair<uint32_t, uint32_t> thumbnail_size(uint32_t width, uint32_t height) {
  const double w = std::max(width, 1u), h = std::max(height, 1u);
  const double f = std::min({192.0 / w, 96.0 / h, 1.0});
  const auto side = [](double v) { return static_cast<uint32_t>(std::max(1.0, std::round(v))); };
  return {side(w * f), side(h * f)};
}

}  // namespace vexil_ui::windows::screenshots::editor::background
