// One frame of an area recording at its time: annotation layers, pointer arrow, click rings,
// keystroke display and progress bar, drawn straight into a copy of the frame.
#include <algorithm>
#include <cmath>

#include "vexil_app/keystroke/draw.h"
#include "vexil_app/keystroke/keystroke.h"
#include "vexil_app/region_record/region_record.h"
#include "vexil_app/shot_annotate/burn_in.h"

namespace vexil_app::region_record {
namespace {

struct Image {
  std::vector<uint8_t>& px;
  int64_t w;
  int64_t h;

  uint8_t* at(int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
    return &px[static_cast<size_t>((y * w + x) * 4)];
  }
};

// One-pixel Bresenham line, both end points included.
template <typename Plot>
void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Plot plot) {
  const int64_t dx = std::abs(x1 - x0);
  const int64_t dy = -std::abs(y1 - y0);
  const int64_t sx = x0 < x1 ? 1 : -1;
  const int64_t sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    plot(x0, y0);
    if (x0 == x1 && y0 == y1) return;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

int64_t round_away(double v) { return std::llround(v); }

int64_t frac_to_px(float f, uint32_t side) {
  return round_away(static_cast<double>(std::clamp(f, 0.0f, 1.0f)) * side);
}

void draw_cursor(Image& img, const RegionCursorSample& s, uint32_t width, uint32_t height) {
  const int64_t L = frac_to_px(s.x, width);
  const int64_t M = frac_to_px(s.y, height);
  struct Edge {
    int ax, ay, bx, by;  // end points
    int xb, yb;          // base vertex
    double k;            // slope (x per row)
  };
  static constexpr Edge kEdges[] = {
      {14, 11, 0, 0, 0, 0, 14.0 / 11.0}, {0, 0, 0, 16, 0, 16, 0.0},
      {0, 16, 5, 12, 5, 12, -1.25},      {5, 12, 9, 20, 9, 20, 0.5},
      {9, 20, 12, 19, 12, 19, -3.0},     {12, 19, 8, 11, 8, 11, 0.5},
  };
  std::vector<int64_t> xs;
  for (int64_t y = M; y <= M + 20; ++y) {
    xs.clear();
    for (const Edge& e : kEdges) {
      if ((M + e.ay < y) != (M + e.by < y)) {
        xs.push_back(L + e.xb + round_away(static_cast<double>(y - M - e.yb) * e.k));
      }
    }
    if (y < 0 || y >= img.h) continue;
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      for (int64_t x = std::max<int64_t>(xs[i], 0); x <= std::min(xs[i + 1], img.w - 1); ++x) {
        uint8_t* p = img.at(x, y);
        p[0] = p[1] = p[2] = p[3] = 255;
      }
    }
  }
  static constexpr int kOutline[][2] = {{0, 0},   {0, 16}, {5, 12},  {9, 20},
                                        {12, 19}, {8, 11}, {14, 11}, {0, 0}};
  for (size_t i = 0; i + 1 < std::size(kOutline); ++i) {
    line(L + kOutline[i][0], M + kOutline[i][1], L + kOutline[i + 1][0], M + kOutline[i + 1][1],
         [&](int64_t x, int64_t y) {
           if (uint8_t* p = img.at(x, y)) {
             p[0] = p[1] = p[2] = 20;
             p[3] = 255;
           }
         });
  }
}

uint8_t mix(double colour, uint8_t byte, double a) {
  return static_cast<uint8_t>(std::min<int64_t>(round_away(colour * a + byte * (1 - a)), 255));
}

// How much of a pixel lies between the radii `lo` and `hi` (its distance `d` from the centre),
// with a one-pixel soft edge.
double band_cover(double d, double lo, double hi) {
  return std::clamp(std::min(d - lo, hi - d) + 0.5, 0.0, 1.0);
}

// A ring that reads on any picture: the button's colour between a dark edge outside and a white
// edge inside, each at least 2 pixels wide and all of it growing with the frame, spreading and
// fading over the 280 ms after the click.
void draw_click(Image& img, const RegionClick& c, uint64_t t_ms, uint32_t width, uint32_t height) {
  // Left, right, wheel: orange, blue, cyan.
  static constexpr double kColours[3][3] = {{246, 130, 59}, {94, 63, 244}, {21, 204, 250}};
  const double p = static_cast<double>(t_ms - c.t_ms) / 280.0;
  const double unit = std::clamp(static_cast<double>(std::min(width, height)) / 360.0, 1.0, 4.0);
  const double r = (10 + 14 * p) * unit;
  // Each edge keeps two whole pixels inside its soft borders on the smallest clips.
  const double half = 1.75 * unit;  // half the coloured band
  const double edge = 2.5 * unit;
  const double a = std::clamp(1.25 * (1 - p), 0.0, 1.0);
  const double cx = static_cast<double>(frac_to_px(c.x, width));
  const double cy = static_cast<double>(frac_to_px(c.y, height));
  const double* rgb = kColours[static_cast<size_t>(c.kind)];
  const double outer = r + half + edge + 1;
  struct Layer {
    double lo, hi;
    double colour[3];
  };
  const Layer layers[] = {
      {r + half, r + half + edge, {16, 16, 16}},
      {r - half - edge, r - half, {255, 255, 255}},
      {r - half, r + half, {rgb[0], rgb[1], rgb[2]}},
  };
  const auto x0 = static_cast<int64_t>(std::floor(cx - outer));
  const auto y0 = static_cast<int64_t>(std::floor(cy - outer));
  const auto x1 = static_cast<int64_t>(std::ceil(cx + outer));
  const auto y1 = static_cast<int64_t>(std::ceil(cy + outer));
  for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min(y1, img.h - 1); ++y) {
    for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min(x1, img.w - 1); ++x) {
      const double d =
          std::hypot(static_cast<double>(x) + 0.5 - cx, static_cast<double>(y) + 0.5 - cy);
      if (d > outer || d < r - half - edge - 1) continue;
      uint8_t* px = img.at(x, y);
      for (const Layer& l : layers) {
        const double k = a * band_cover(d, l.lo, l.hi);
        if (k <= 0) continue;
        px[0] = mix(l.colour[2], px[0], k);
        px[1] = mix(l.colour[1], px[1], k);
        px[2] = mix(l.colour[0], px[2], k);
        px[3] = 255;
      }
    }
  }
}

