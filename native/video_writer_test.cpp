#include "native/video_writer.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "native/testing/movie_probe.h"
#include "native/video_writer_testing.h"
#include "vexil_core/testing/temp_dir.h"

namespace {

using vexil_core::testing::TempDir;
using vexil_native::testing::decode_luma;
using vexil_native::testing::probe_movie;

constexpr int64_t kMs = 1'000'000;

std::vector<uint8_t> solid(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = b;
    px[i + 1] = g;
    px[i + 2] = r;
    px[i + 3] = 255;
  }
  return px;
}

// A writer that waits for a free frame buffer, so every frame reaches the movie.
struct Writer {
  explicit Writer(const std::filesystem::path& path, int fps = 60)
      : enc(vexil_vt_encoder_open(path.c_str(), fps, err, sizeof err)) {
    vexil_vt_encoder_set_drop_when_busy(enc, 0);
  }
  ~Writer() { vexil_vt_encoder_free(enc); }
  int append(const std::vector<uint8_t>& px, int w, int h, int64_t t_ns) {
    return vexil_vt_encoder_append_bgra(enc, px.data(), w, h, 0, t_ns, err, sizeof err);
  }
  int finish() { return vexil_vt_encoder_finish(enc, err, sizeof err); }
  VexilVtEncoderImpl* enc;
  char err[512] = {};
};

TEST(VideoWriter, WritesHevcMainWithBt709AndOneKeyFramePerSecond) {
  TempDir dir("venc");
  const auto path = dir / "screen.mov";
  {
    Writer w(path, /*fps=*/0);  // 0 means 60
    const auto red = solid(1920, 1080, 0, 0, 255);
    for (int i = 0; i < 120; ++i)
      ASSERT_EQ(w.append(red, 1920, 1080, i * 16'666'667LL), 1) << w.err;
    EXPECT_EQ(vexil_vt_encoder_frames(w.enc), 120u);
    ASSERT_EQ(w.finish(), 1) << w.err;
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto info = probe_movie(path);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->codec, "hevc");
  EXPECT_EQ(info->profile, "Main");
  EXPECT_EQ(info->codec_tag, "hvc1");
  EXPECT_EQ(info->width, 1920);
  EXPECT_EQ(info->height, 1080);
  EXPECT_EQ(info->pts_ms.size(), 120u);
  EXPECT_EQ(info->decoded_frames, 120);
  EXPECT_EQ(info->decode_errors, 0);
  EXPECT_FALSE(info->has_b_frames);
  EXPECT_EQ(info->primaries, "bt709");
  EXPECT_EQ(info->transfer, "bt709");
  EXPECT_EQ(info->matrix, "bt709");
  EXPECT_EQ(info->range, "tv");
  std::vector<size_t> keys;
  for (size_t i = 0; i < info->key.size(); ++i)
    if (info->key[i]) keys.push_back(i);
  EXPECT_EQ(keys, (std::vector<size_t>{0, 60}));
  EXPECT_NE(info->encoder_settings.find("bitrate=10000"), std::string::npos)
      << info->encoder_settings;
  EXPECT_NE(info->encoder_settings.find("keyint=60"), std::string::npos);
  // The coding-unit analysis the processors here afford reached the encoder.
  cpu_set_t usable;
  CPU_ZERO(&usable);
  ASSERT_EQ(::sched_getaffinity(0, sizeof usable, &usable), 0);
  const bool whole = vexil_vt_encoder_whole_coding_units(CPU_COUNT(&usable), 60, 1920, 1080) != 0;
  EXPECT_NE(info->encoder_settings.find(whole ? "min-cu-size=32" : "min-cu-size=16"),
            std::string::npos)
      << info->encoder_settings;
  EXPECT_EQ(info->encoder_settings.find(" rd=1 ") != std::string::npos, whole)
      << info->encoder_settings;
  const std::string frame_threads =
      " frame-threads=" + std::to_string(vexil_vt_encoder_frame_threads(CPU_COUNT(&usable))) + " ";
  EXPECT_NE(info->encoder_settings.find(frame_threads), std::string::npos)
      << info->encoder_settings;

  // BT.709 puts pure red at Y 63 (BT.601 would give 81).
  auto luma = decode_luma(path, 10);
  ASSERT_TRUE(luma);
  EXPECT_NEAR(luma->at(960, 540), 63, 2);
}

