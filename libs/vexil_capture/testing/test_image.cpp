#include "vexil_capture/testing/test_image.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vexil_core/utf8.h"

namespace vexil_capture::testing {
namespace {

constexpr const char* FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Chinese characters, which DejaVu lacks (fonts-wqy-zenhei).
constexpr const char* CJK_FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

struct Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Face cjk = nullptr;
  Font() {
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, FONT_PATH, 0, &face) != 0) {
      std::fprintf(stderr, "cannot load %s (package fonts-dejavu-core)\n", FONT_PATH);
      std::abort();
    }
    if (FT_New_Face(library, CJK_FONT_PATH, 0, &cjk) != 0) cjk = nullptr;
  }
  ~Font() {
    if (cjk) FT_Done_Face(cjk);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  // The face that has `cp`: DejaVu, else the Chinese face, else DejaVu's missing-glyph box.
  FT_Face face_for(char32_t cp) const {
    if (FT_Get_Char_Index(face, cp) == 0 && cjk && FT_Get_Char_Index(cjk, cp) != 0) return cjk;
    return face;
  }
};

Font& font() {
  thread_local Font f;
  return f;
}

void blend(Canvas& c, int x, int y, std::array<uint8_t, 4> bgra, unsigned coverage) {
  if (x < 0 || y < 0 || x >= int(c.width) || y >= int(c.height) || coverage == 0) return;
  uint8_t* p = &c.bgra[(std::size_t(y) * c.width + x) * 4];
  const unsigned a = coverage * bgra[3] / 255;
  for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t((bgra[ch] * a + p[ch] * (255 - a)) / 255);
  p[3] = uint8_t(std::max<unsigned>(p[3], a));
}

}  // namespace

Canvas Canvas::filled(uint32_t width, uint32_t height, std::array<uint8_t, 4> bgra) {
  Canvas c;
  c.width = width;
  c.height = height;
  c.bgra.resize(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < c.bgra.size(); i += 4)
    std::copy(bgra.begin(), bgra.end(), &c.bgra[i]);
  return c;
}

void Canvas::fill_rect(int x, int y, int w, int h, std::array<uint8_t, 4> colour) {
  for (int yy = std::max(y, 0); yy < std::min<int>(y + h, int(height)); ++yy) {
    for (int xx = std::max(x, 0); xx < std::min<int>(x + w, int(width)); ++xx) {
      std::copy(colour.begin(), colour.end(), &bgra[(std::size_t(yy) * width + xx) * 4]);
    }
  }
}

int draw_text(Canvas& canvas, std::string_view text, int x, int baseline, int px,
              std::array<uint8_t, 4> bgra) {
  int pen = x;
  for (const vexil_core::utf8::Scalar& ch : vexil_core::utf8::decode(text)) {
    const char32_t cp = ch.cp;
    FT_Face face = font().face_for(cp);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    for (unsigned row = 0; row < g->bitmap.rows; ++row) {
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        blend(canvas, pen + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row), bgra,
              g->bitmap.buffer[row * g->bitmap.pitch + col]);
      }
    }
    pen += int(g->advance.x >> 6);
  }
  return pen;
}

void draw_qr(Canvas& canvas, std::string_view text, int x, int y, int size) {
  const ZXing::BitMatrix m = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                 .setMargin(4)
                                 .encode(std::string(text), size, size);
  canvas.fill_rect(x, y, size, size, {255, 255, 255, 255});
  for (int yy = 0; yy < m.height(); ++yy) {
    for (int xx = 0; xx < m.width(); ++xx) {
      if (m.get(xx, yy)) canvas.fill_rect(x + xx, y + yy, 1, 1, {0, 0, 0, 255});
    }
  }
}

}  // namespace vexil_capture::testing
