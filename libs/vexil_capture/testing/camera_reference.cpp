#include "vexil_capture/testing/camera_reference.h"

#include <algorithm>

namespace vexil_capture::testing {

namespace {

uint8_t clamp(int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }

void push_yuv(std::vector<uint8_t>& rgb, int y, int u, int v) {
  const int c = y - 16, d = u - 128, e = v - 128;
  rgb.push_back(clamp((298 * c + 409 * e + 128) >> 8));
  rgb.push_back(clamp((298 * c - 100 * d - 208 * e + 128) >> 8));
  rgb.push_back(clamp((298 * c + 516 * d + 128) >> 8));
}

}  // namespace

std::optional<std::vector<uint8_t>> reference_rgb(v4l2::FrameFormat format, uint32_t width,
                                                  uint32_t height, std::span<const uint8_t> data) {
  using v4l2::FrameFormat;
  std::vector<uint8_t> rgb;
  rgb.reserve(std::max(size_t(width) * height, data.size()) * 3);
  switch (format) {
    case FrameFormat::Yuyv:
      if (data.size() % 4 != 0) return std::nullopt;
      for (size_t i = 0; i < data.size(); i += 4) {
        push_yuv(rgb, data[i], data[i + 1], data[i + 3]);
        push_yuv(rgb, data[i + 2], data[i + 1], data[i + 3]);
      }
      break;
    case FrameFormat::Nv12: {
      if (width % 2 || height % 2 || data.size() != size_t(width) * height * 3 / 2) {
        return std::nullopt;
      }
      const uint8_t* uv = data.data() + size_t(width) * height;
      for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          const size_t c = size_t(y / 2) * width + (x / 2) * 2;
          push_yuv(rgb, data[size_t(y) * width + x], uv[c], uv[c + 1]);
        }
      }
      break;
    }
    case FrameFormat::Grey:
      for (uint8_t g : data) rgb.insert(rgb.end(), {g, g, g});
      break;
    case FrameFormat::Rgb24:
      rgb.assign(data.begin(), data.end());
      break;
    case FrameFormat::Bgr24:
      for (size_t i = 0; i + 2 < data.size(); i += 3) {
        rgb.insert(rgb.end(), {data[i + 2], data[i + 1], data[i]});
      }
      break;
    case FrameFormat::Mjpeg:
      return std::nullopt;
  }
  if (rgb.size() < size_t(width) * height * 3) return std::nullopt;
  return rgb;
}

std::vector<uint8_t> reference_bgra(const std::vector<uint8_t>& rgb, uint32_t width,
                                    uint32_t height) {
  std::vector<uint8_t> bgra(size_t(width) * height * 4, 255);
  const size_t n = std::min(rgb.size() / 3, size_t(width) * height);
  for (size_t i = 0; i < n; ++i) {
    bgra[4 * i] = rgb[3 * i + 2];
    bgra[4 * i + 1] = rgb[3 * i + 1];
    bgra[4 * i + 2] = rgb[3 * i];
  }
  return bgra;
}

}  // namespace vexil_capture::testing