TEST(VideoWriter, BitRateFollowsSizeAndRate) {
  struct Case {
    int w, h, fps;
    uint64_t bits;
  };
  for (const Case& c : {Case{1920, 1080, 60, 10'000'000}, Case{2880, 1800, 60, 24'000'000},
                        Case{3840, 2160, 60, 36'000'000}, Case{640, 480, 30, 10'000'000},
                        Case{3840, 2160, 0, 36'000'000}})
    EXPECT_EQ(vexil_vt_encoder_bit_rate(c.w, c.h, c.fps), c.bits) << c.w << "x" << c.h;
}

// Whole 32x32 coding units where the processors give under 100 ms per megapixel of frame.
TEST(VideoWriter, CodingUnitAnalysisFollowsTheProcessorTimePerFrame) {
  struct Case {
    int processors, fps, w, h, whole;
  };
  for (const Case& c :
       {Case{8, 60, 1920, 1080, 1}, Case{2, 30, 1920, 1080, 1}, Case{8, 30, 1920, 1080, 0},
        Case{16, 60, 1920, 1080, 0}, Case{32, 60, 3840, 2160, 1}, Case{8, 30, 1280, 720, 0},
        Case{1, 30, 640, 360, 0}, Case{12, 60, 1920, 1080, 1}, Case{13, 60, 1920, 1080, 0},
        Case{8, 0, 1920, 1080, 1}, Case{0, 60, 64, 64, 0}})
    EXPECT_EQ(vexil_vt_encoder_whole_coding_units(c.processors, c.fps, c.w, c.h), c.whole)
        << c.processors << " processors, " << c.fps << " fps, " << c.w << "x" << c.h;
}

// libx265's own frame count from 4 processors up; two frames at once on 2 and 3 processors too,
// where one frame's rows leave a processor idle.
TEST(VideoWriter, FrameThreadsFollowTheProcessors) {
  struct Case {
    int processors, frames;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 2}, Case{7, 2},
                        Case{8, 3}, Case{15, 3}, Case{16, 4}, Case{32, 5}, Case{128, 5}})
    EXPECT_EQ(vexil_vt_encoder_frame_threads(c.processors), c.frames) << c.processors;
}

// Half a second of frames may wait, within 128 MiB of pictures, and never fewer than 8.
TEST(VideoWriter, FrameBuffersHoldHalfASecondWithinTheMemoryBudget) {
  struct Case {
    int w, h, fps, buffers;
  };
  for (const Case& c :
       {Case{1920, 1080, 60, 30}, Case{1920, 1080, 30, 15},
        Case{1920, 1080, 25, 13},  // 12.5 frames: rounded up
        Case{3840, 2160, 60, 10},  // 12.4 MB a picture: the budget holds 10
        Case{5120, 2880, 60, 8},   // the budget holds 5: the floor
        Case{640, 360, 10, 8}, Case{640, 360, 120, 60}, Case{1920, 1080, 0, 30},  // no rate: 60
        Case{0, 0, 60, 30}})
    EXPECT_EQ(vexil_vt_encoder_frame_buffers(c.w, c.h, c.fps), c.buffers)
        << c.w << "x" << c.h << " at " << c.fps;
}

