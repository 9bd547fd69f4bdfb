#include "vexil_ui/render_image.h"

#include <atomic>
#include <climits>
#include <string>
#include <utility>

#include "vexil_core/diag.h"

namespace vexil_ui {
namespace {

std::atomic<std::uint64_t> next_image_id{1};

// The buffer's byte length when the buffer really holds that many and QImage can address it.
std::optional<std::uint64_t> checked_length(const vexil_app::bgra::Image& buffer) {
  const std::optional<std::uint64_t> length =
      vexil_app::bgra::byte_len(buffer.width, buffer.height);
  if (!length || buffer.width > INT_MAX || buffer.height > INT_MAX ||
      *length > static_cast<std::uint64_t>(buffer.pixels.size())) {
    vexil_core::diag::SINK.warn("render image: buffer of " + std::to_string(buffer.pixels.size()) +
                                " bytes does not hold " + std::to_string(buffer.width) + "x" +
                                std::to_string(buffer.height) + " pixels");
    return std::nullopt;
  }
  return length;
}

std::shared_ptr<const RenderImage> wrap(std::vector<std::uint8_t> pixels, std::uint32_t width,
                                        std::uint32_t height) {
  auto image = std::make_shared<RenderImage>();
  image->id = next_image_id.fetch_add(1, std::memory_order_relaxed);
  if (width == 0 || height == 0) return image;
  auto* owned = new std::vector<std::uint8_t>(std::move(pixels));
  image->image = QImage(
      owned->data(), static_cast<int>(width), static_cast<int>(height),
      static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32,
      [](void* bytes) { delete static_cast<std::vector<std::uint8_t>*>(bytes); }, owned);
  return image;
}

}  // namespace

std::shared_ptr<const RenderImage> render_bgra(vexil_app::bgra::Image buffer) {
  if (!checked_length(buffer)) return wrap({}, 0, 0);
  return wrap(std::move(buffer.pixels), buffer.width, buffer.height);
}

std::shared_ptr<const RenderImage> render_shared_bgra(
    std::shared_ptr<const std::vector<std::uint8_t>> pixels, std::uint32_t width,
    std::uint32_t height) {
  if (!pixels) return wrap({}, 0, 0);
  const std::optional<std::uint64_t> length = vexil_app::bgra::byte_len(width, height);
  if (!length || width > INT_MAX || height > INT_MAX || *length > pixels->size()) {
    vexil_core::diag::SINK.warn("render image: shared buffer of " + std::to_string(pixels->size()) +
                                " bytes does not hold " + std::to_string(width) + "x" +
                                std::to_string(height) + " pixels");
    return wrap({}, 0, 0);
  }
  auto image = std::make_shared<RenderImage>();
  image->id = next_image_id.fetch_add(1, std::memory_order_relaxed);
  if (width == 0 || height == 0) return image;
  using Shared = std::shared_ptr<const std::vector<std::uint8_t>>;
  const std::uint8_t* bytes = pixels->data();
  auto* owner = new Shared(std::move(pixels));
  image->image = QImage(
      bytes, static_cast<int>(width), static_cast<int>(height), static_cast<qsizetype>(width) * 4,
      QImage::Format_ARGB32, [](void* held) { delete static_cast<Shared*>(held); }, owner);
  return image;
}

std::shared_ptr<const RenderImage> render_rgba(vexil_app::bgra::Image buffer) {
  const std::optional<std::uint64_t> length = checked_length(buffer);
  if (!length) return wrap({}, 0, 0);
  std::uint8_t* pixel = buffer.pixels.data();
  for (std::uint64_t at = 0; at < *length; at += 4) std::swap(pixel[at], pixel[at + 2]);
  return wrap(std::move(buffer.pixels), buffer.width, buffer.height);
}

}  // namespace vexil_ui
