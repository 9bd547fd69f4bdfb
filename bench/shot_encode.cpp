// Encoding a 2880 × 1800 screen-like shot as PNG, lossless WebP and JPEG with save_image's
// encoders, beside the same libraries at their default settings in the same run.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <cstdint>
#include <vector>

#include "vexil_app/screenshot/screenshot.h"

namespace {

using vexil_app::screenshot::encode_image;
using vexil_app::settings::ShotExportFormat;

constexpr uint32_t W = 2880, H = 1800;

struct Lcg {
  uint32_t s = 12345;
  uint32_t next() { return s = s * 1664525u + 1013904223u; }
};

void fill(std::vector<uint8_t>& p, int x0, int y0, int x1, int y1, uint32_t bgr) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      uint8_t* q = &p[(std::size_t(y) * W + x) * 4];
      q[0] = bgr & 0xFF, q[1] = (bgr >> 8) & 0xFF, q[2] = (bgr >> 16) & 0xFF, q[3] = 255;
    }
  }
}

// A desktop: gradient wallpaper, windows with title bars, sidebars, lines of anti-aliased "text"
// and a photo-like noisy area.
std::vector<uint8_t> screen_like() {
  std::vector<uint8_t> p(std::size_t(W) * H * 4);
  for (uint32_t y = 0; y < H; ++y) {
    for (uint32_t x = 0; x < W; ++x) {
      uint8_t* q = &p[(std::size_t(y) * W + x) * 4];
      q[0] = uint8_t(120 + y / 20), q[1] = uint8_t(60 + x / 30), q[2] = uint8_t(40 + (x + y) / 40);
      q[3] = 255;
    }
  }
  Lcg rng;
  fill(p, 0, 0, W, 48, 0xECECEC);  // top bar
  const int windows[][4] = {
      {100, 120, 1700, 1300}, {1500, 400, 2780, 1700}, {300, 900, 1200, 1750}};
  for (const auto& win : windows) {
    fill(p, win[0], win[1], win[2], win[3], 0xFFFFFF);
    fill(p, win[0], win[1], win[2], win[1] + 56, 0xDDDDDD);
    fill(p, win[0], win[1] + 56, win[0] + 360, win[3], 0xF3F3F5);
    // Text lines: short runs of glyph-like strokes with anti-aliased edges.
    for (int ty = win[1] + 80; ty + 24 < win[3]; ty += 36) {
      int tx = win[0] + 390;
      const int end = win[2] - 40 - int(rng.next() % 400);
      while (tx < end) {
        const int word = 3 + int(rng.next() % 9);
        for (int c = 0; c < word && tx + 14 < end; ++c, tx += 14) {
          for (int k = 0; k < 6; ++k) {
            const int gx = tx + int(rng.next() % 12), gy = ty + int(rng.next() % 22);
            const uint8_t shade = uint8_t(rng.next() % 200);
            for (int d = 0; d < 3; ++d) {
              uint8_t* q = &p[(std::size_t(gy) * W + gx + d) * 4];
              q[0] = q[1] = q[2] = d == 1 ? 20 : shade;
            }
          }
        }
        tx += 14;
      }
    }
  }
  for (uint32_t y = 1320; y < 1700; ++y) {  // photo-like area
    for (uint32_t x = 1560; x < 2200; ++x) {
      uint8_t* q = &p[(std::size_t(y) * W + x) * 4];
      const uint32_t r = rng.next();
      q[0] = uint8_t((x / 3 + (r & 15)) & 0xFF), q[1] = uint8_t((y / 2 + ((r >> 4) & 15)) & 0xFF);
      q[2] = uint8_t(((x + y) / 5 + ((r >> 8) & 15)) & 0xFF);
    }
  }
  return p;
}

const std::vector<uint8_t>& shot() {
  static const std::vector<uint8_t> pixels = screen_like();
  return pixels;
}

void report(benchmark::State& state, std::size_t bytes) {
  state.counters["MB_out"] = double(bytes) / 1e6;
  state.counters["Mpix/s"] =
      benchmark::Counter(double(W) * H * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void run_ours(benchmark::State& state, ShotExportFormat format) {
  const auto& px = shot();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = encode_image(px, W, H, format, 90);
    if (!out.ok()) state.SkipWithError(out.error().message().c_str());
    bytes = out.ok() ? out->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  report(state, bytes);
}

void BM_png_ours(benchmark::State& s) { run_ours(s, ShotExportFormat::Png); }
void BM_webp_lossless_ours(benchmark::State& s) { run_ours(s, ShotExportFormat::Webp); }
void BM_jpeg_q90_444_ours(benchmark::State& s) { run_ours(s, ShotExportFormat::Jpeg); }

// libpng's simplified writer: zlib level 6 and adaptive filtering.
void BM_png_libpng_default(benchmark::State& state) {
  const auto& px = shot();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = W;
    image.height = H;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr);
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr)) {
      state.SkipWithError("libpng failed");
    }
    out.resize(size);
  }
  report(state, out.size());
}

// libwebp's one-call lossless encoder (its default lossless settings).
void BM_webp_lossless_libwebp_default(benchmark::State& state) {
  const auto& px = shot();
  std::size_t bytes = 0;
  for (auto _ : state) {
    uint8_t* out = nullptr;
    bytes = WebPEncodeLosslessBGRA(px.data(), W, H, W * 4, &out);
    WebPFree(out);
  }
  report(state, bytes);
}

// TurboJPEG at the common defaults: quality 75, 4:2:0.
void BM_jpeg_q75_420_turbojpeg_default(benchmark::State& state) {
  const auto& px = shot();
  tjhandle tj = tjInitCompress();
  unsigned long bytes = 0;
  for (auto _ : state) {
    unsigned char* out = nullptr;
    if (tjCompress2(tj, px.data(), W, 0, H, TJPF_BGRA, &out, &bytes, TJSAMP_420, 75, 0) != 0) {
      state.SkipWithError("turbojpeg failed");
    }
    tjFree(out);
  }
  tjDestroy(tj);
  report(state, bytes);
}

BENCHMARK(BM_png_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_png_libpng_default)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_webp_lossless_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_webp_lossless_libwebp_default)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_jpeg_q90_444_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_jpeg_q75_420_turbojpeg_default)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