TEST(VideoWriter, PresentationTimesStartAtZeroAndRiseStrictly) {
  TempDir dir("venc");
  const auto path = dir / "screen.mov";
  {
    Writer w(path, 30);
    const auto px = solid(64, 64, 40, 80, 120);
    const int64_t start = 5'000 * kMs;  // capture times are on the session clock
    for (int64_t t : {0, 100, 100, 99, 300}) ASSERT_EQ(w.append(px, 64, 64, start + t * kMs), 1);
    ASSERT_EQ(w.finish(), 1) << w.err;
  }
  auto info = probe_movie(path);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->pts_ms.size(), 5u);
  const double expected[] = {0, 100, 101, 102, 300};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(info->pts_ms[i], expected[i], 0.02) << i;
}

TEST(VideoWriter, FramesOfAnotherSizeAreFittedCentredOnBlack) {
  TempDir dir("venc");
  const auto path = dir / "screen.mov";
  {
    Writer w(path);
    ASSERT_EQ(w.append(solid(1921, 1081, 128, 128, 128), 1921, 1081, 0), 1) << w.err;
    EXPECT_EQ(vexil_vt_encoder_width(w.enc), 1920);
    EXPECT_EQ(vexil_vt_encoder_height(w.enc), 1080);
    ASSERT_EQ(w.append(solid(960, 1080, 255, 255, 255), 960, 1080, 20 * kMs), 1) << w.err;
    ASSERT_EQ(w.append(solid(3840, 1080, 255, 255, 255), 3840, 1080, 40 * kMs), 1) << w.err;
    ASSERT_EQ(w.finish(), 1) << w.err;
  }
  auto info = probe_movie(path);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 1920);
  EXPECT_EQ(info->height, 1080);
  EXPECT_EQ(info->decode_errors, 0);

  auto first = decode_luma(path, 0);
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->at(5, 5), first->at(960, 540), 3);  // scaled by 1920/1921: no bars

  auto narrow = decode_luma(path, 1);  // 960 wide, same height: pillars left and right
  ASSERT_TRUE(narrow);
  EXPECT_NEAR(narrow->at(100, 540), 16, 3);
  EXPECT_NEAR(narrow->at(960, 540), 235, 3);
  EXPECT_NEAR(narrow->at(1800, 540), 16, 3);

  auto wide = decode_luma(path, 2);  // halved to 1920 x 540: bars above and below
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->at(960, 100), 16, 3);
  EXPECT_NEAR(wide->at(960, 540), 235, 3);
  EXPECT_NEAR(wide->at(960, 1000), 16, 3);
}

TEST(VideoWriter, ReadsRowsAtTheirStride) {
  TempDir dir("venc");
  const auto path = dir / "screen.mov";
  // 64 red pixels a row, then 16 green ones of padding that must not show.
  std::vector<uint8_t> padded = solid(80, 64, 0, 255, 0);
  for (size_t y = 0; y < 64; ++y)
    for (size_t x = 0; x < 64; ++x) {
      uint8_t* p = &padded[(y * 80 + x) * 4];
      p[0] = 0;
      p[1] = 0;
      p[2] = 255;
    }
  {
    Writer w(path);
    ASSERT_EQ(vexil_vt_encoder_append_bgra(w.enc, padded.data(), 64, 64, 80 * 4, 0, w.err, 512), 1);
    ASSERT_EQ(w.finish(), 1) << w.err;
  }
  auto luma = decode_luma(path, 0);
  ASSERT_TRUE(luma);
  EXPECT_EQ(luma->width, 64);
  EXPECT_NEAR(luma->at(62, 32), 63, 3);
  EXPECT_NEAR(luma->at(0, 32), 63, 3);
}

