#include "vexil_capture/text/text_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "vexil_core/utf8.h"

namespace vexil_capture::text {
namespace {

constexpr float kMaxSide = 8192.0f;
constexpr float kLeftMargin = 12.0f;
constexpr float kBottomMargin = 4.0f;
constexpr float kExtraWidth = 72.0f;
constexpr float kExtraHeight = 16.0f;
// Any size above this fills the whole 8192-pixel bitmap with a fragment of one glyph already;
// capping it keeps outline coordinates small.
constexpr float kMaxSize = 65535.0f;
// Glyphs are placed at quarter-pixel positions.
constexpr int kSubpixelSteps = 4;
// Glyph coverage images up to this many pixels are kept for reuse.
constexpr int kMaxCachedGlyphPixels = 256 * 256;
constexpr std::size_t kMaxGlyphCacheBytes = 24u << 20;
constexpr std::size_t kMaxLookupCacheEntries = 4096;

// One font file opened for shaping (HarfBuzz) and outlines (FreeType), sharing the mapped data.
struct Font {
  std::string family;  // the family asked for; fallbacks for missing characters use it too
  hb_blob_t* blob = nullptr;
  hb_face_t* hb_face = nullptr;
  hb_font_t* hb_font = nullptr;  // scaled to font units
  FT_Face ft = nullptr;
  bool embolden = false;
  float units_per_em = 1;
  float ascent = 0;   // font units, positive up
  float descent = 0;  // font units, positive down
  float leading = 0;  // font units

  ~Font() {
    if (ft) FT_Done_Face(ft);
    if (hb_font) hb_font_destroy(hb_font);
    if (hb_face) hb_face_destroy(hb_face);
    if (blob) hb_blob_destroy(blob);
  }
  bool has_glyph(std::uint32_t cp) const { return FT_Get_Char_Index(ft, cp) != 0; }
};

struct GlyphKey {
  const Font* font;
  std::uint32_t glyph;
  std::uint32_t size_bits;
  std::uint8_t x_step;
  std::uint8_t y_step;
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const {
    std::size_t h = std::hash<const void*>()(k.font);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(k.glyph);
    mix(k.size_bits);
    mix(static_cast<std::size_t>(k.x_step) << 8 | k.y_step);
    return h;
  }
};

// Coverage of one glyph, rows from the top. `left` and `top` place the image relative to the
// whole-pixel pen position, y growing downwards.
struct GlyphImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
};

struct ShapedGlyph {
  const Font* font;
  std::uint32_t glyph;
  float x;  // from the line's start, pixels
  float y;  // offset from the baseline, pixels, positive down
};

struct Line {
  std::vector<ShapedGlyph> glyphs;
  float width = 0;
  float ascent = 0;
  float descent = 0;
  float leading = 0;
  float height = 0;
};

// Everything the rasteriser keeps between calls: the FreeType library, opened fonts, the results
// of fontconfig look-ups and rendered glyphs. One lock guards it all (FreeType faces are not safe
// to use from two threads at once).
class Engine {
 public:
  std::optional<TextBitmap> rasterize(std::string_view text, std::uint32_t color, bool bold,
                                      std::string_view family, float size);
  std::optional<GlyphBitmap> glyph(std::uint32_t cp, std::string_view family, float size);

 private:
  bool ensure_library();
  Font* resolve(const std::string& family, bool bold);
  Font* fallback_for(const Font& primary, bool bold, std::uint32_t cp);
  Font* match(const std::string& family, bool bold, std::optional<std::uint32_t> cp);
  Font* open(const std::string& path, int index, bool embolden, const std::string& family);
  Line shape_line(const std::vector<std::uint32_t>& cps, const Font& primary, bool bold,
                  float size);
  const GlyphImage* cached_glyph(const GlyphKey& key, float size);
  void draw_glyph(const ShapedGlyph& g, float pen_x, float baseline, float size,
                  std::uint32_t color, TextBitmap& out);

