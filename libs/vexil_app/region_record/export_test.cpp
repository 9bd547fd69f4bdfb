#include "vexil_app/region_record/export.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webp/demux.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "native/region_writers.h"
#include "vexil_core/process.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::region_record {
namespace {

namespace rx = vexil_capture::encoder::region_export;

// A frame with a moving block, so neighbouring frames differ.
std::vector<uint8_t> pattern(uint32_t w, uint32_t h, uint32_t seed) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      const bool block = ((x + seed * 7) / 16 + y / 16) % 2 == 0;
      p[0] = static_cast<uint8_t>(block ? 220 : (x * 3 + seed * 40));
      p[1] = static_cast<uint8_t>(block ? 60 : y * 2);
      p[2] = static_cast<uint8_t>(block ? 30 : 128 + seed * 20);
      p[3] = 255;
    }
  }
  return px;
}

std::vector<RegionFrame> recording(std::initializer_list<uint64_t> times, uint32_t w = 32,
                                   uint32_t h = 24) {
  std::vector<RegionFrame> out;
  uint32_t i = 0;
  for (uint64_t t : times)
    out.push_back(RegionFrame::from_bgra(t, pattern(w, h, i++), w, h).value());
  return out;
}

RegionOverlayOptions whole(uint64_t end = 1'000'000) {
  RegionOverlayOptions o;
  o.start_ms = 0;
  o.end_ms = end;
  return o;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

size_t find(const std::vector<uint8_t>& bytes, std::string_view needle) {
  const auto it = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

std::string ffprobe(const std::vector<std::string>& args) {
  auto out = vexil_core::process::system_runner().run("ffprobe", args);
  if (!out.ok() || !out.value().success()) return "ffprobe failed";
  return out.value().stdout_text;
}

// --- selection, scale, settings ---------------------------------------------------------------

TEST(RegionExport, FramesAreThinnedToTheRate) {
  const auto frames = recording({0, 40, 90, 100, 190, 210});
  std::vector<uint64_t> kept;
  for (const RegionFrame* f : select_frames(frames, whole(), 10)) kept.push_back(f->t_ms);
  EXPECT_EQ(kept, (std::vector<uint64_t>{0, 100, 210}));

  auto range = whole();
  range.start_ms = 90;
  range.end_ms = 90;
  EXPECT_EQ(select_frames(frames, range, 1).size(), 1u) << "one frame is never thinned";
}

TEST(RegionExport, QualityPicksTheScale) {
  const std::pair<int, uint32_t> scales[] = {{88, 100},  {87, 75}, {62, 50}, {63, 75},
                                             {100, 100}, {75, 75}, {50, 50}, {0, 50}};
  for (auto [q, s] : scales) EXPECT_EQ(export_scale_percent(static_cast<uint8_t>(q)), s) << q;
  EXPECT_EQ(gif_quality_for(100), 90);
  EXPECT_EQ(gif_quality_for(75), 70);
  EXPECT_EQ(gif_quality_for(50), 50);
  EXPECT_EQ(webp_delay_ms(60), 20u);
  EXPECT_EQ(webp_delay_ms(8), 125u);

  struct Case {
    uint32_t w, h;
    uint8_t quality;
    uint32_t ew, eh;
  };
  for (const Case c :
       {Case{1000, 500, 75, 750, 375}, Case{5, 5, 50, 2, 2}, Case{3, 100, 50, 3, 100}}) {
    const auto f = RegionFrame::from_bgra(0, pattern(c.w, c.h, 1), c.w, c.h).value();
    auto r = render_frame(f, {}, whole(), export_scale_percent(c.quality));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().width, c.ew);
    EXPECT_EQ(r.value().height, c.eh);
    EXPECT_EQ(r.value().pixels.size(), size_t{c.ew} * c.eh * 4);
  }
}

TEST(RegionExport, NothingInRangeWritesNothing) {
  vexil_core::testing::TempDir dir("region-export");
  const auto frames = recording({0, 100});
  auto range = whole();
  range.start_ms = 500;
  range.end_ms = 900;
  auto r = encode_region_gif_progress(dir / "a.gif", frames, {}, range, 10, 75, nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "no frames");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.gif"));
}

TEST(RegionExport, GifProgressRunsToOneHundredOnlyAtTheEnd) {
  vexil_core::testing::TempDir dir("region-export");
  const auto frames = recording({0, 100, 200, 300});
  std::vector<uint32_t> seen;
  auto r = encode_region_gif_progress(dir / "a.gif", frames, {}, whole(), 10, 100, [&](uint32_t p) {
    seen.push_back(p);
    return true;
  });
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 12, 12, 25, 25, 37, 37, 50, 50, 62, 62, 75, 75, 87, 87,
                                         99, 99, 100}));
}

