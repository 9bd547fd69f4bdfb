#include "vexil_app/row_bands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace vexil_app::row_bands {

uint32_t bands_for(std::size_t pixels, std::size_t min_pixels, uint32_t max_bands) {
  if (pixels < min_pixels) return 1;
  return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(max_bands, 1u));
}

void run(uint32_t rows, uint32_t bands,
         const std::function<void(uint32_t, uint32_t, uint32_t)>& body) {
  bands = std::clamp(bands, 1u, std::max(rows, 1u));
  const auto first = [&](uint32_t b) { return uint32_t(uint64_t{rows} * b / bands); };
  std::vector<std::thread> helpers;
  for (uint32_t b = 1; b < bands; ++b) {
    try {
      helpers.emplace_back(body, b, first(b), first(b + 1));
    } catch (const std::system_error&) {
      body(b, first(b), first(b + 1));
    }
  }
  body(0, 0, first(1));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace vexil_app::row_bands
