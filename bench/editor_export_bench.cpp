// Export of a finished shot from the editor: a 2880 x 1800 shot on a two-colour background
// (padding 0.08, radius 24, shadow) with 20 layers and a watermark, composed (compose_output),
// encoded as PNG and written atomically; beside the plain path of the same run: the layers burnt
// into the bare shot, libpng's default settings and a plain write. The ratio is the mean of the
// first over the mean of the second.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_annotate/burn_in.h"
#include "vexil_core/fs.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"

namespace {

namespace sa = vexil_ui::windows::screenshots::editor;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

constexpr uint32_t kW = 2880, kH = 1800;

sa::Pixels shot_pixels() {
  std::vector<uint8_t> px(size_t{kW} * kH * 4);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      uint8_t* p = px.data() + (size_t{y} * kW + x) * 4;
      p[0] = static_cast<uint8_t>(x / 3);
      p[1] = static_cast<uint8_t>(y / 2);
      p[2] = static_cast<uint8_t>((x ^ y) & 0x3F);
      p[3] = 255;
    }
  return std::make_shared<const std::vector<uint8_t>>(std::move(px));
}

std::vector<ShotLayer> twenty_layers() {
  const OverlayMode modes[] = {OverlayMode::arrow, OverlayMode::outline, OverlayMode::circle,
                               OverlayMode::text};
  std::vector<ShotLayer> layers;
  for (int i = 0; i < 20; ++i) {
    ShotLayer l;
    l.mode = modes[i % 4];
    l.layer = OverlayLayer::for_mode(l.mode);
    l.layer.center = {0.1f + 0.04f * float(i), 0.15f + 0.035f * float(i)};
    if (l.mode == OverlayMode::text) l.layer.content_mut().text = "Step " + std::to_string(i);
    layers.push_back(std::move(l));
  }
  return layers;
}

sa::output::OutputJob job() {
  sa::output::OutputJob j;
  j.pixels = shot_pixels();
  j.width = kW;
  j.height = kH;
  vexil_app::shot_annotate::AnnotateDoc doc;
  doc.replace_layers(twenty_layers());
  j.layers = doc.snapshot();
  vexil_app::shot_package::BackgroundStyle bg;
  bg.fill = vexil_app::shot_package::BackgroundFill::Gradient;
  bg.gradient_id = 0;  // two colours
  bg.padding = 0.08f;
  bg.radius = 24;
  bg.shadow = 0.4f;
  j.background = bg;
  vexil_app::shot_watermark::ShotWatermark wm;
  wm.text = "glimmet.example";
  j.watermark = wm;
  return j;
}

const std::filesystem::path& out_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() /
             ("editor_export_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void BM_EditorExport(benchmark::State& state) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const sa::output::OutputJob j = job();
  for (auto _ : state) {
    auto png = sa::output::render_output_png(j);
    if (!png) {
      state.SkipWithError("composition failed");
      return;
    }
    auto written =
        vexil_core::fs::write_file_atomic(out_dir() / "export.png", std::span<const uint8_t>(*png));
    if (!written) {
      state.SkipWithError("write failed");
      return;
    }
  }
}
BENCHMARK(BM_EditorExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

// libpng with its default settings, row by row, into a plain file.
bool write_png_default(const std::filesystem::path& path, const std::vector<uint8_t>& bgra,
                       uint32_t w, uint32_t h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (uint32_t y = 0; y < h; ++y)
    png_write_row(png, const_cast<png_bytep>(bgra.data() + size_t(y) * w * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

void BM_PlainBurnAndWrite(benchmark::State& state) {
  const sa::output::OutputJob j = job();
  for (auto _ : state) {
    vexil_app::shot_annotate::BlurCache cache;
    auto burnt = vexil_app::shot_annotate::burn_in_scaled(*j.pixels, kW, kH, *j.layers, cache,
                                                          float(kW), float(kH), float(kW));
    if (!burnt || !write_png_default(out_dir() / "plain.png", *burnt, kW, kH)) {
      state.SkipWithError("plain path failed");
      return;
    }
  }
}
BENCHMARK(BM_PlainBurnAndWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

}  // namespace

BENCHMARK_MAIN();