TEST(RegionExport, StopAtAnyReportCancelsAndLeavesNoFile) {
  vexil_core::testing::TempDir dir("region-export");
  const auto frames = recording({0, 100, 200});
  using Encode = decltype(&encode_region_gif_progress);
  for (Encode encode :
       {&encode_region_gif_progress, &encode_region_mp4_progress, &encode_region_webp_progress}) {
    for (int stop_at = 0; stop_at < 14; ++stop_at) {
      int calls = 0;
      uint32_t last = 0;
      const auto path = dir / "out.bin";
      auto r = encode(path, frames, {}, whole(), 10, 100, [&](uint32_t p) {
        last = p;
        return calls++ != stop_at;
      });
      if (calls <= stop_at) {  // the export ended before this report
        std::filesystem::remove(path);
        break;
      }
      if (last == 100 && calls == stop_at + 1) {
        EXPECT_TRUE(r.ok()) << "100 comes once the file is complete";
        std::filesystem::remove(path);
        continue;
      }
      ASSERT_FALSE(r.ok()) << "stop at report " << stop_at;
      EXPECT_EQ(r.error(), "cancelled") << stop_at;
      EXPECT_FALSE(std::filesystem::exists(path)) << stop_at;
    }
  }
}

TEST(RegionExport, PathWithNulIsRefused) {
  const auto frames = recording({0});
  std::string bad = "/tmp/a";
  bad.push_back('\0');
  bad += "b.gif";
  auto r =
      encode_region_gif_progress(std::filesystem::path(bad), frames, {}, whole(), 10, 75, nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "encoder error: output path contains a NUL byte");
}

TEST(RegionExport, SpilledFramesEncodeLikeFramesInMemory) {
  // A new account: the cache folder the frames spill into does not exist yet.
  vexil_core::testing::TempDir home("region-export");
  vexil_core::testing::ScopedEnv cache("XDG_CACHE_HOME", (home.path() / "new" / "cache").string());
  const auto frames = recording({0, 100, 200, 300, 400});
  auto kept = prepare_frames(frames, {}, whole(), 10, 100, nullptr, 32 * 24 * 4 * 2);
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(kept.value().size(), 5u);
  EXPECT_EQ(kept.value().spilled(), 3u);
  auto views = kept.value().views();
  ASSERT_TRUE(views.ok()) << views.error();
  auto in_memory = prepare_frames(frames, {}, whole(), 10, 100, nullptr);
  auto memory_views = in_memory.value().views().value();
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(views.value()[i].t_ms, frames[i].t_ms);
    EXPECT_TRUE(std::equal(views.value()[i].pixels.begin(), views.value()[i].pixels.end(),
                           memory_views[i].pixels.begin(), memory_views[i].pixels.end()))
        << i;
  }
}

// --- the files, read back ---------------------------------------------------------------------

std::vector<rx::ExportFrame> views_of(const std::vector<std::vector<uint8_t>>& px, uint32_t w,
                                      uint32_t h, std::initializer_list<uint64_t> times) {
  std::vector<rx::ExportFrame> out;
  size_t i = 0;
  for (uint64_t t : times) out.push_back({px[i++], t, w, h});
  return out;
}

auto go_on = [](uint32_t) { return true; };