  std::mutex mu_;
  FT_Library lib_ = nullptr;
  bool lib_failed_ = false;
  hb_buffer_t* buffer_ = nullptr;
  std::map<std::tuple<std::string, int, bool>, std::unique_ptr<Font>> fonts_;
  std::map<std::pair<std::string, bool>, Font*> by_family_;
  std::map<std::tuple<const Font*, bool, std::uint32_t>, Font*> by_char_;
  std::unordered_map<GlyphKey, GlyphImage, GlyphKeyHash> glyphs_;
  std::size_t glyph_bytes_ = 0;
};

Engine& engine() {
  // Never destroyed: other threads may still draw while the process exits.
  static Engine* e = new Engine;
  return *e;
}

// UTF-8 to code points for shaping; a malformed byte reads as U+FFFD.
std::vector<std::uint32_t> decode_utf8(std::string_view s) {
  std::vector<std::uint32_t> out;
  const auto scalars = vexil_core::utf8::decode(s);
  out.reserve(scalars.size());
  for (const auto& sc : scalars) out.push_back(static_cast<std::uint32_t>(sc.cp));
  return out;
}

// Control characters have no glyph: a tab shows as a space, the others (a carriage return left
// before a line feed, say) as nothing rather than a missing-glyph box.
void blank_controls(std::vector<std::uint32_t>& cps) {
  for (std::uint32_t& cp : cps) {
    if (cp == '\t') {
      cp = ' ';
    } else if (vexil_core::utf8::is_control(static_cast<char32_t>(cp))) {
      cp = 0x200B;  // zero width space
    }
  }
}

// Characters that never pick a font of their own: they stay in the run around them.
bool follows_neighbours(std::uint32_t cp) {
  return cp == 0x200B || cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         (cp >= 0xE0100 && cp <= 0xE01EF) || (cp >= 0x0300 && cp <= 0x036F);
}

std::uint8_t div255(unsigned v) { return static_cast<std::uint8_t>((v + 127) / 255); }

bool Engine::ensure_library() {
  if (lib_) return true;
  if (lib_failed_ || FT_Init_FreeType(&lib_) != 0) {
    lib_ = nullptr;
    lib_failed_ = true;
    return false;
  }
  buffer_ = hb_buffer_create();
  return true;
}

Font* Engine::open(const std::string& path, int index, bool embolden, const std::string& family) {
  auto key = std::make_tuple(path, index, embolden);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  auto font = std::make_unique<Font>();
  font->family = family;
  font->embolden = embolden;
  font->blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!font->blob || hb_blob_get_length(font->blob) == 0) return nullptr;
  unsigned len = 0;
  const char* data = hb_blob_get_data(font->blob, &len);
  if (FT_New_Memory_Face(lib_, reinterpret_cast<const FT_Byte*>(data), static_cast<FT_Long>(len),
                         index, &font->ft) != 0) {
    font->ft = nullptr;
    return nullptr;
  }
  if (!FT_IS_SCALABLE(font->ft) || font->ft->units_per_EM == 0) return nullptr;
  font->hb_face = hb_face_create(font->blob, static_cast<unsigned>(index) & 0xFFFF);
  font->hb_font = hb_font_create(font->hb_face);
  const int upem = font->ft->units_per_EM;
  hb_font_set_scale(font->hb_font, upem, upem);
  font->units_per_em = static_cast<float>(upem);
  font->ascent = static_cast<float>(font->ft->ascender);
  font->descent = static_cast<float>(-font->ft->descender);
  font->leading =
      std::max(0.0f, static_cast<float>(font->ft->height) - font->ascent - font->descent);
  Font* raw = font.get();
  fonts_.emplace(std::move(key), std::move(font));
  return raw;
}

