// Rasterising a 200-character, two-line label at 24 px, the size of a typical text layer or
// watermark. Compared with the same label when no glyph is cached yet (every glyph rendered from
// its outline), and with a plain FreeType loop that renders each character straight from the
// font file (FT_Load_Char with rendering, no shaping, no cache) as the reference.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vexil_capture/testing/test_fonts.h"
#include "vexil_capture/text/text_raster.h"

namespace {

using vexil_capture::text::rasterize_text_font;

std::string label() {
  const std::string line1 =
      "Release notes: the capture bar now remembers its last source and the overlay shows sizes.";
  const std::string line2 =
      "Press Shift to keep the selection square; hold Space to move it around before you let go.";
  std::string s = line1.substr(0, 99) + "\n" + line2.substr(0, 100);
  s.resize(200, '.');
  return s;
}

void BM_RasterizeLabel(benchmark::State& state) {
  vexil_capture::testing::pin_test_fonts();
  const std::string text = label();
  for (auto _ : state) {
    auto bmp = rasterize_text_font(text, 0xFFFFFFFF, false, std::nullopt, 24.0f);
    benchmark::DoNotOptimize(bmp);
  }
  state.SetLabel(std::to_string(text.size()) + " chars");
}
BENCHMARK(BM_RasterizeLabel)->Unit(benchmark::kMicrosecond);

void BM_RasterizeLabelNoGlyphCached(benchmark::State& state) {
  vexil_capture::testing::pin_test_fonts();
  const std::string text = label();
  float size = 24.0f;
  for (auto _ : state) {
    size = std::nextafter(size, 25.0f);  // a size never drawn before: every glyph is new
    auto bmp = rasterize_text_font(text, 0xFFFFFFFF, false, std::nullopt, size);
    benchmark::DoNotOptimize(bmp);
  }
}
BENCHMARK(BM_RasterizeLabelNoGlyphCached)->Unit(benchmark::kMicrosecond);

void BM_ReferenceFreeTypeRenderEachChar(benchmark::State& state) {
  const std::string text = label();
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) ||
      FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face)) {
    state.SkipWithError("DejaVu Sans not found");
    return;
  }
  FT_Set_Char_Size(face, 0, 24 * 64, 72, 72);
  const int width = 1500, height = 80;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0);
    int pen = 12, baseline = 30;
    for (char ch : text) {
      if (ch == '\n') {
        pen = 12;
        baseline += 28;
        continue;
      }
      if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER | FT_LOAD_NO_HINTING))
        continue;
      const FT_Bitmap& b = face->glyph->bitmap;
      for (unsigned r = 0; r < b.rows; ++r) {
        const int y = baseline - face->glyph->bitmap_top + static_cast<int>(r);
        for (unsigned c = 0; c < b.width; ++c) {
          const int x = pen + face->glyph->bitmap_left + static_cast<int>(c);
          if (x < 0 || x >= width || y < 0 || y >= height) continue;
          std::uint8_t* p = &out[(static_cast<std::size_t>(y) * width + x) * 4];
          const std::uint8_t a = b.buffer[r * b.pitch + c];
          p[0] = p[1] = p[2] = p[3] = std::max(p[3], a);
        }
      }
      pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
    benchmark::DoNotOptimize(out.data());
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_ReferenceFreeTypeRenderEachChar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
