#include "vexil_capture/testing/text_leak.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vexil_capture::testing {

std::string letters_and_digits(std::string_view text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

size_t longest_run_read(std::string_view read, std::string_view secret) {
  const std::string r = letters_and_digits(read), s = letters_and_digits(secret);
  size_t best = 0;
  for (size_t i = 0; i < r.size(); ++i)
    for (size_t n = best + 1; i + n <= r.size(); ++n) {
      if (s.find(r.substr(i, n)) == std::string::npos) break;
      best = n;
    }
  return best;
}

namespace {

int luminance(std::span<const uint8_t> bgra, uint32_t width, int x, int y) {
  const uint8_t* p = bgra.data() + (size_t(y) * width + size_t(x)) * 4;
  return (11 * p[0] + 59 * p[1] + 30 * p[2]) / 100;
}

}  // namespace

std::optional<PixelSpan> ink_box(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
                                 int ground, int tolerance) {
  std::optional<PixelSpan> box;
  if (bgra.size() < size_t(width) * height * 4) return box;
  for (int y = 0; y < int(height); ++y)
    for (int x = 0; x < int(width); ++x) {
      if (std::abs(luminance(bgra, width, x, y) - ground) <= tolerance) continue;
      if (!box) box = PixelSpan{x, y, x, y};
      box->x0 = std::min(box->x0, x);
      box->y0 = std::min(box->y0, y);
      box->x1 = std::max(box->x1, x);
      box->y1 = std::max(box->y1, y);
    }
  return box;
}

int widest_ground_run(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
                      const PixelSpan& box, int ground, int tolerance) {
  if (bgra.size() < size_t(width) * height * 4) return 0;
  const int x0 = std::max(box.x0, 0), x1 = std::min(box.x1, int(width) - 1);
  const int y0 = std::max(box.y0, 0), y1 = std::min(box.y1, int(height) - 1);
  int widest = 0, run = 0;
  for (int x = x0; x <= x1; ++x) {
    bool plain = true;
    for (int y = y0; y <= y1 && plain; ++y)
      plain = std::abs(luminance(bgra, width, x, y) - ground) <= tolerance;
    run = plain ? run + 1 : 0;
    widest = std::max(widest, run);
  }
  return widest;
}

}  // namespace vexil_capture::testing