// The frame buffers' rows are padded to whole vector widths: pictures whose rows are not, with red
// on the left and white on the right, come out unsheared from top to bottom.
TEST(VideoWriter, PicturesKeepTheirRowsAtAnyWidth) {
  struct Case {
    int w, h;
  };
  for (const Case& c : {Case{202, 98}, Case{1366, 768}, Case{64, 64}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TempDir dir("venc");
    const auto path = dir / "screen.mov";
    std::vector<uint8_t> px = solid(c.w, c.h, 255, 255, 255);
    for (size_t y = 0; y < static_cast<size_t>(c.h); ++y)
      for (size_t x = 0; x < static_cast<size_t>(c.w / 2); ++x) {
        uint8_t* q = &px[(y * static_cast<size_t>(c.w) + x) * 4];
        q[0] = q[1] = 0;
      }
    {
      Writer w(path);
      ASSERT_EQ(w.append(px, c.w, c.h, 0), 1) << w.err;
      ASSERT_EQ(w.finish(), 1) << w.err;
    }
    auto luma = decode_luma(path, 0);
    ASSERT_TRUE(luma);
    ASSERT_EQ(luma->width, c.w);
    for (int y : {2, c.h / 2, c.h - 3}) {
      EXPECT_NEAR(luma->at(c.w / 4, y), 63, 4) << "row " << y;
      EXPECT_NEAR(luma->at(c.w * 3 / 4, y), 235, 4) << "row " << y;
    }
  }
}

TEST(VideoWriter, RefusesFramesSmallerThanTwoPixels) {
  TempDir dir("venc");
  Writer w(dir / "screen.mov");
  const auto px = solid(1, 5, 0, 0, 0);
  EXPECT_EQ(w.append(px, 1, 5, 0), 0);
  EXPECT_STREQ(w.err, "invalid frame size");
  EXPECT_EQ(vexil_vt_encoder_frames(w.enc), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "screen.mov"));
}

TEST(VideoWriter, NoFrameLeavesNoFileAndFinishRunsOnce) {
  TempDir dir("venc");
  char err[512] = {};
  VexilVtEncoderImpl* enc = vexil_vt_encoder_open((dir / "camera.mov").c_str(), 30, err, 512);
  ASSERT_NE(enc, nullptr);
  EXPECT_EQ(vexil_vt_encoder_finish(enc, err, 512), 1);
  EXPECT_EQ(vexil_vt_encoder_finish(enc, err, 512), 1);
  vexil_vt_encoder_free(enc);
  EXPECT_FALSE(std::filesystem::exists(dir / "camera.mov"));

  EXPECT_EQ(vexil_vt_encoder_open(nullptr, 30, err, 512), nullptr);
  EXPECT_STREQ(err, "output path is empty");
  EXPECT_EQ(vexil_vt_encoder_width(nullptr), 0);
  EXPECT_EQ(vexil_vt_encoder_frames(nullptr), 0u);
}

TEST(VideoWriter, ErrorTextIsCutToTheBuffer) {
  char err[5];
  std::memset(err, 'x', sizeof err);
  EXPECT_EQ(vexil_vt_encoder_open(nullptr, 30, err, sizeof err), nullptr);
  EXPECT_EQ(std::strlen(err), 4u);  // "output path is empty" cut to four bytes and terminated
  EXPECT_EQ(vexil_vt_encoder_open(nullptr, 30, nullptr, 512), nullptr);  // no buffer: no write
}

