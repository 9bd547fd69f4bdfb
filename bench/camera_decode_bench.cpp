// Camera frames of 1920 × 1080 to BGRA: YUYV and MJPEG through the camera decoder, beside the
// plain two-step conversion (to RGB, 3 bytes a pixel, then to BGRA; MJPEG decoded
// to RGB by the same JPEG library) in the same run. Targets: YUYV ≤ 5 ms and at least twice as
// fast as the literal loop; MJPEG ≤ 10 ms.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <random>

#include "vexil_capture/testing/camera_reference.h"
#include "vexil_capture/v4l2/decode.h"

namespace {

using vexil_capture::v4l2::FrameDecoder;
using vexil_capture::v4l2::FrameFormat;

constexpr uint32_t kWidth = 1920, kHeight = 1080;

// A camera-like picture: smooth gradients with some noise.
std::vector<uint8_t> yuyv_frame() {
  std::mt19937 rng(1);
  std::vector<uint8_t> f(size_t(kWidth) * kHeight * 2);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; x += 2) {
      uint8_t* p = &f[(size_t(y) * kWidth + x) * 2];
      p[0] = uint8_t(16 + (x + y) % 220 + rng() % 4);
      p[1] = uint8_t(x * 255 / kWidth);
      p[2] = uint8_t(16 + (x + y + 1) % 220);
      p[3] = uint8_t(y * 255 / kHeight);
    }
  }
  return f;
}

std::vector<uint8_t> jpeg_frame() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
      p[0] = uint8_t(x * 255 / kWidth);
      p[1] = uint8_t(y * 255 / kHeight);
      p[2] = uint8_t((x ^ y) & 0xff);
    }
  }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_422, 80, 0);
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return jpeg;
}

void BM_YuyvDecoder(benchmark::State& state) {
  const std::vector<uint8_t> frame = yuyv_frame();
  FrameDecoder decoder;
  for (auto _ : state) {
    auto bgra = decoder.decode(FrameFormat::Yuyv, kWidth, kHeight, frame);
    benchmark::DoNotOptimize(bgra->bgra.data());
  }
}

void BM_YuyvLiteralLoop(benchmark::State& state) {
  const std::vector<uint8_t> frame = yuyv_frame();
  for (auto _ : state) {
    auto rgb = vexil_capture::testing::reference_rgb(FrameFormat::Yuyv, kWidth, kHeight, frame);
    auto bgra = vexil_capture::testing::reference_bgra(*rgb, kWidth, kHeight);
    benchmark::DoNotOptimize(bgra.data());
  }
}

void BM_MjpegDecoder(benchmark::State& state) {
  const std::vector<uint8_t> frame = jpeg_frame();
  FrameDecoder decoder;
  for (auto _ : state) {
    auto bgra = decoder.decode(FrameFormat::Mjpeg, kWidth, kHeight, frame);
    if (!bgra) {
      state.SkipWithError("the frame does not decode");
      break;
    }
    benchmark::DoNotOptimize(bgra->bgra.data());
  }
}

void BM_MjpegLiteralLoop(benchmark::State& state) {
  const std::vector<uint8_t> frame = jpeg_frame();
  tjhandle tj = tjInitDecompress();
  for (auto _ : state) {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    tjDecompress2(tj, frame.data(), frame.size(), rgb.data(), kWidth, 0, kHeight, TJPF_RGB, 0);
    auto bgra = vexil_capture::testing::reference_bgra(rgb, kWidth, kHeight);
    benchmark::DoNotOptimize(bgra.data());
  }
  tjDestroy(tj);
}

BENCHMARK(BM_YuyvDecoder)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_YuyvLiteralLoop)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MjpegDecoder)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MjpegLiteralLoop)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
