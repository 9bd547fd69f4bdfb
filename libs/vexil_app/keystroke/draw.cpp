// The key caps are drawn with signed-distance rounded rectangles; labels come glyph by glyph
// from the text rasteriser (DejaVu Sans, then any font that holds the character).
#include "vexil_app/keystroke/draw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "vexil_capture/text/text_raster.h"
#include "vexil_core/utf8.h"

namespace vexil_app::keystroke::keystroke_draw {
namespace {

constexpr std::string_view kFont = "DejaVu Sans";

struct Rgb {
  float r = 0;
  float g = 0;
  float b = 0;
};

struct Canvas {
  std::vector<uint8_t>& px;
  int w = 0;
  int h = 0;

  // Straight-alpha "over" of colour c at opacity a.
  void blend(int x, int y, Rgb c, float a) {
    if (a <= 0 || x < 0 || y < 0 || x >= w || y >= h) return;
    a = std::min(a, 1.0f);
    uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    const float A = a + (1 - a) * (p[3] / 255.0f);
    if (A < 0.001f) {
      p[0] = p[1] = p[2] = p[3] = 0;
      return;
    }
    const float k = a / A;
    const float src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
      p[i] = static_cast<uint8_t>(std::min(std::lround(src[i] * k + p[i] * (1 - k)), 255L));
    }
    p[3] = static_cast<uint8_t>(std::min(std::lround(A * 255), 255L));
  }
};

float smoothstep(float t) { return t * t * (3 - 2 * t); }

float rounded_box_distance(float px, float py, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::abs(px - cx) - hw + r;
  const float qy = std::abs(py - cy) - hh + r;
  const float ox = std::max(qx, 0.0f);
  const float oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A filled rounded rectangle of top-left (x, y) and size (w, h).
void fill_rounded(Canvas& cv, float x, float y, float w, float h, float radius, Rgb c, float o) {
  const float hw = w / 2;
  const float hh = h / 2;
  const float cx = x + hw;
  const float cy = y + hh;
  const float r = std::clamp(radius, 0.0f, std::min(hw, hh));
  const int x0 = std::max(static_cast<int>(std::floor(x - 1)), 0);
  const int y0 = std::max(static_cast<int>(std::floor(y - 1)), 0);
  const int x1 = std::min(static_cast<int>(std::ceil(x + w + 1)), cv.w);
  const int y1 = std::min(static_cast<int>(std::ceil(y + h + 1)), cv.h);
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      const float d = rounded_box_distance(px + 0.5f, py + 0.5f, cx, cy, hw, hh, r);
      const float cov = 1 - smoothstep(std::clamp((d + 0.85f) / 1.7f, 0.0f, 1.0f));
      cv.blend(px, py, c, o * cov);
    }
  }
}

void stroke_rounded(Canvas& cv, float x, float y, float w, float h, float radius, float s, Rgb c,
                    float o) {
  const float hw = w / 2;
  const float hh = h / 2;
  const float cx = x + hw;
  const float cy = y + hh;
  const float r = std::clamp(radius, 0.0f, std::min(hw, hh));
  const int x0 = std::max(static_cast<int>(std::floor(x - 2)), 0);
  const int y0 = std::max(static_cast<int>(std::floor(y - 2)), 0);
  const int x1 = std::min(static_cast<int>(std::ceil(x + w + 2)), cv.w);
  const int y1 = std::min(static_cast<int>(std::ceil(y + h + 2)), cv.h);
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      const float d = rounded_box_distance(px + 0.5f, py + 0.5f, cx, cy, hw, hh, r);
      const float cov = 1 - smoothstep(std::clamp((std::abs(d) - s / 2 + 0.7f) / 1.4f, 0.0f, 1.0f));
      cv.blend(px, py, c, o * cov);
    }
  }
}