bool passes(settings::KeyFilter filter, const std::string& key) {
  switch (filter) {
    case settings::KeyFilter::All:
      return true;
    case settings::KeyFilter::Modifiers:
      return keystroke::is_modifier_key(key);
    case settings::KeyFilter::Letters:
      return key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])) != 0;
  }
  return true;
}

void draw_keys(Image& img, uint64_t t_ms, std::span<const RegionKeyPress> keys,
               settings::KeyFilter filter, uint32_t width, uint32_t height) {
  std::vector<project::CaptureEvent> events;
  for (const RegionKeyPress& k : keys) {
    if (passes(filter, k.key)) events.emplace_back(project::KeyPress{k.t_ms, k.key});
  }
  const auto hud = keystroke::resolve_hud(t_ms, events, nullptr);
  if (!hud) return;
  const auto image = keystroke::keystroke_draw::rasterize_hud(*hud, project::KeystrokeStyle{},
                                                              false, static_cast<float>(width),
                                                              static_cast<float>(height));
  if (!image) return;
  const int64_t ox = round_away(image->x);
  const int64_t oy = round_away(image->y);
  for (uint32_t row = 0; row < image->height; ++row) {
    for (uint32_t col = 0; col < image->width; ++col) {
      const uint8_t* s = &image->pixels[(static_cast<size_t>(row) * image->width + col) * 4];
      if (s[3] == 0) continue;
      uint8_t* d = img.at(ox + col, oy + row);
      if (!d) continue;
      const double a = s[3] / 255.0;
      d[0] = mix(s[2], d[0], a);
      d[1] = mix(s[1], d[1], a);
      d[2] = mix(s[0], d[2], a);
      d[3] = 255;
    }
  }
}