TEST(VideoWriter, ReplacesAnExistingFile) {
  TempDir dir("venc");
  const auto path = dir / "screen.mov";
  std::ofstream(path) << std::string(100'000, 'j');
  {
    Writer w(path);
    ASSERT_EQ(w.append(solid(64, 48, 0, 255, 0), 64, 48, 0), 1) << w.err;
    ASSERT_EQ(w.finish(), 1) << w.err;
  }
  auto info = probe_movie(path);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->decoded_frames, 1);
  EXPECT_LT(std::filesystem::file_size(path), 100'000u);
}

TEST(VideoWriter, DropsAFrameAtOnceWhenEveryBufferIsBusy) {
  TempDir dir("venc");
  char err[512] = {};
  VexilVtEncoderImpl* enc = vexil_vt_encoder_open((dir / "screen.mov").c_str(), 60, err, 512);
  vexil_vt_encoder_hold_worker(enc, 1);
  const auto px = solid(640, 360, 10, 20, 30);
  const int buffers = vexil_vt_encoder_frame_buffers(640, 360, 60);
  ASSERT_GE(buffers, 4);
  for (int i = 0; i < buffers; ++i)
    ASSERT_EQ(vexil_vt_encoder_append_bgra(enc, px.data(), 640, 360, 0, i * 16 * kMs, err, 512), 1);
  EXPECT_EQ(vexil_vt_encoder_frames(enc), static_cast<uint64_t>(buffers));

  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(vexil_vt_encoder_append_bgra(enc, px.data(), 640, 360, 0, buffers * 16 * kMs, err, 512),
            1);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));  // no waiting
  EXPECT_EQ(vexil_vt_encoder_frames(enc), static_cast<uint64_t>(buffers));

  vexil_vt_encoder_hold_worker(enc, 0);
  ASSERT_EQ(vexil_vt_encoder_finish(enc, err, 512), 1) << err;
  vexil_vt_encoder_free(enc);
  auto info = probe_movie(dir / "screen.mov");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->decoded_frames, buffers);
}

TEST(VideoWriter, WithoutAUsableRenderNodeLibx265Encodes) {
  TempDir dir("venc");
  const auto not_a_device = dir / "renderD128";
  std::ofstream(not_a_device) << "plain file";
  for (const std::filesystem::path& node : {dir / "missing" / "renderD128", not_a_device}) {
    SCOPED_TRACE(node.string());
    const auto path = dir / "screen.mov";
    {
      Writer w(path);
      vexil_vt_encoder_set_render_node(w.enc, node.c_str());
      const auto grey = solid(320, 240, 128, 128, 128);
      for (int i = 0; i < 3; ++i) ASSERT_EQ(w.append(grey, 320, 240, i * 16 * kMs), 1) << w.err;
      EXPECT_STREQ(vexil_vt_encoder_codec_name(w.enc), "libx265");
      ASSERT_EQ(w.finish(), 1) << w.err;
    }
    auto info = probe_movie(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->codec, "hevc");
    EXPECT_EQ(info->profile, "Main");
    EXPECT_EQ(info->decoded_frames, 3);
  }
}

// The encoder's threads stay on the processors the process was given (libx265 on its own widens
// them to the whole memory node, which would make a `taskset` run use every processor).
TEST(VideoWriter, EncoderThreadsStayOnTheProcessorsGiven) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor: nothing to narrow";
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  TempDir dir("venc");
  const auto path = dir / "screen.mov";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(2);
    char err[512];
    VexilVtEncoderImpl* enc = vexil_vt_encoder_open(path.c_str(), 60, err, sizeof err);
    vexil_vt_encoder_set_drop_when_busy(enc, 0);
    const auto px = solid(640, 360, 10, 20, 30);
    for (int i = 0; i < 40; ++i)
      if (vexil_vt_encoder_append_bgra(enc, px.data(), 640, 360, 0, i * 16 * kMs, err, 512) == 0)
        ::_exit(3);
    // Every thread, the encoder's included, while they still run.
    int wider = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      cpu_set_t set;
      CPU_ZERO(&set);
      const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
      if (::sched_getaffinity(tid, sizeof set, &set) == 0 && !CPU_EQUAL(&set, &one)) ++wider;
    }
    if (vexil_vt_encoder_finish(enc, err, sizeof err) != 1) ::_exit(4);
    ::_exit(wider == 0 ? 0 : 10 + std::min(wider, 100));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2, 3, 4: set-up failed; 10 + n: n threads elsewhere";
}