Font* Engine::match(const std::string& family, bool bold, std::optional<std::uint32_t> cp) {
  FcPattern* pat = FcPatternCreate();
  if (!pat) return nullptr;
  const std::string& name = family.empty() ? std::string("sans-serif") : family;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  if (!family.empty()) {
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  }
  if (bold) FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_BOLD);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  if (cp) {
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, *cp);
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    FcCharSetDestroy(cs);
  }
  Font* found = nullptr;
  if (FcConfigSubstitute(nullptr, pat, FcMatchPattern)) {
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    if (FcPattern* m = FcFontMatch(nullptr, pat, &result)) {
      FcChar8* file = nullptr;
      int index = 0;
      FcBool embolden = FcFalse;
      if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        FcPatternGetBool(m, FC_EMBOLDEN, 0, &embolden);
        found = open(reinterpret_cast<const char*>(file), index, embolden == FcTrue, family);
      }
      FcPatternDestroy(m);
    }
  }
  FcPatternDestroy(pat);
  return found;
}

Font* Engine::resolve(const std::string& family, bool bold) {
  auto key = std::make_pair(family, bold);
  if (auto it = by_family_.find(key); it != by_family_.end()) return it->second;
  Font* font = match(family, bold, std::nullopt);
  if (!font && !family.empty()) font = resolve(std::string(), bold);
  if (by_family_.size() >= kMaxLookupCacheEntries) by_family_.clear();
  by_family_.emplace(std::move(key), font);
  return font;
}

Font* Engine::fallback_for(const Font& primary, bool bold, std::uint32_t cp) {
  auto key = std::make_tuple(&primary, bold, cp);
  if (auto it = by_char_.find(key); it != by_char_.end()) return it->second;
  Font* font = match(primary.family, bold, cp);
  if (font && !font->has_glyph(cp)) font = nullptr;
  if (by_char_.size() >= kMaxLookupCacheEntries) by_char_.clear();
  by_char_.emplace(key, font);
  return font;
}

Line Engine::shape_line(const std::vector<std::uint32_t>& cps, const Font& primary, bool bold,
                        float size) {
  Line line;
  // Split into runs of one font each: the requested font wherever it has the character, else a
  // font that has it.
  std::vector<std::pair<std::size_t, const Font*>> runs;  // start index, font
  const Font* current = nullptr;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const std::uint32_t cp = cps[i];
    const Font* pick = &primary;
    if (follows_neighbours(cp) && current) {
      pick = current;
    } else if (!primary.has_glyph(cp) && !follows_neighbours(cp)) {
      if (current && current != &primary && current->has_glyph(cp)) {
        pick = current;
      } else if (const Font* f = fallback_for(primary, bold, cp)) {
        pick = f;
      }
    }
    if (pick != current) {
      runs.emplace_back(i, pick);
      current = pick;
    }
  }

  float pen = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const auto [start, font] = runs[r];
    const std::size_t end = r + 1 < runs.size() ? runs[r + 1].first : cps.size();
    const float k = size / font->units_per_em;
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_codepoints(buffer_, cps.data(), static_cast<int>(cps.size()),
                             static_cast<unsigned>(start), static_cast<int>(end - start));
    hb_buffer_guess_segment_properties(buffer_);
    hb_shape(font->hb_font, buffer_, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, nullptr);
    for (unsigned g = 0; g < n; ++g) {
      line.glyphs.push_back(ShapedGlyph{font, info[g].codepoint,
                                        pen + static_cast<float>(pos[g].x_offset) * k,
                                        -static_cast<float>(pos[g].y_offset) * k});
      pen += static_cast<float>(pos[g].x_advance) * k;
    }
    line.ascent = std::max(line.ascent, font->ascent * k);
    line.descent = std::max(line.descent, font->descent * k);
    line.leading = std::max(line.leading, font->leading * k);
  }
  line.width = std::max(pen, 0.0f);
  // A line of several fonts reaches as high as the tallest and as low as the deepest of them.
  line.height = line.ascent + line.descent + line.leading;
  if (runs.empty() || line.height < 1) {
    const float k = size / primary.units_per_em;
    line.ascent = primary.ascent * k;
    line.descent = primary.descent * k;
    line.height = (primary.ascent + primary.descent + primary.leading) * k;
  }
  return line;
}