void draw_progress(Image& img, uint64_t t_ms, const RegionOverlayOptions& o) {
  const int64_t hb = static_cast<int64_t>(std::clamp(static_cast<double>(img.h) * 0.035, 3.0, 8.0));
  const uint64_t span = o.end_ms > o.start_ms ? o.end_ms - o.start_ms : 0;
  const double D = static_cast<double>(std::max<uint64_t>(span, 1));
  const double E = static_cast<double>(t_ms > o.start_ms ? t_ms - o.start_ms : 0);
  const int64_t fw = round_away(std::min(E, D) / D * static_cast<double>(img.w));
  for (int64_t y = std::max<int64_t>(img.h - hb, 0); y < img.h; ++y) {
    for (int64_t x = 0; x < img.w; ++x) {
      uint8_t* p = img.at(x, y);
      if (x < fw) {
        p[0] = 245;
        p[1] = 230;
        p[2] = 66;
      } else {
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(round_away(p[i] * 0.55));
      }
      p[3] = 255;
    }
  }
}

}  // namespace

std::vector<const TimedLayer*> layers_at(std::span<const TimedLayer> timed, uint64_t t_ms) {
  std::vector<const TimedLayer*> out;
  for (const TimedLayer& l : timed) {
    if (l.start_ms <= t_ms) out.push_back(&l);
  }
  return out;
}

std::vector<uint8_t> compose_frame(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
                                   uint64_t t_ms, const RegionTracks& tracks,
                                   const RegionOverlayOptions& options) {
  const uint64_t need = uint64_t{width} * height * 4;
  if (bgra.size() < need) return std::vector<uint8_t>(bgra.begin(), bgra.end());

  // 1. Annotation layers: the keyframe in force, or the timed layers without keyframes.
  std::vector<ShotLayer> layers;
  if (!tracks.keyframes.empty()) {
    const auto& kf = tracks.keyframes;
    if (t_ms >= kf.front().t_ms) {
      size_t k = kf.size() - 1;
      for (size_t j = 1; j < kf.size(); ++j) {
        if (kf[j].t_ms > t_ms) {
          k = j - 1;
          break;
        }
      }
      layers = kf[k].layers;
    }
  } else {
    for (const TimedLayer* l : layers_at(tracks.timed_layers, t_ms)) layers.push_back(l->layer);
  }
  std::vector<uint8_t> out;
  if (!layers.empty()) {
    shot_annotate::BlurCache cache;
    auto burnt = shot_annotate::burn_in_scaled(
        bgra.first(need), width, height, layers, cache, static_cast<float>(width),
        static_cast<float>(height), static_cast<float>(width));
    if (burnt.ok()) out = std::move(burnt).value();
  }
  if (out.size() != need) out.assign(bgra.begin(), bgra.begin() + static_cast<ptrdiff_t>(need));
  Image img{out, width, height};

  // 2. Pointer: the last sample not later than the frame.
  if (options.show_cursor) {
    for (auto it = tracks.cursor.rbegin(); it != tracks.cursor.rend(); ++it) {
      if (it->t_ms <= t_ms) {
        draw_cursor(img, *it, width, height);
        break;
      }
    }
  }

  // 3. Click rings, each for 280 ms.
  const bool shown[3] = {options.show_left_click, options.show_right_click, options.show_scroll};
  for (const RegionClick& c : tracks.clicks) {
    const auto kind = static_cast<size_t>(c.kind);
    if (kind > 2 || !shown[kind]) continue;
    if (c.t_ms <= t_ms && t_ms < c.t_ms + 280) draw_click(img, c, t_ms, width, height);
  }

  // 4. Keystroke display.
  if (options.show_keys) draw_keys(img, t_ms, tracks.keys, options.key_filter, width, height);

  // 5. Progress bar.
  if (options.show_progress && width >= 1) draw_progress(img, t_ms, options);
  return out;
}

}  // namespace vexil_app::region_record