TEST(VideoWriter, ProfileLadderFallsBackToMain10) {
  TempDir dir("venc");
  const auto path = dir / "screen.mov";
  {
    Writer w(path);
    vexil_vt_encoder_refuse_profiles(w.enc, 0b001);
    const auto red = solid(320, 240, 0, 0, 255);
    ASSERT_EQ(w.append(red, 320, 240, 0), 1) << w.err;
    ASSERT_EQ(w.finish(), 1) << w.err;
  }
  auto info = probe_movie(path);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->profile, "Main 10");
  EXPECT_EQ(info->pixel_format, "yuv420p10le");
  auto luma = decode_luma(path, 0);
  ASSERT_TRUE(luma);
  EXPECT_NEAR(luma->at(160, 120), 63, 2);
}

TEST(VideoWriter, NoProfileOpeningIsTheNoHevcError) {
  TempDir dir("venc");
  Writer w(dir / "screen.mov");
  vexil_vt_encoder_refuse_profiles(w.enc, 0b111);
  EXPECT_EQ(w.append(solid(64, 64, 0, 0, 0), 64, 64, 0), 0);
  EXPECT_STREQ(w.err, "libx265 cannot add the HEVC input (the device may not support it)");
  EXPECT_FALSE(std::filesystem::exists(dir / "screen.mov"));
  // The next frame tries again from the start.
  vexil_vt_encoder_refuse_profiles(w.enc, 0);
  EXPECT_EQ(w.append(solid(64, 64, 0, 0, 0), 64, 64, 0), 1) << w.err;
  EXPECT_EQ(w.finish(), 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "screen.mov"));
}

// The top-level boxes of a fragmented movie that are complete on disk.
std::vector<std::string> complete_boxes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const uint64_t size = (uint64_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    if (size < 8 || at + size > bytes.size()) break;
    out.emplace_back(bytes.data() + at + 4, 4);
    at += size;
  }
  return out;
}

// The width and height of the first track header with a picture size (16.16 fixed point).
std::pair<uint32_t, uint32_t> tkhd_size(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = bytes.find("tkhd");
  if (at == std::string::npos || at < 4) return {0, 0};
  const size_t box = at - 4;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + box);
  const size_t off = p[8] == 1 ? 96 : 84;
  auto be32 = [&](size_t o) {
    return (uint32_t{p[o]} << 24) | (uint32_t{p[o + 1]} << 16) | (uint32_t{p[o + 2]} << 8) |
           p[o + 3];
  };
  return {be32(off) >> 16, be32(off + 4) >> 16};
}

TEST(VideoWriter, AKilledWriterLeavesItsFinishedFragmentsPlayable) {
  TempDir dir("venc");
  const auto path = dir / "screen.mov";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writes 1080p frames until it is killed.
    char err[512];
    VexilVtEncoderImpl* enc = vexil_vt_encoder_open(path.c_str(), 60, err, sizeof err);
    vexil_vt_encoder_set_drop_when_busy(enc, 0);
    std::vector<uint8_t> px = solid(1920, 1080, 50, 100, 150);
    for (int64_t i = 0;; ++i) {
      px[static_cast<size_t>(i % 1080) * 1920 * 4] ^= 0xFF;  // a little motion
      if (vexil_vt_encoder_append_bgra(enc, px.data(), 1920, 1080, 0, i * 16'666'667LL, err,
                                       sizeof err) == 0)
        ::_exit(3);
    }
  }
  // Two finished fragments: ftyp, moov, then moof + mdat twice.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  size_t fragments = 0;
  while (fragments < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fragments = 0;
    for (const auto& type : complete_boxes(path)) fragments += type == "mdat";
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(fragments, 2u);

  auto info = probe_movie(path);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 1920);
  EXPECT_EQ(info->height, 1080);
  EXPECT_GE(info->decoded_frames, 2 * 120);  // two fragments of at least two seconds
  EXPECT_EQ(info->decode_errors, 0);
  EXPECT_EQ(tkhd_size(path), (std::pair<uint32_t, uint32_t>{1920, 1080}));
}

}  // namespace