// Loads a glyph's outline at `size` pixels, moved by the sub-pixel steps of the key. False for a
// glyph without an outline (a space).
bool load_outline(FT_Face face, const GlyphKey& key, float size, bool embolden) {
  if (FT_Load_Glyph(face, key.glyph, FT_LOAD_NO_SCALE) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline* outline = &face->glyph->outline;
  if (outline->n_points == 0) return false;
  // Font units to 26.6 pixels.
  const double scale = static_cast<double>(size) * 64.0 / face->units_per_EM;
  FT_Matrix m{static_cast<FT_Fixed>(std::lround(scale * 65536.0)), 0, 0,
              static_cast<FT_Fixed>(std::lround(scale * 65536.0))};
  FT_Outline_Transform(outline, &m);
  if (embolden) {
    const FT_Pos strength = static_cast<FT_Pos>(std::lround(size * 64.0 / 24.0));
    FT_Outline_EmboldenXY(outline, strength, strength);
  }
  FT_Outline_Translate(outline, key.x_step * (64 / kSubpixelSteps),
                       -key.y_step * (64 / kSubpixelSteps));
  return true;
}

struct CoverageTarget {
  std::uint8_t* data;
  int width;
  int height;
};

void write_spans(int y, int count, const FT_Span* spans, void* user) {
  auto* t = static_cast<CoverageTarget*>(user);
  if (y < 0 || y >= t->height) return;
  std::uint8_t* row = t->data + static_cast<std::size_t>(t->height - 1 - y) * t->width;
  for (int i = 0; i < count; ++i) {
    const int x0 = std::max<int>(spans[i].x, 0);
    const int x1 = std::min<int>(spans[i].x + spans[i].len, t->width);
    if (x1 > x0) std::memset(row + x0, spans[i].coverage, static_cast<std::size_t>(x1 - x0));
  }
}

// Renders the loaded outline's part inside pixel columns [x0, x1) and rows [y0, y1) (y up).
GlyphImage render_region(FT_Library lib, FT_Outline* outline, int x0, int y0, int x1, int y1) {
  GlyphImage img;
  img.left = x0;
  img.top = -y1;
  img.width = x1 - x0;
  img.height = y1 - y0;
  img.coverage.assign(static_cast<std::size_t>(img.width) * img.height, 0);
  FT_Outline_Translate(outline, -static_cast<FT_Pos>(x0) * 64, -static_cast<FT_Pos>(y0) * 64);
  CoverageTarget target{img.coverage.data(), img.width, img.height};
  FT_Raster_Params params{};
  params.source = outline;
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = write_spans;
  params.user = &target;
  params.clip_box = FT_BBox{0, 0, img.width, img.height};
  FT_Outline_Render(lib, outline, &params);
  return img;
}

// Pixel box of the loaded outline (x0, y0, x1, y1), y up.
std::tuple<int, int, int, int> outline_box(FT_Outline* outline) {
  FT_BBox cb;
  FT_Outline_Get_CBox(outline, &cb);
  return {static_cast<int>(cb.xMin >> 6), static_cast<int>(cb.yMin >> 6),
          static_cast<int>((cb.xMax + 63) >> 6), static_cast<int>((cb.yMax + 63) >> 6)};
}

const GlyphImage* Engine::cached_glyph(const GlyphKey& key, float size) {
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  GlyphImage img;
  if (load_outline(key.font->ft, key, size, key.font->embolden)) {
    FT_Outline* outline = &key.font->ft->glyph->outline;
    const auto [x0, y0, x1, y1] = outline_box(outline);
    if (static_cast<long long>(x1 - x0) * (y1 - y0) > kMaxCachedGlyphPixels) return nullptr;
    if (x1 > x0 && y1 > y0) img = render_region(lib_, outline, x0, y0, x1, y1);
  }
  if (glyph_bytes_ > kMaxGlyphCacheBytes) {
    glyphs_.clear();
    glyph_bytes_ = 0;
  }
  glyph_bytes_ += img.coverage.size() + sizeof(GlyphImage) + sizeof(GlyphKey);
  return &glyphs_.emplace(key, std::move(img)).first->second;
}

void blend(const GlyphImage& img, int pen_x, int pen_y, std::uint32_t color, TextBitmap& out) {
  const unsigned r = color & 0xFF;
  const unsigned g = (color >> 8) & 0xFF;
  const unsigned b = (color >> 16) & 0xFF;
  const unsigned a = (color >> 24) & 0xFF;
  const int w = static_cast<int>(out.width);
  const int h = static_cast<int>(out.height);
  const int ox = pen_x + img.left;
  const int oy = pen_y + img.top;
  const int col0 = std::max(0, -ox);
  const int col1 = std::min(img.width, w - ox);
  const int row0 = std::max(0, -oy);
  const int row1 = std::min(img.height, h - oy);
  for (int row = row0; row < row1; ++row) {
    const std::uint8_t* cov = img.coverage.data() + static_cast<std::size_t>(row) * img.width;
    std::uint8_t* px = out.pixels.data() + (static_cast<std::size_t>(oy + row) * w + ox) * 4;
    for (int col = col0; col < col1; ++col) {
      const unsigned sa = div255(a * cov[col]);
      if (sa == 0) continue;
      std::uint8_t* p = px + static_cast<std::size_t>(col) * 4;
      const unsigned inv = 255 - sa;
      p[0] = static_cast<std::uint8_t>(div255(b * sa) + div255(p[0] * inv));
      p[1] = static_cast<std::uint8_t>(div255(g * sa) + div255(p[1] * inv));
      p[2] = static_cast<std::uint8_t>(div255(r * sa) + div255(p[2] * inv));
      p[3] = static_cast<std::uint8_t>(sa + div255(p[3] * inv));
    }
  }
}

void Engine::draw_glyph(const ShapedGlyph& g, float pen_x, float baseline, float size,
                        std::uint32_t color, TextBitmap& out) {
  const float x = pen_x + g.x;
  const float y = baseline + g.y;
  // Far outside the bitmap: no glyph reaches more than a few ems from its origin.
  const float reach = 4 * size;
  if (x > static_cast<float>(out.width) + reach || x < -reach ||
      y > static_cast<float>(out.height) + reach || y < -reach) {
    return;
  }
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  GlyphKey key{g.font, g.glyph, 0,
               static_cast<std::uint8_t>(
                   std::min<int>(static_cast<int>((x - fx) * kSubpixelSteps), kSubpixelSteps - 1)),
               static_cast<std::uint8_t>(
                   std::min<int>(static_cast<int>((y - fy) * kSubpixelSteps), kSubpixelSteps - 1))};
  std::memcpy(&key.size_bits, &size, sizeof size);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  if (const GlyphImage* img = cached_glyph(key, size)) {
    if (!img->coverage.empty()) blend(*img, ix, iy, color, out);
    return;
  }
  // A large glyph: render only the part that lands on the bitmap, and keep nothing.
  if (!load_outline(g.font->ft, key, size, g.font->embolden)) return;
  FT_Outline* outline = &g.font->ft->glyph->outline;
  auto [x0, y0, x1, y1] = outline_box(outline);
  // Bitmap columns [-ix, width - ix) and rows, y up, [iy - height, iy) relative to the pen.
  x0 = std::max(x0, -ix);
  x1 = std::min(x1, static_cast<int>(out.width) - ix);
  y0 = std::max(y0, iy - static_cast<int>(out.height));
  y1 = std::min(y1, iy);
  if (x1 <= x0 || y1 <= y0) return;
  blend(render_region(lib_, outline, x0, y0, x1, y1), ix, iy, color, out);
}

std::optional<TextBitmap> Engine::rasterize(std::string_view text, std::uint32_t color, bool bold,
                                            std::string_view family, float size) {
  std::lock_guard lock(mu_);
  if (!ensure_library()) return std::nullopt;
  const Font* primary = resolve(std::string(family), bold);
  if (!primary) return std::nullopt;

  std::vector<Line> lines;
  float max_width = 0;
  float total_height = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const auto piece = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    std::vector<std::uint32_t> cps = decode_utf8(piece);
    blank_controls(cps);
    lines.push_back(shape_line(cps, *primary, bold, size));
    max_width = std::max(max_width, lines.back().width);
    total_height += lines.back().height;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }

  TextBitmap out;
  out.width =
      static_cast<std::uint32_t>(std::clamp(std::ceil(max_width + kExtraWidth), 1.0f, kMaxSide));
  out.height = static_cast<std::uint32_t>(
      std::clamp(std::ceil(total_height + kExtraHeight), 1.0f, kMaxSide));
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);

  // Lines stack upwards from 4 pixels above the bottom edge.
  float bottom = static_cast<float>(out.height) - kBottomMargin;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const float baseline = bottom - it->descent;
    for (const ShapedGlyph& g : it->glyphs) draw_glyph(g, kLeftMargin, baseline, size, color, out);
    bottom -= it->height;
  }
  return out;
}

}  // namespace