TEST(RegionWriters, Mp4IsHighProfileEvenSizedIndexFirst) {
  vexil_core::testing::TempDir dir("region-mp4");
  std::vector<std::vector<uint8_t>> px;
  for (uint32_t i = 0; i < 20; ++i) px.push_back(pattern(641, 481, i));
  std::vector<rx::ExportFrame> frames;
  for (uint32_t i = 0; i < 20; ++i) frames.push_back({px[i], 2000 + i * 66ull, 641, 481});
  const auto path = dir / "a.mp4";
  auto r = rx::write_bgra_mp4(path, 15, frames, go_on);
  ASSERT_TRUE(r.ok()) << r.error().message();

  const std::string stream = ffprobe({"-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "stream=codec_name,profile,width,height,has_b_frames", "-of",
                                      "default=nw=1", path.string()});
  EXPECT_NE(stream.find("codec_name=h264"), std::string::npos) << stream;
  EXPECT_NE(stream.find("profile=High"), std::string::npos) << stream;
  EXPECT_NE(stream.find("width=640"), std::string::npos) << stream;
  EXPECT_NE(stream.find("height=480"), std::string::npos) << stream;
  EXPECT_NE(stream.find("has_b_frames=0"), std::string::npos) << stream;

  const auto bytes = read_bytes(path);
  ASSERT_NE(find(bytes, "moov"), std::string::npos);
  EXPECT_LT(find(bytes, "moov"), find(bytes, "mdat")) << "index first";
  // The encoder's own settings travel in the stream.
  EXPECT_NE(find(bytes, "bitrate=768"), std::string::npos) << "640 x 480 x 15 / 6 bit/s";
  EXPECT_NE(find(bytes, "keyint=15 "), std::string::npos);
  EXPECT_NE(find(bytes, "bframes=0"), std::string::npos);

  // A clip cut from 2,000 ms starts at zero.
  const std::string first =
      ffprobe({"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time",
               "-read_intervals", "%+#1", "-of", "default=nw=1:nk=1", path.string()});
  EXPECT_EQ(std::stod(first), 0.0) << first;

  // Key frames at most 15 apart.
  const std::string keys = ffprobe({"-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "packet=flags", "-of", "default=nw=1:nk=1", path.string()});
  std::istringstream lines(keys);
  int since_key = 0, longest = 0, count = 0;
  for (std::string line; std::getline(lines, line);) {
    ++count;
    since_key = line.find('K') != std::string::npos ? 0 : since_key + 1;
    longest = std::max(longest, since_key);
  }
  EXPECT_EQ(count, 20);
  EXPECT_LT(longest, 15);
}

TEST(RegionWriters, Mp4RatesFloorAtTenAndSmallOrEmptyFail) {
  vexil_core::testing::TempDir dir("region-mp4");
  std::vector<std::vector<uint8_t>> px{pattern(640, 480, 0), pattern(640, 480, 1)};
  const auto path = dir / "slow.mp4";
  ASSERT_TRUE(rx::write_bgra_mp4(path, 8, views_of(px, 640, 480, {0, 125}), go_on).ok());
  const auto bytes = read_bytes(path);
  EXPECT_NE(find(bytes, "bitrate=512"), std::string::npos) << "8 fps counts as 10";
  EXPECT_NE(find(bytes, "keyint=10 "), std::string::npos);

  std::vector<std::vector<uint8_t>> thin{std::vector<uint8_t>(100 * 4, 255)};
  auto small = rx::write_bgra_mp4(dir / "thin.mp4", 10, views_of(thin, 1, 100, {0}), go_on);
  ASSERT_FALSE(small.ok());
  EXPECT_EQ(small.error().message(), "encoder error: frame size is too small");
  EXPECT_FALSE(std::filesystem::exists(dir / "thin.mp4"));

  char err[512] = {};
  VexilRegionMp4* h = vexil_region_mp4_open((dir / "none.mp4").c_str(), 10, err, sizeof err);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(vexil_region_mp4_finish(h, err, sizeof err));
  EXPECT_STREQ(err, "nothing to write");
  vexil_region_mp4_free(h);
}

// The end time of every frame of an animated WebP file, in milliseconds.
std::vector<int> webp_end_times(const std::filesystem::path& path) {
  const auto bytes = read_bytes(path);
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions opts;
  if (!WebPAnimDecoderOptionsInit(&opts)) return {};
  WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &opts);
  if (dec == nullptr) return {};
  std::vector<int> stamps;
  while (WebPAnimDecoderHasMoreFrames(dec)) {
    uint8_t* buf = nullptr;
    int ts = 0;
    if (!WebPAnimDecoderGetNext(dec, &buf, &ts)) break;
    stamps.push_back(ts);
  }
  WebPAnimDecoderDelete(dec);
  return stamps;
}

TEST(RegionWriters, WebpLoopsAndKeepsTheRecordedTimes) {
  vexil_core::testing::TempDir dir("region-webp");
  std::vector<std::vector<uint8_t>> px;
  for (uint32_t i = 0; i < 5; ++i) px.push_back(pattern(40, 30, i));
  const auto path = dir / "a.webp";
  // Uneven times as a recording has them; the frame 10 ms after its predecessor is left out.
  ASSERT_TRUE(
      rx::write_bgra_webp(path, 100, views_of(px, 40, 30, {0, 250, 260, 700, 1000}), go_on).ok());
  const auto bytes = read_bytes(path);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(find(bytes, "RIFF"), 0u);
  EXPECT_EQ(find(bytes, "WEBP"), 8u);
  const size_t anim = find(bytes, "ANIM");
  ASSERT_NE(anim, std::string::npos);
  EXPECT_EQ(bytes[anim + 12] | (bytes[anim + 13] << 8), 0) << "loop count 0: forever";
  EXPECT_EQ(webp_end_times(path), (std::vector<int>{250, 700, 1000, 1100}))
      << "each frame until the next one's time; the last for the given delay";

  // Frames too close to keep apart: the last of them shows at least 20 ms.
  ASSERT_TRUE(rx::write_bgra_webp(path, 10, views_of(px, 40, 30, {0, 10, 20}), go_on).ok());
  EXPECT_EQ(webp_end_times(path), (std::vector<int>{20, 40}));
}

// The length of a GIF file in milliseconds.
int gif_length_ms(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return -1;
  int t = 0;
  if (DGifSlurp(gif) == GIF_OK) {
    for (int i = 0; i < gif->ImageCount; ++i) {
      GraphicsControlBlock gcb;
      if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) t += gcb.DelayTime * 10;
    }
  }
  DGifCloseFile(gif, &error);
  return t;
}

