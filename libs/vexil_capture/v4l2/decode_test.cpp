#include "vexil_capture/v4l2/decode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "vexil_capture/testing/camera_reference.h"
#include "vexil_core/testing/testdata.h"

namespace vexil_capture::v4l2 {
namespace {

std::vector<uint8_t> read_testdata(const std::string& name) {
  std::ifstream in(vexil_core::testing::testdata_dir().string() + "/camera/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = uint8_t(rng());
  return v;
}

// The literal rule: to RGB, then to BGRA.
std::vector<uint8_t> reference(FrameFormat f, uint32_t w, uint32_t h,
                               const std::vector<uint8_t>& data) {
  auto rgb = testing::reference_rgb(f, w, h, data);
  EXPECT_TRUE(rgb);
  return rgb ? testing::reference_bgra(*rgb, w, h) : std::vector<uint8_t>();
}

TEST(CameraDecode, RecordedYuyvFrame) {
  const std::vector<uint8_t> data = read_testdata("yuyv_64x48.raw");
  ASSERT_EQ(data.size(), 64u * 48 * 2);
  FrameDecoder decoder;
  auto frame = decoder.decode(FrameFormat::Yuyv, 64, 48, data);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->bgra.size(), 64u * 48 * 4);
  // Rows 0-7: Y 235, U = V = 128 is white; rows 8-15: Y 16 is black.
  for (size_t i = 0; i < 64 * 8; ++i) {
    ASSERT_EQ(frame->bgra[4 * i], 255);
    ASSERT_EQ(frame->bgra[4 * i + 1], 255);
    ASSERT_EQ(frame->bgra[4 * i + 2], 255);
  }
  for (size_t i = 64 * 8; i < 64 * 16; ++i) {
    ASSERT_EQ(frame->bgra[4 * i], 0);
    ASSERT_EQ(frame->bgra[4 * i + 1], 0);
    ASSERT_EQ(frame->bgra[4 * i + 2], 0);
    ASSERT_EQ(frame->bgra[4 * i + 3], 255);
  }
  EXPECT_EQ(frame->bgra, reference(FrameFormat::Yuyv, 64, 48, data));
}

TEST(CameraDecode, FastPathsEqualTheLiteralRule) {
  struct Case {
    FrameFormat format;
    uint32_t w, h;
    size_t bytes;
  } cases[] = {
      {FrameFormat::Yuyv, 1, 1, 4},    {FrameFormat::Yuyv, 7, 3, 44},
      {FrameFormat::Yuyv, 8, 2, 32},   {FrameFormat::Yuyv, 37, 5, 372},
      {FrameFormat::Yuyv, 64, 4, 520}, {FrameFormat::Nv12, 2, 2, 6},
      {FrameFormat::Nv12, 6, 4, 36},   {FrameFormat::Nv12, 18, 6, 162},
      {FrameFormat::Nv12, 64, 8, 768}, {FrameFormat::Grey, 5, 3, 15},
      {FrameFormat::Rgb24, 5, 3, 45},  {FrameFormat::Bgr24, 5, 3, 46},
  };
  FrameDecoder decoder;
  uint32_t seed = 1;
  for (const Case& c : cases) {
    // Random bytes, and the extremes where the clamp and the saturation must agree.
    for (std::vector<uint8_t> data :
         {random_bytes(c.bytes, seed++), std::vector<uint8_t>(c.bytes, 0),
          std::vector<uint8_t>(c.bytes, 255)}) {
      auto frame = decoder.decode(c.format, c.w, c.h, data);
      ASSERT_TRUE(frame) << int(c.format) << " " << c.w << "x" << c.h;
      EXPECT_EQ(frame->bgra, reference(c.format, c.w, c.h, data))
          << int(c.format) << " " << c.w << "x" << c.h;
    }
  }
}

TEST(CameraDecode, FramesThatBreakTheirFormatAreDropped) {
  struct Case {
    const char* name;
    FrameFormat format;
    uint32_t w, h;
    size_t bytes;
  } cases[] = {
      {"YUYV not a multiple of 4", FrameFormat::Yuyv, 4, 2, 18},
      {"YUYV short", FrameFormat::Yuyv, 4, 2, 12},
      {"NV12 odd width", FrameFormat::Nv12, 3, 2, 9},
      {"NV12 odd height", FrameFormat::Nv12, 4, 3, 18},
      {"NV12 one byte long", FrameFormat::Nv12, 4, 2, 13},
      {"grey short", FrameFormat::Grey, 4, 2, 7},
      {"RGB short", FrameFormat::Rgb24, 4, 2, 23},
      {"zero size", FrameFormat::Grey, 0, 2, 8},
      {"huge size", FrameFormat::Yuyv, 100000, 100000, 16},
  };
  FrameDecoder decoder;
  for (const Case& c : cases) {
    EXPECT_FALSE(decoder.decode(c.format, c.w, c.h, std::vector<uint8_t>(c.bytes, 128))) << c.name;
  }
}

TEST(CameraDecode, RecordedMjpegFrames) {
  const std::vector<uint8_t> jpeg = read_testdata("frame_320x240.jpg");
  const std::vector<uint8_t> no_dht = read_testdata("frame_320x240_nodht.jpg");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_LT(no_dht.size(), jpeg.size());
  FrameDecoder decoder;
  // The size comes from the JPEG header, not from what the caller says.
  auto frame = decoder.decode(FrameFormat::Mjpeg, 1280, 720, jpeg);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 320u);
  EXPECT_EQ(frame->height, 240u);
  ASSERT_EQ(frame->bgra.size(), 320u * 240 * 4);
  for (size_t i = 3; i < frame->bgra.size(); i += 4) ASSERT_EQ(frame->bgra[i], 255);
  // A frame without Huffman tables decodes with the standard ones: the same pixels.
  auto bare = decoder.decode(FrameFormat::Mjpeg, 320, 240, no_dht);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->bgra, frame->bgra);
}

TEST(CameraDecode, DamagedJpegFramesAreDropped) {
  const std::vector<uint8_t> jpeg = read_testdata("frame_320x240.jpg");
  ASSERT_GT(jpeg.size(), 1000u);
  std::vector<uint8_t> huge = jpeg;
  // The frame header (SOF0) claims 65000 × 65000 pixels.
  for (size_t i = 0; i + 9 < huge.size(); ++i) {
    if (huge[i] == 0xff && huge[i + 1] == 0xc0) {
      huge[i + 5] = huge[i + 7] = 0xfd;
      huge[i + 6] = huge[i + 8] = 0xe8;
      break;
    }
  }
  const std::vector<std::vector<uint8_t>> damaged = {
      {jpeg.begin(), jpeg.begin() + jpeg.size() / 2},  // truncated in the scan
      {jpeg.begin(), jpeg.begin() + 100},              // truncated in the header
      {},
      random_bytes(4096, 7),
      huge,
  };
  FrameDecoder decoder;
  for (size_t i = 0; i < damaged.size(); ++i) {
    EXPECT_FALSE(decoder.decode(FrameFormat::Mjpeg, 320, 240, damaged[i])) << "case " << i;
  }
  // The decoder still works afterwards.
  EXPECT_TRUE(decoder.decode(FrameFormat::Mjpeg, 320, 240, jpeg));
}

}  // namespace
}  // namespace vexil_capture::v4l2