std::optional<GlyphBitmap> Engine::glyph(std::uint32_t cp, std::string_view family, float size) {
  std::lock_guard lock(mu_);
  if (!ensure_library()) return std::nullopt;
  Font* primary = resolve(std::string(family), false);
  if (!primary) return std::nullopt;
  Font* font = primary;
  if (!primary->has_glyph(cp)) {
    if (Font* other = fallback_for(*primary, false, cp)) font = other;
  }
  const std::uint32_t index = FT_Get_Char_Index(font->ft, cp);  // 0: the font's missing glyph
  std::uint32_t size_bits = 0;
  std::memcpy(&size_bits, &size, sizeof size_bits);
  const GlyphImage* img = cached_glyph(GlyphKey{font, index, size_bits, 0, 0}, size);
  GlyphBitmap out;
  FT_Fixed advance = 0;
  if (FT_Get_Advance(font->ft, index, FT_LOAD_NO_SCALE, &advance) == 0) {
    out.advance = static_cast<float>(advance) * size / font->units_per_em;
  }
  if (img) {
    out.coverage = img->coverage;
    out.left = img->left;
    out.width = img->width;
    out.height = img->height;
    out.bottom = -img->top - img->height;
  }
  return out;
}

std::optional<GlyphBitmap> rasterize_glyph(std::uint32_t cp, std::string_view font_name,
                                           float size) {
  if (!std::isfinite(size) || size <= 0) return std::nullopt;
  return engine().glyph(cp, vexil_core::utf8::trim(font_name), std::min(size, kMaxSize));
}

