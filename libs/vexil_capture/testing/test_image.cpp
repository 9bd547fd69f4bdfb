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

struct FontFile {
  const char* path;
  const char* package;
};

FontFile font_file(TestFont which) {
  switch (which) {
    case TestFont::WenQuanYiZenHei:
      return {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "fonts-wqy-zenhei"};
    case TestFont::DejaVuSans:
      break;
  }
  return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"};
}

struct Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit Font(TestFont which) {
    const FontFile file = font_file(which);
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.path, 0, &face) != 0) {
      std::fprintf(stderr, "cannot load %s (package %s)\n", file.path, file.package);
      std::abort();
    }
  }
  ~Font() {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
};

Font& font(TestFont which) {
  if (which == TestFont::WenQuanYiZenHei) {
    thread_local Font zenhei(TestFont::WenQuanYiZenHei);
    return zenhei;
  }
  thread_local Font dejavu(TestFont::DejaVuSans);
  return dejavu;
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
              std::array<uint8_t, 4> bgra, TestFont which) {
  FT_Face face = font(which).face;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
  int pen = x;
  for (const vexil_core::utf8::Scalar& ch : vexil_core::utf8::decode(text)) {
    const char32_t cp = ch.cp;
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

Canvas text_screen(uint32_t seed) {
  static constexpr const char* WORDS[] = {
      "capture", "window",  "display", "history", "settings", "record", "annotate",  "export",
      "the",     "a",       "of",      "and",     "to",       "shot",   "folder",    "pixels",
      "format",  "quality", "toolbar", "area",    "screen",   "text",   "recognise", "2026",
      "file",    "open",    "copy",    "paste",   "scroll",   "pin",    "overlay",   "colour"};
  Canvas c = Canvas::filled(1920, 1080, {255, 255, 255, 255});
  c.fill_rect(0, 0, 1920, 40, {236, 236, 236, 255});
  draw_text(c, "Glimmet Settings - Screenshot history", 20, 27, 16);
  c.fill_rect(0, 40, 260, 1040, {245, 243, 243, 255});
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int y = 80; y < 1060; y += 34) draw_text(c, WORDS[next() % 32], 24, y, 15);
  for (int column : {300, 1120}) {
    for (int y = 76; y < 1060; y += 24) {
      std::string line;
      while (line.size() < 85) {
        line += WORDS[(next() >> 8) % 32];
        line += ' ';
      }
      draw_text(c, line, column, y, 15, {30, 30, 30, 255});
    }
  }
  return c;
}

}  // namespace vexil_capture::testing