// Text centred in the box (x, y, w, h) at `size` pixels.
void draw_label(Canvas& cv, std::string_view text, float size, float x, float y, float w, float h,
                Rgb c, float alpha) {
  if (text.empty() || size < 4) return;
  std::vector<vexil_capture::text::GlyphBitmap> glyphs;
  for (const auto& sc : vexil_core::utf8::decode(text)) {
    auto g = vexil_capture::text::rasterize_glyph(static_cast<uint32_t>(sc.cp), kFont, size);
    if (!g) return;  // no font at all: no labels
    glyphs.push_back(std::move(*g));
  }
  float total = 0;
  int tallest = 0;
  for (const auto& g : glyphs) {
    total += g.advance;
    tallest = std::max(tallest, g.height);
  }
  const float baseline = y + (h + static_cast<float>(tallest)) / 2;
  const float start = x + (w - total) / 2;
  float pen = 0;
  for (const auto& g : glyphs) {
    const int gx = static_cast<int>(std::lround(start + pen + static_cast<float>(g.left)));
    const int gy = static_cast<int>(
        std::lround(baseline - static_cast<float>(g.bottom) - static_cast<float>(g.height)));
    for (int row = 0; row < g.height; ++row) {
      for (int col = 0; col < g.width; ++col) {
        const float a = alpha * g.coverage[static_cast<size_t>(row) * g.width + col] / 255.0f;
        if (a < 0.01f) continue;
        cv.blend(gx + col, gy + row, c, a);
      }
    }
    pen += g.advance;
  }
}

Rgb panel_colour(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  Rgb c{50, 50, 50};
  if (text.size() == 6 && std::all_of(text.begin(), text.end(), [](char ch) {
        return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
      })) {
    const unsigned long v = std::stoul(std::string(text), nullptr, 16);
    c = Rgb{static_cast<float>((v >> 16) & 0xFF), static_cast<float>((v >> 8) & 0xFF),
            static_cast<float>(v & 0xFF)};
  }
  // A panel too dark to tell from a dark frame is lifted to a dark grey.
  if (3 * c.r + 6 * c.g + c.b < 280) c = Rgb{51, 51, 51};
  return c;
}

struct CapLayout {
  const KeystrokeChip* chip = nullptr;
  float x = 0;
  float y = 0;
  float width = 0;
  float alpha = 0;
  float highlight = 0;
};

float cube(float v) { return v * v * v; }

struct SymbolWord {
  std::string_view key;
  std::string_view symbol;
  std::string_view word;
};

// The keys a PC keyboard prints a symbol on, with the word under it.
constexpr SymbolWord kSymbolWords[] = {
    {"tab", "⇥", "Tab"},     {"shift", "⇧", "Shift"},    {"return", "↩", "Enter"},
    {"delete", "⌫", "Bksp"}, {"caps_lock", "⇪", "Caps"}, {"fwd_delete", "⌦", "Del"},
};

// Words alone, as Linux names the keys: the recorded names are those of the capture's key table
// ("option" is Alt, "command" the Super key).
constexpr std::pair<std::string_view, std::string_view> kWords[] = {
    {"space", "Space"}, {"escape", "Esc"},    {"control", "Ctrl"},
    {"option", "Alt"},  {"command", "Super"}, {"fn", "Fn"},
};

size_t utf8_length(std::string_view s) { return vexil_core::utf8::decode(s).size(); }

void draw_cap_label(Canvas& cv, const std::string& key, float u, float x, float face_top, float w,
                    float F, float alpha) {
  constexpr Rgb ink{26, 26, 26};
  for (const auto& sw : kSymbolWords) {
    if (sw.key != key) continue;
    draw_label(cv, sw.symbol, 13 * u, x, face_top + 0.08f * F, w, 0.48f * F, ink, alpha);
    // The word stays readable on the smallest caps.
    draw_label(cv, sw.word, std::max(10.5f * u, 9.5f), x, face_top + F / 2, w, 0.42f * F, ink,
               alpha);
    return;
  }
  for (const auto& [name, word] : kWords) {
    if (name != key) continue;
    // Large enough to read on a clip a few hundred pixels high.
    draw_label(cv, word, 16 * u, x, face_top, w, F, ink, alpha);
    return;
  }
  std::string text;
  if (key == "arrow_up") {
    text = "↑";
  } else if (key == "arrow_left") {
    text = "←";
  } else if (key == "arrow_down") {
    text = "↓";
  } else if (key == "arrow_right") {
    text = "→";
  } else {
    text = pretty_key(key);
  }
  const float size = utf8_length(text) == 1 ? 22 * u : 13 * u;
  draw_label(cv, text, size, x, face_top, w, F, ink, alpha);
}

}  // namespace