std::optional<TextBitmap> rasterize_text_font(std::string_view text, std::uint32_t color, bool bold,
                                              std::optional<std::string_view> font_name,
                                              float size) {
  if (text.empty() || !std::isfinite(size) || size <= 0) return std::nullopt;
  const std::string_view family =
      font_name ? vexil_core::utf8::trim(*font_name) : std::string_view();
  return engine().rasterize(text, color, bold, family, std::min(size, kMaxSize));
}

InkRect ink_rect(const TextBitmap& bitmap, std::uint8_t min_alpha) {
  const InkRect whole{0, 0, bitmap.width, bitmap.height};
  const std::uint64_t w = bitmap.width;
  if (bitmap.pixels.size() / 4 < w * bitmap.height) return whole;
  std::uint32_t x0 = bitmap.width, y0 = bitmap.height, x1 = 0, y1 = 0;
  bool any = false;
  for (std::uint32_t y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* row = bitmap.pixels.data() + y * w * 4;
    for (std::uint32_t x = 0; x < bitmap.width; ++x) {
      if (row[x * 4 + 3] < min_alpha) continue;
      any = true;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (!any) return whole;
  if (x0 > 0) --x0;
  if (y0 > 0) --y0;
  if (x1 + 1 < bitmap.width) ++x1;
  if (y1 + 1 < bitmap.height) ++y1;
  return InkRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace vexil_capture::text