TEST(RegionExport, TheThreeFormatsOfOneClipLastAsLongAsTheClip) {
  vexil_core::testing::TempDir dir("region-export");
  // About 9.3 s captured at an uneven pace (33 to 61 ms apart), as a busy recording is.
  std::vector<uint64_t> times;
  for (uint64_t t = 0, i = 0; t <= 9300; t += 33 + (i * 7) % 29, ++i) times.push_back(t);
  std::vector<RegionFrame> frames;
  for (uint64_t t : times)
    frames.push_back(
        RegionFrame::from_bgra(t, pattern(64, 48, static_cast<uint32_t>(t % 5)), 64, 48).value());
  for (const uint32_t fps : {10u, 15u}) {
    const auto kept = select_frames(frames, whole(), fps);
    ASSERT_FALSE(kept.empty());
    // The clip lasts from its first kept frame to the end of its last one.
    const double clip_ms = double(kept.back()->t_ms - kept.front()->t_ms) + 1000.0 / fps;
    const double frame_ms = 1000.0 / fps;
    ASSERT_TRUE(
        encode_region_gif_progress(dir / "c.gif", frames, {}, whole(), fps, 75, nullptr).ok());
    auto mp4_written =
        encode_region_mp4_progress(dir / "c.mp4", frames, {}, whole(), fps, 75, nullptr);
    ASSERT_TRUE(mp4_written.ok()) << mp4_written.error();
    ASSERT_TRUE(
        encode_region_webp_progress(dir / "c.webp", frames, {}, whole(), fps, 75, nullptr).ok());
    const double gif = gif_length_ms(dir / "c.gif");
    const auto webp_ends = webp_end_times(dir / "c.webp");
    ASSERT_FALSE(webp_ends.empty());
    const double webp = webp_ends.back();
    const double mp4 = std::stod(ffprobe({"-v", "error", "-show_entries", "format=duration", "-of",
                                          "default=nw=1:nk=1", (dir / "c.mp4").string()})) *
                       1000.0;
    EXPECT_NEAR(gif, clip_ms, frame_ms) << fps;
    EXPECT_NEAR(mp4, clip_ms, frame_ms) << fps;
    EXPECT_NEAR(webp, clip_ms, frame_ms) << fps;
    // One clip, one mode: what the umask leaves of 0666, whatever the format.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const char* name : {"c.gif", "c.mp4", "c.webp"}) {
      struct stat st {};
      ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
    }
  }
}

TEST(RegionWriters, GifTimesLoopAndAbort) {
  vexil_core::testing::TempDir dir("region-gif");
  std::vector<std::vector<uint8_t>> px;
  for (uint32_t i = 0; i < 4; ++i) px.push_back(pattern(48, 32, i));
  const auto path = dir / "a.gif";
  ASSERT_TRUE(
      rx::write_bgra_gif(path, 10, 90, views_of(px, 48, 32, {0, 100, 100, 250}), go_on).ok());

  const auto bytes = read_bytes(path);
  const size_t app = find(bytes, "NETSCAPE2.0");
  ASSERT_NE(app, std::string::npos);
  EXPECT_EQ(bytes[app + 11], 3);
  EXPECT_EQ(bytes[app + 12], 1);
  EXPECT_EQ(bytes[app + 13], 0) << "loop count 0";
  EXPECT_EQ(bytes[app + 14], 0);

  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 48);
  EXPECT_EQ(gif->SHeight, 32);
  std::vector<int> starts;
  int t = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
    starts.push_back(t);
    t += gcb.DelayTime;
  }
  DGifCloseFile(gif, &error);
  EXPECT_EQ(starts, (std::vector<int>{0, 10, 20, 25})) << "0, 0.1, 0.2 (0.1 + interval), 0.25 s";

  char err[512] = {};
  VexilRegionGif* h = vexil_region_gif_open((dir / "b.gif").c_str(), 10, 90, err, sizeof err);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(vexil_region_gif_append_bgra(h, px[0].data(), 48, 32, 0, err, sizeof err));
  vexil_region_gif_abort(h);
  EXPECT_FALSE(vexil_region_gif_append_bgra(h, px[1].data(), 48, 32, 100, err, sizeof err));
  EXPECT_STREQ(err, "cancelled");
  vexil_region_gif_free(h);
}

}  // namespace
}  // namespace vexil_app::region_record
