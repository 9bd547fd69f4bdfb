#include "vexil_app/region_record/region_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "vexil_capture/ocr_engine.h"
#include "vexil_capture/ocr_layout.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::region_record {
namespace {

std::vector<uint8_t> solid(uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = b;
    px[i + 1] = g;
    px[i + 2] = r;
    px[i + 3] = 255;
  }
  return px;
}

struct Px {
  uint8_t b, g, r, a;
  bool operator==(const Px&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(b" << int{p.b} << " g" << int{p.g} << " r" << int{p.r} << " a" << int{p.a} << ")";
}

Px at(const std::vector<uint8_t>& px, uint32_t w, uint32_t x, uint32_t y) {
  const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

RegionOverlayOptions nothing_drawn() {
  RegionOverlayOptions o;
  o.show_cursor = o.show_left_click = o.show_right_click = o.show_scroll = false;
  o.show_keys = o.show_progress = false;
  return o;
}

// --- frames -------------------------------------------------------------------------------

TEST(RegionFrame, JpegIsBaselineJfifWithoutSubsamplingOrMetadata) {
  auto px = solid(37, 21, 10, 200, 30);
  auto frame = RegionFrame::from_bgra(1234, px, 37, 21);
  ASSERT_TRUE(frame.ok()) << frame.error();
  EXPECT_EQ(frame.value().t_ms, 1234u);
  EXPECT_EQ(frame.value().width, 37u);
  EXPECT_EQ(frame.value().height, 21u);
  const auto& j = frame.value().jpeg;
  ASSERT_GT(j.size(), 20u);
  ASSERT_EQ(j[0], 0xFF);
  ASSERT_EQ(j[1], 0xD8);
  bool jfif = false, sof0 = false;
  size_t i = 2;
  while (i + 4 <= j.size() && j[i] == 0xFF) {
    const uint8_t marker = j[i + 1];
    const size_t len = (size_t{j[i + 2]} << 8) | j[i + 3];
    if (marker == 0xE0) jfif = std::equal(j.begin() + i + 4, j.begin() + i + 9, "JFIF");
    EXPECT_NE(marker, 0xE1) << "no Exif";
    EXPECT_NE(marker, 0xE2) << "no ICC profile";
    EXPECT_NE(marker, 0xC2) << "baseline, not progressive";
    if (marker == 0xC0) {
      sof0 = true;
      ASSERT_EQ(j[i + 9], 3) << "three components";
      for (int c = 0; c < 3; ++c) EXPECT_EQ(j[i + 11 + c * 3], 0x11) << "component " << c;
    }
    if (marker == 0xDA) break;
    i += 2 + len;
  }
  EXPECT_TRUE(jfif);
  EXPECT_TRUE(sof0);

  auto back = RegionFrame::decode_bgra(frame.value());
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_EQ(back.value().size(), px.size());
  const Px p = at(back.value(), 37, 18, 10);
  EXPECT_NEAR(p.b, 10, 4);
  EXPECT_NEAR(p.g, 200, 4);
  EXPECT_NEAR(p.r, 30, 4);
  EXPECT_EQ(p.a, 255);
}

TEST(RegionFrame, BadSizesAndDataGiveTheCodecTexts) {
  std::vector<uint8_t> px(65536 * 4, 0);
  for (auto [w, h] : {std::pair<uint32_t, uint32_t>{0, 10}, {65536, 1}}) {
    auto f = RegionFrame::from_bgra(0, px, w, h);
    ASSERT_FALSE(f.ok()) << w << "x" << h;
    EXPECT_FALSE(f.error().empty());
  }
  RegionFrame garbage;
  garbage.jpeg = {1, 2, 3, 4, 5};
  garbage.width = garbage.height = 2;
  auto d = RegionFrame::decode_bgra(garbage);
  ASSERT_FALSE(d.ok());
  EXPECT_FALSE(d.error().empty());
}

TEST(RegionFrame, RgbaToBgraSwapsAndDropsTheTail) {
  const std::vector<uint8_t> in = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(rgba_to_bgra(in), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

// --- composition ----------------------------------------------------------------------------

ShotLayer rect_layer(float cx) {
  ShotLayer l;
  l.mode = overlay::OverlayMode::mask;
  l.layer.center = {cx, 0.5f};
  l.layer.size = 0.5f;
  l.layer.opacity = 1.0f;
  return l;
}

TEST(ComposeFrame, LayersFollowTheKeyframesOrTheTimedLayers) {
  const auto px = solid(64, 64, 100, 100, 100);
  std::vector<LayerKeyframe> keyframes;
  push_layer_keyframe(keyframes, 500, {rect_layer(0.5f)});
  const auto o = nothing_drawn();
  RegionTracks tracks;
  tracks.keyframes = keyframes;
  EXPECT_EQ(compose_frame(px, 64, 64, 499, tracks, o), px) << "before the first keyframe";
  EXPECT_NE(compose_frame(px, 64, 64, 500, tracks, o), px) << "at its time";

  std::vector<TimedLayer> timed = {{rect_layer(0.5f), 300}};
  RegionTracks t2;
  t2.timed_layers = timed;
  EXPECT_EQ(compose_frame(px, 64, 64, 299, t2, o), px);
  EXPECT_NE(compose_frame(px, 64, 64, 300, t2, o), px);
  EXPECT_EQ(layers_at(timed, 299).size(), 0u);
  EXPECT_EQ(layers_at(timed, 300).size(), 1u);
}

TEST(ComposeFrame, CursorArrowAtItsHotspot) {
  const auto px = solid(100, 100, 90, 90, 90);
  std::vector<RegionCursorSample> cursor = {{100, 0.5f, 0.5f}, {900, 0.1f, 0.1f}};
  RegionTracks tracks;
  tracks.cursor = cursor;
  auto o = nothing_drawn();
  o.show_cursor = true;
  const auto out = compose_frame(px, 100, 100, 500, tracks, o);
  EXPECT_EQ(at(out, 100, 50, 50), (Px{20, 20, 20, 255}));
  EXPECT_EQ(at(out, 100, 52, 58), (Px{255, 255, 255, 255}));
  EXPECT_EQ(at(out, 100, 10, 12), (Px{90, 90, 90, 255})) << "a later sample is not used";
  EXPECT_EQ(compose_frame(px, 100, 100, 99, tracks, o), px) << "no sample yet";

  std::vector<RegionCursorSample> edge = {{0, 1.0f, 0.5f}};
  tracks.cursor = edge;
  EXPECT_EQ(compose_frame(px, 100, 100, 0, tracks, o), px) << "x = 1 draws nothing";
}

// With VEXIL_OVERLAY_SHOTS naming a folder: the frame as a picture there (PPM), to look at.
void shot_if_asked(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h,
                   const std::string& name) {
  const char* dir = std::getenv("VEXIL_OVERLAY_SHOTS");
  if (dir == nullptr) return;
  std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) out << bgra[i + 2] << bgra[i + 1] << bgra[i];
}

// A click's ring reads on black and on white content, from a small clip to a 4K one, for each
// button and while it spreads: along a ray from the click some run of at least 2 pixels stands
// far from the background, and the ring grows with the frame.
TEST(ComposeFrame, ClickRingsStandOutOnBlackAndWhiteAtEverySize) {
  struct Size {
    uint32_t w, h;
  };
  const auto luma = [](const Px& p) { return (299 * p.r + 587 * p.g + 114 * p.b) / 1000; };
  std::optional<uint32_t> reach_before;
  for (const Size size : {Size{300, 200}, Size{1280, 720}, Size{3840, 2160}}) {
    for (const uint8_t ground : {uint8_t{0}, uint8_t{255}}) {
      const auto px = solid(size.w, size.h, ground, ground, ground);
      for (const auto kind :
           {RegionClickKind::Left, RegionClickKind::Right, RegionClickKind::Wheel}) {
        std::vector<RegionClick> clicks = {{1000, 0.5f, 0.5f, kind}};
        RegionTracks tracks;
        tracks.clicks = clicks;
        auto o = nothing_drawn();
        o.show_left_click = o.show_right_click = o.show_scroll = true;
        for (const uint64_t after : {uint64_t{0}, uint64_t{140}}) {
          SCOPED_TRACE(std::to_string(size.w) + " on " + std::to_string(ground) + ", button " +
                       std::to_string(int(kind)) + ", " + std::to_string(after) + " ms");
          const auto out = compose_frame(px, size.w, size.h, 1000 + after, tracks, o);
          if (size.w == 300 && after == 0)
            shot_if_asked(out, size.w, size.h,
                          "ring-" + std::to_string(int(kind)) + "-on-" + std::to_string(ground));
          const uint32_t cx = size.w / 2, cy = size.h / 2;
          EXPECT_EQ(at(out, size.w, cx, cy), (Px{ground, ground, ground, 255})) << "the centre";
          // The longest run of pixels on the ray far from the background, and how far it reaches.
          int run = 0, best = 0;
          uint32_t reach = 0;
          for (uint32_t x = cx; x < size.w; ++x) {
            const bool far = std::abs(luma(at(out, size.w, x, cy)) - int(ground)) >= 100;
            run = far ? run + 1 : 0;
            best = std::max(best, run);
            if (far) reach = x - cx;
          }
          EXPECT_GE(best, 2) << "a contrast edge of 2 pixels at least";
          if (after == 0 && ground == 0 && kind == RegionClickKind::Left) {
            if (reach_before) {
              EXPECT_GT(reach, *reach_before) << "larger on a larger frame";
            }
            reach_before = reach;
          }
        }
        EXPECT_EQ(compose_frame(px, size.w, size.h, 1280, tracks, o), px) << "gone at 280 ms";
      }
    }
  }
  // Each button's switch: off, its clicks draw nothing.
  const auto px = solid(100, 100, 100, 100, 100);
  std::vector<RegionClick> clicks = {{1000, 0.5f, 0.5f, RegionClickKind::Left}};
  RegionTracks tracks;
  tracks.clicks = clicks;
  auto o = nothing_drawn();
  o.show_right_click = o.show_scroll = true;
  EXPECT_EQ(compose_frame(px, 100, 100, 1000, tracks, o), px) << "kind switched off";
}

// The frame as a page for the recogniser: dark ink on white, four times larger (smoothly, so the
// letters keep their shapes). Light pixels (the caps' faces) turn white, dark ones black, and the
// dark that reaches the page's edge (the picture around the panel, the panel, the caps' rims)
// white too: what stays black is the ink inside the faces.
std::vector<uint8_t> as_page(const std::vector<uint8_t>& px, uint32_t w, uint32_t h) {
  const auto luma = [&](int64_t x, int64_t y) {
    x = std::clamp<int64_t>(x, 0, w - 1);
    y = std::clamp<int64_t>(y, 0, h - 1);
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4];
    return (299.0 * p[2] + 587.0 * p[1] + 114.0 * p[0]) / 1000;
  };
  const uint32_t W = w * 4, H = h * 4;
  std::vector<uint8_t> ink(static_cast<size_t>(W) * H);
  for (uint32_t y = 0; y < H; ++y) {
    for (uint32_t x = 0; x < W; ++x) {
      const double fx = (x + 0.5) / 4 - 0.5, fy = (y + 0.5) / 4 - 0.5;
      const auto x0 = static_cast<int64_t>(std::floor(fx)),
                 y0 = static_cast<int64_t>(std::floor(fy));
      const double ax = fx - x0, ay = fy - y0;
      const double v = (luma(x0, y0) * (1 - ax) + luma(x0 + 1, y0) * ax) * (1 - ay) +
                       (luma(x0, y0 + 1) * (1 - ax) + luma(x0 + 1, y0 + 1) * ax) * ay;
      ink[static_cast<size_t>(y) * W + x] = v < 115;
    }
  }
  std::vector<size_t> todo;
  for (uint32_t x = 0; x < W; ++x) todo.insert(todo.end(), {x, size_t{H - 1} * W + x});
  for (uint32_t y = 0; y < H; ++y) todo.insert(todo.end(), {size_t{y} * W, size_t{y} * W + W - 1});
  while (!todo.empty()) {
    const size_t i = todo.back();
    todo.pop_back();
    if (!ink[i]) continue;
    ink[i] = 0;
    const size_t x = i % W, y = i / W;
    if (x > 0) todo.push_back(i - 1);
    if (x + 1 < W) todo.push_back(i + 1);
    if (y > 0) todo.push_back(i - W);
    if (y + 1 < H) todo.push_back(i + W);
  }
  std::vector<uint8_t> out(static_cast<size_t>(W) * H * 4, 255);
  for (size_t i = 0; i < ink.size(); ++i)
    if (ink[i]) std::fill_n(&out[i * 4], 3, uint8_t{0});
  return out;
}

// The English words the recogniser reads on the page.
std::string read_page(const std::vector<uint8_t>& page, uint32_t w, uint32_t h) {
  vexil_capture::ocr_engine::TextEngine engine(vexil_capture::ocr_engine::FALLBACK_LANGUAGES);
  EXPECT_TRUE(engine.loaded()) << engine.error();
  const auto lines = engine.recognize(vexil_capture::ocr_layout::prepare(page, w, h));
  std::string text;
  if (lines.ok())
    for (const auto& line : lines.value()) text += line.text + " ";
  return text;
}

// The key caps of a 300-pixel clip as a viewer reads them: each modifier by its Linux name, never
// a macOS one; and no panel before its first cap shows.
TEST(ComposeFrame, KeyCapsOfASmallClipReadAsLinuxNames) {
  constexpr uint32_t kW = 480, kH = 300;
  const auto px = solid(kW, kH, 40, 40, 40);
  struct Case {
    const char* modifier;
    const char* word;
  };
  const Case cases[] = {
      {"control", "Ctrl"}, {"option", "Alt"}, {"command", "Super"}, {"shift", "Shift"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifier);
    const std::vector<RegionKeyPress> keys = {{c.modifier, 1000}, {"k", 1000}};
    RegionTracks tracks;
    tracks.keys = keys;
    auto o = nothing_drawn();
    o.show_keys = true;
    EXPECT_EQ(compose_frame(px, kW, kH, 1000, tracks, o), px) << "no empty panel at the press";
    const auto out = compose_frame(px, kW, kH, 1300, tracks, o);
    ASSERT_NE(out, px);
    shot_if_asked(out, kW, kH, std::string("keys-") + c.modifier);
    shot_if_asked(as_page(out, kW, kH), kW * 4, kH * 4, std::string("page-") + c.modifier);
    const std::string read = read_page(as_page(out, kW, kH), kW * 4, kH * 4);
    EXPECT_NE(read.find(c.word), std::string::npos) << read;
    for (const char* mac : {"Opt", "Cmd", "Option", "Command", "\xe2\x8c\xa5", "\xe2\x8c\x98"})
      EXPECT_EQ(read.find(mac), std::string::npos) << read;
  }
}

TEST(ComposeFrame, ProgressBarHeightsAndFill) {
  struct Case {
    uint32_t h;
    int rows;
  };
  for (const Case c : {Case{60, 3}, Case{200, 7}, Case{1080, 8}}) {
    const auto px = solid(40, c.h, 100, 100, 100);
    auto o = nothing_drawn();
    o.show_progress = true;
    o.start_ms = 0;
    o.end_ms = 1000;
    const auto out = compose_frame(px, 40, c.h, 500, {}, o);
    EXPECT_EQ(at(out, 40, 0, c.h - c.rows), (Px{245, 230, 66, 255})) << c.h;
    EXPECT_EQ(at(out, 40, 0, c.h - c.rows - 1), (Px{100, 100, 100, 255})) << c.h;
    EXPECT_EQ(at(out, 40, 19, c.h - 1), (Px{245, 230, 66, 255})) << "half filled";
    EXPECT_EQ(at(out, 40, 20, c.h - 1), (Px{55, 55, 55, 255})) << "the rest dimmed";
  }
  const auto px = solid(10, 60, 100, 100, 100);
  auto o = nothing_drawn();
  o.show_progress = true;
  o.start_ms = o.end_ms = 700;
  EXPECT_EQ(at(compose_frame(px, 10, 60, 700, {}, o), 10, 0, 59), (Px{55, 55, 55, 255}));
  EXPECT_EQ(at(compose_frame(px, 10, 60, 701, {}, o), 10, 9, 59), (Px{245, 230, 66, 255}));
}

// --- keyframes, clock, paths ----------------------------------------------------------------

TEST(LayerKeyframes, OnlyChangesMakeKeyframes) {
  std::vector<LayerKeyframe> track;
  push_layer_keyframe(track, 0, {});
  EXPECT_EQ(track.size(), 1u) << "empty onto empty appends";
  push_layer_keyframe(track, 10, {});
  EXPECT_EQ(track.size(), 1u) << "empty onto an empty last does not";

  push_layer_keyframe(track, 20, {rect_layer(0.5f)});
  ASSERT_EQ(track.size(), 2u);
  push_layer_keyframe(track, 30, {rect_layer(0.5f)});
  EXPECT_EQ(track.size(), 2u) << "the same layers";
  push_layer_keyframe(track, 40, {rect_layer(0.6f)});
  EXPECT_EQ(track.size(), 3u) << "centre moved";
  auto recoloured = rect_layer(0.6f);
  recoloured.layer.color = overlay::OverlayColor{0xFF0000};
  push_layer_keyframe(track, 50, {recoloured});
  EXPECT_EQ(track.size(), 4u) << "a colour change is an edit the clip shows";
  EXPECT_EQ(track.back().t_ms, 50u);
}

TEST(ClockText, MinutesAndSeconds) {
  EXPECT_EQ(format_clock_pair(65000, 3723000), "01:05/62:03");
  EXPECT_EQ(format_clock_pair(0, 0), "00:00/00:00");
  EXPECT_EQ(format_clock_pair(100 * 60000, 0), "100:00/00:00");
}

TEST(MediaPaths, NumberedWhenTaken) {
  vexil_core::testing::TempDir dir("region-paths");
  EXPECT_EQ(unique_media_path(dir.path(), "a", ".gif").value(), dir / "a.gif");
  EXPECT_EQ(unique_media_path(dir.path(), "a", "gif").value(), dir / "a.gif");
  std::ofstream(dir / "a.gif") << "x";
  std::ofstream(dir / "a-2.gif") << "x";
  EXPECT_EQ(unique_media_path(dir.path(), "a", "gif").value(), dir / "a-3.gif");
  auto next = next_region_record_path(dir.path(), "mp4");
  ASSERT_TRUE(next.ok());
  const std::string name = next.value().filename().string();
  EXPECT_EQ(name.rfind("Glimmet-", 0), 0u) << name;
  EXPECT_EQ(next.value().extension(), ".mp4");
  EXPECT_EQ(unique_media_path(dir / "missing", "b", "webp").value(), dir / "missing" / "b.webp");
}

}  // namespace
}  // namespace vexil_app::region_record