std::optional<HudImage> rasterize_hud(const KeystrokeHud& hud, const project::KeystrokeStyle& style,
                                      bool raised_margin, float frame_width, float frame_height) {
  // Area clips are often a few hundred pixels high: below 0.75 the labels shrink to a few
  // pixels and the caps read as grey on grey.
  const float u =
      std::clamp(frame_height / 1080.0f, 0.75f, 3.0f) * std::clamp(style.scale, 0.8f, 2.5f);
  const float K = 50 * u;
  const float D = 5.2f * u;

  const float since_last =
      hud.now_ms > hud.last_press_ms ? static_cast<float>(hud.now_ms - hud.last_press_ms) : 0.0f;
  const float remaining = static_cast<float>(std::max<uint32_t>(style.hold_ms, 200)) - since_last;
  float fade = 1;
  if (remaining < 180) fade = 1 - cube(1 - std::clamp(remaining / 180.0f, 0.0f, 1.0f));

  std::vector<CapLayout> caps;
  float pen = 10 * u;
  for (const KeystrokeChip& chip : hud.chips) {
    if (chip.appear_ms > hud.now_ms) continue;
    const float age = static_cast<float>(hud.now_ms - chip.appear_ms);
    const float e = 1 - cube(1 - std::min(age / 260.0f, 1.0f));
    const float h = age <= 90 ? 1.0f : cube(1 - std::clamp((age - 90) / 160.0f, 0.0f, 1.0f));
    float W = K;
    if (chip.label == "space") {
      W = 1.55f * K;
    } else if (chip.label == "caps_lock" || chip.label == "return" || chip.label == "shift" ||
               chip.label == "control" || chip.label == "option" || chip.label == "command") {
      W = 1.12f * K;
    }
    CapLayout cap;
    cap.chip = &chip;
    cap.width = W;
    cap.highlight = h;
    cap.alpha = std::clamp(fade * e, 0.0f, 1.0f);
    if (caps.empty()) {
      cap.x = pen;
      cap.y = 9 * u + 5 * u * (1 - e);
    } else {
      pen += 7 * u * e;
      cap.x = pen - 18 * u * (1 - e);
      cap.y = 9 * u;
    }
    pen += std::max(e, 0.02f) * W;
    caps.push_back(cap);
  }
  // A panel with no cap on it yet is no display: it comes in with its caps.
  float shown = 0;
  for (const CapLayout& c : caps) shown = std::max(shown, c.alpha);
  if (shown < 0.01f) return std::nullopt;

  const float H = K + D + 18 * u;
  const float panel_w = std::max(pen + 10 * u, 0.7f * H);
  HudImage img;
  img.width = static_cast<uint32_t>(std::max(std::ceil(panel_w), 2.0f));
  img.height = static_cast<uint32_t>(std::max(std::ceil(H), 2.0f));
  img.pixels.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
  Canvas cv{img.pixels, static_cast<int>(img.width), static_cast<int>(img.height)};

  const float iw = static_cast<float>(img.width);
  const float ih = static_cast<float>(img.height);
  fill_rounded(cv, 0, 0, iw, ih, std::min(H / 2, ih / 2), panel_colour(style.background_color),
               shown * (232.0f / 255.0f));

  for (auto it = caps.rbegin(); it != caps.rend(); ++it) {
    const CapLayout& c = *it;
    if (c.alpha < 0.01f) continue;
    const float F = K;
    const float face_top = c.y + 3.9f * u * c.highlight;
    fill_rounded(cv, c.x, c.y + D, c.width, F, 11 * u, Rgb{17, 17, 17}, c.alpha);
    fill_rounded(cv, c.x, face_top, c.width, F, 11 * u, Rgb{200, 200, 200}, c.alpha);
    stroke_rounded(cv, c.x, face_top, c.width, F, std::min({11 * u, c.width / 2, F / 2}),
                   1.2f * std::max(u, 0.7f), Rgb{42, 42, 42}, c.alpha);
    draw_cap_label(cv, c.chip->label, u, c.x, face_top, c.width, F, c.alpha);
  }

  const float my = raised_margin ? 52.0f : 14.0f;
  using P = project::KeystrokePosition;
  switch (hud.position) {
    case P::TopLeft:
    case P::BottomLeft:
      img.x = 12;
      break;
    case P::TopCentre:
    case P::BottomCentre:
      img.x = std::max((frame_width - iw) / 2, 12.0f);
      break;
    default:
      img.x = std::max(frame_width - iw - 12, 12.0f);
  }
  const bool top =
      hud.position == P::TopLeft || hud.position == P::TopCentre || hud.position == P::TopRight;
  img.y = top ? my : std::max(frame_height - ih - my, my);
  return img;
}

}  // namespace vexil_app::keystroke::keystroke_draw
