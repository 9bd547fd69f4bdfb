#include "vexil_ui/windows/screenshots/card/layout.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/screenshot/screenshot.h"

namespace vexil_ui::windows::screenshots::card {

CardSize card_size(uint32_t width, uint32_t height, bool noted) {
  const double w = std::max(width, 1u), h = std::max(height, 1u);
  const double s = std::min({200 / w, 140 / h, 1.0});
  const double tw = std::max(s * w, 24.0), th = std::max(s * h, 24.0);
  const bool large = tw + 0.5 >= 176 && th + 0.5 >= 96;
  CardSize size = large ? CardSize{tw, th, th + 16, true} : CardSize{200, 140, 156, false};
  if (noted) {
    size.note_height = kNoteGap + kNoteHeight;
    size.window_height += size.note_height;
  }
  return size;
}

std::optional<std::string_view> shortfall_note_id(vexil_app::screenshot::ShotShortfall shortfall) {
  using Shortfall = vexil_app::screenshot::ShotShortfall;
  switch (shortfall) {
    case Shortfall::None:
      break;
    case Shortfall::LengthCap:
      return "shot-card-partial-cap";
    case Shortfall::LostPage:
      return "shot-card-partial-lost";
    case Shortfall::Stopped:
      return "shot-card-partial-stopped";
    case Shortfall::SideLeftOut:
      return "shot-card-partial-side";
  }
  return std::nullopt;
}

double stack_step(const CardSize& size) { return size.window_height + kGap; }

std::vector<std::optional<double>> stack_offsets(const std::vector<CardSize>& newest_first,
                                                 const std::vector<bool>& closing) {
  std::vector<std::optional<double>> out;
  double sum = 0;
  for (size_t i = 0; i < newest_first.size(); ++i) {
    if (i < closing.size() && closing[i]) {
      out.emplace_back(std::nullopt);
      continue;
    }
    out.emplace_back(sum);
    sum += stack_step(newest_first[i]);
  }
  return out;
}

uint32_t thumb_rows(uint32_t width, uint32_t height) {
  const double w = std::max(width, 1u), h = std::max(height, 1u);
  constexpr double kShape = 10.0 / 7.0;
  if (w / h + 0.02 >= kShape) return height;
  const double rows = std::round(w / kShape);
  return static_cast<uint32_t>(std::clamp(rows, 1.0, h));
}

std::optional<vexil_app::bgra::Image> thumbnail_pixels(const vexil_app::bgra::Image& source) {
  if (!vexil_app::bgra::holds(source.pixels.size(), source.width, source.height) ||
      source.width == 0 || source.height == 0)
    return std::nullopt;
  const uint32_t rows = thumb_rows(source.width, source.height);
  vexil_app::bgra::Image cut{
      std::vector<uint8_t>(
          source.pixels.begin(),
          source.pixels.begin() + static_cast<std::ptrdiff_t>(size_t{source.width} * rows * 4)),
      source.width, rows};
  const uint32_t longer = std::max(cut.width, cut.height);
  if (longer <= kThumbMaxSide) return cut;
  auto small = vexil_app::screenshot::downscale_to_1x(cut.pixels, cut.width, cut.height,
                                                      double(longer) / kThumbMaxSide);
  return vexil_app::bgra::Image{std::move(small.pixels), small.width, small.height};
}

uint8_t frost_byte(uint8_t v) {
  return static_cast<uint8_t>(std::min(std::round(v * 0.32 + 161.84), 255.0));
}

namespace {

// One pass of a Gaussian along rows (step 4) or columns (step 4 x width), edges clamped.
void blur_pass(const std::vector<float>& in, std::vector<float>& out, uint32_t w, uint32_t h,
               const std::vector<float>& kernel, bool along_rows) {
  const int radius = static_cast<int>(kernel.size() / 2);
  const int n = along_rows ? static_cast<int>(w) : static_cast<int>(h);
  const int lines = along_rows ? static_cast<int>(h) : static_cast<int>(w);
  for (int line = 0; line < lines; ++line) {
    for (int i = 0; i < n; ++i) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = -radius; k <= radius; ++k) {
        const int j = std::clamp(i + k, 0, n - 1);
        const size_t at = along_rows ? (size_t(line) * w + j) * 4 : (size_t(j) * w + line) * 4;
        const float wk = kernel[k + radius];
        for (int c = 0; c < 4; ++c) acc[c] += in[at + c] * wk;
      }
      const size_t to = along_rows ? (size_t(line) * w + i) * 4 : (size_t(i) * w + line) * 4;
      for (int c = 0; c < 4; ++c) out[to + c] = acc[c];
    }
  }
}

}  // namespace

vexil_app::bgra::Image frosted_backdrop(const vexil_app::bgra::Image& image) {
  if (!vexil_app::bgra::holds(image.pixels.size(), image.width, image.height) || image.width == 0 ||
      image.height == 0)
    return {};
  vexil_app::bgra::Image small;
  if (image.width > kBackdropWidth) {
    auto scaled = vexil_app::screenshot::scale_bgra(image.pixels, image.width, image.height,
                                                    float(kBackdropWidth) / image.width);
    small = {std::move(scaled.pixels), scaled.width, scaled.height};
  } else {
    small = {std::vector<uint8_t>(
                 image.pixels.begin(),
                 image.pixels.begin() +
                     static_cast<std::ptrdiff_t>(size_t{image.width} * image.height * 4)),
             image.width, image.height};
  }
  const int radius = static_cast<int>(std::ceil(3 * kBackdropSigma));
  std::vector<float> kernel(2 * radius + 1);
  float total = 0;
  for (int k = -radius; k <= radius; ++k)
    total += kernel[k + radius] = std::exp(-(k * k) / (2 * kBackdropSigma * kBackdropSigma));
  for (float& v : kernel) v /= total;
  std::vector<float> a(small.pixels.begin(), small.pixels.end()), b(a.size());
  blur_pass(a, b, small.width, small.height, kernel, true);
  blur_pass(b, a, small.width, small.height, kernel, false);
  for (size_t i = 0; i < small.pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c)
      small.pixels[i + c] = frost_byte(vexil_app::bgra::round_to_byte(a[i + c]));
    small.pixels[i + 3] = vexil_app::bgra::round_to_byte(a[i + 3]);
  }
  return small;
}

}  // namespace vexil_ui::windows::screenshots::card
