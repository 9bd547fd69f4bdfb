#include "vexil_app/shot_watermark/shot_watermark.h"

#include <cmath>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_core/json/enum_table.h"
#include "vexil_core/utf8.h"

namespace vexil_app::shot_watermark {

VEXIL_JSON_ENUM_TABLE(WatermarkAnchor, "tile", "top_left", "top_right", "bottom_left",
                      "bottom_right")

namespace {
void finite_in(float& v, float fallback, float lo, float hi) {
  if (std::isnan(v)) {
    v = fallback;
  } else if (std::isinf(v)) {
    v = v > 0 ? hi : lo;
  }
}
}  // namespace

void keep_finite(ShotWatermark& w) {
  const ShotWatermark defaults;
  finite_in(w.opacity, defaults.opacity, 0.05f, 1.0f);
  finite_in(w.size, defaults.size, 0.0f, 1.0f);
  finite_in(w.spacing, defaults.spacing, 0.0f, 1.0f);
  finite_in(w.angle, defaults.angle, -60.0f, 60.0f);
}

void embed_lsb_watermark(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                         std::string_view text) {
  std::string_view trimmed = vexil_core::utf8::trim(text);
  if (width == 0 || height == 0 || trimmed.empty()) return;
  // Cut to what the 16-bit length can say, never inside a character.
  const size_t len = vexil_core::utf8::floor_char_boundary(trimmed, 65535);
  trimmed = trimmed.substr(0, len);

  std::vector<uint8_t> payload;
  payload.reserve(7 + len);
  payload.insert(payload.end(), LSB_MAGIC.begin(), LSB_MAGIC.end());
  payload.push_back(LSB_VERSION);
  payload.push_back(static_cast<uint8_t>(len >> 8));
  payload.push_back(static_cast<uint8_t>(len & 0xFF));
  payload.insert(payload.end(), trimmed.begin(), trimmed.end());

  const uint64_t pixel_count = uint64_t{width} * height;
  if (!bgra::holds(pixels.size(), width, height) || pixel_count < uint64_t{payload.size()} * 8) {
    return;
  }
  size_t k = 0;
  for (uint8_t byte : payload) {
    for (int bit = 7; bit >= 0; --bit, ++k) {
      uint8_t& b = pixels[k * 4];
      b = static_cast<uint8_t>((b & 0xFE) | ((byte >> bit) & 1));
    }
  }
}

}  // namespace vexil_app::shot_watermark
