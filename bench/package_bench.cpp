// Saving and loading a .glim package of 1,000 layers over a 5120 x 2880 screen-like base image,
// beside a plain libzip + libpng baseline in the same run: the baseline saves the same
// project.json and the base image with both libraries' defaults, and loads the same package file
// with libzip and libpng's simplified API.
//
// Targets: save at most 1.5 s and not slower than the baseline; load at most 600 ms and within
// 1.25 times the baseline.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen_like.h"
#include "vexil_app/shot_package/shot_package.h"

namespace {

using namespace vexil_app;
namespace stdfs = std::filesystem;

constexpr uint32_t kW = 5120, kH = 2880;

const stdfs::path& bench_dir() {
  static const stdfs::path dir = [] {
    auto d = stdfs::temp_directory_path() / "vexil-package-bench";
    stdfs::create_directories(d);
    return d;
  }();
  return dir;
}

const shot_package::ShotPackageInput& input() {
  static const shot_package::ShotPackageInput in = [] {
    shot_package::ShotPackageInput i;
    i.background = std::make_shared<const std::vector<uint8_t>>(screen_like(kW, kH, 3));
    i.width = kW;
    i.height = kH;
    i.device_pixel_ratio = 2;
    for (int n = 0; n < 1000; ++n) {
      const auto mode = static_cast<overlay::OverlayMode>(n % 13);
      shot_annotate::ShotLayer layer{std::nullopt, overlay::OverlayLayer::for_mode(mode), mode};
      layer.layer.center = {static_cast<float>(n % 97) / 97.0f, static_cast<float>(n % 89) / 89.0f};
      i.layers.push_back(layer);
    }
    return i;
  }();
  return in;
}

const stdfs::path& saved_package() {
  static const stdfs::path path = [] {
    return shot_package::save_shot_package_at(bench_dir() / "saved.glim", input(), true, 1).value();
  }();
  return path;
}

void BM_SavePackage(benchmark::State& state) {
  for (auto _ : state) {
    auto saved = shot_package::save_shot_package_at(bench_dir() / "ours.glim", input(), true, 1);
    if (!saved.ok()) state.SkipWithError(saved.error().text.c_str());
  }
}
BENCHMARK(BM_SavePackage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// libpng's simplified writer and libzip with their defaults, the same project.json.
void BM_SaveBaselineLibzipLibpng(benchmark::State& state) {
  // The same document the package holds.
  const auto project = [] {
    auto zip = zip_open(saved_package().c_str(), ZIP_RDONLY, nullptr);
    zip_stat_t st;
    zip_stat(zip, "project.json", 0, &st);
    std::string text(st.size, '\0');
    zip_file_t* f = zip_fopen(zip, "project.json", 0);
    zip_fread(f, text.data(), text.size());
    zip_fclose(f);
    zip_discard(zip);
    return text;
  }();
  const auto target = bench_dir() / "baseline.glim";
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW;
    image.height = kH;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_get_memory_size(image, size, 0, input().background->data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, input().background->data(), 0, nullptr);
    png.resize(size);
    int error = 0;
    zip_t* zip = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_file_add(zip, "project.json", zip_source_buffer(zip, project.data(), project.size(), 0),
                 ZIP_FL_ENC_UTF_8);
    zip_file_add(zip, "background.png", zip_source_buffer(zip, png.data(), png.size(), 0),
                 ZIP_FL_ENC_UTF_8);
    if (zip_close(zip) != 0) state.SkipWithError("libzip");
  }
}
BENCHMARK(BM_SaveBaselineLibzipLibpng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_LoadPackage(benchmark::State& state) {
  const auto& path = saved_package();
  for (auto _ : state) {
    auto loaded = shot_package::load_shot_package(path);
    if (!loaded.ok()) state.SkipWithError(loaded.error().text.c_str());
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The same file: both entries read with libzip, the base image decoded by libpng's simplified API.
void BM_LoadBaselineLibzipLibpng(benchmark::State& state) {
  const auto& path = saved_package();
  for (auto _ : state) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    std::vector<uint8_t> entries[2];
    const char* names[2] = {"project.json", "background.png"};
    for (int i = 0; i < 2; ++i) {
      zip_stat_t st;
      zip_stat(zip, names[i], 0, &st);
      entries[i].resize(st.size);
      zip_file_t* f = zip_fopen(zip, names[i], 0);
      zip_fread(f, entries[i].data(), st.size);
      zip_fclose(f);
    }
    zip_discard(zip);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, entries[1].data(), entries[1].size());
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels);
  }
}
BENCHMARK(BM_LoadBaselineLibzipLibpng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
