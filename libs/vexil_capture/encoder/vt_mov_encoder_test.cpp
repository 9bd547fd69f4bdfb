#include "vexil_capture/encoder/vt_mov_encoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "native/testing/movie_probe.h"
#include "native/video_writer_testing.h"
#include "vexil_core/testing/full_disk.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_capture::encoder {
namespace {

using vexil_core::testing::TempDir;

VideoFrame gray_frame(uint32_t w, uint32_t h, uint64_t t_ns) {
  VideoFrame f;
  f.bgra.assign(static_cast<size_t>(w) * h * 4, 128);
  f.width = w;
  f.height = h;
  f.t_ns = t_ns;
  return f;
}

TEST(VtMovEncoder, AnswersEachFrameItsIndexAndFinishesOnce) {
  TempDir dir("vtmov");
  VtMovEncoder enc(dir / "screen.mov", 60);
  EXPECT_FALSE(enc.dimensions());
  for (uint64_t i = 0; i < 3; ++i) {
    auto r = enc.write_frame(gray_frame(641, 361, 1'000'000'000 + i * 16'666'667));
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(*r, std::optional<uint64_t>(i));
    vexil_vt_encoder_set_drop_when_busy(enc.native_handle(), 0);
  }
  EXPECT_EQ(enc.dimensions(), (std::pair<uint32_t, uint32_t>{640, 360}));
  EXPECT_TRUE(enc.finish().ok());
  EXPECT_TRUE(enc.finish().ok());  // the second does nothing
  EXPECT_FALSE(enc.write_frame(gray_frame(640, 360, 0)).ok());

  auto info = vexil_native::testing::probe_movie(dir / "screen.mov");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->decoded_frames, 3);
  EXPECT_EQ(info->width, 640);
}

TEST(VtMovEncoder, RefusesFramesWithTheEncoderCase) {
  TempDir dir("vtmov");
  VtMovEncoder enc(dir / "screen.mov", 30);
  VideoFrame short_frame = gray_frame(2, 2, 0);
  short_frame.bgra.resize(100);
  auto r = enc.write_frame(short_frame);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), CaptureError::Kind::Encoder);
  EXPECT_EQ(r.error().message(),
            "encoder error: frame data length 100 does not match BGRA size (expected 16)");

  r = enc.write_frame(gray_frame(1, 5, 0));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "encoder error: invalid frame size");
  EXPECT_TRUE(enc.finish().ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "screen.mov"));
}

TEST(VtMovEncoder, PathsTheNativeWriterCannotTake) {
  TempDir dir("vtmov");
  VtMovEncoder not_utf8(dir / "scr\xFF.mov", 30);
  auto r = not_utf8.write_frame(gray_frame(4, 4, 0));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "encoder error: output path is not valid UTF-8");

  VtMovEncoder nul(std::filesystem::path(std::string("scr\0.mov", 8)), 30);
  r = nul.write_frame(gray_frame(4, 4, 0));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "encoder error: output path contains a NUL byte");
}

TEST(VtMovEncoder, NoFrameLeavesNoFile) {
  TempDir dir("vtmov");
  {
    VtMovEncoder enc(dir / "camera.mov", 30);
    EXPECT_TRUE(enc.finish().ok());
  }
  { VtMovEncoder dropped(dir / "camera.mov", 30); }
  EXPECT_FALSE(std::filesystem::exists(dir / "camera.mov"));
}

TEST(VtMovEncoder, DestructionFinishesTheMovie) {
  TempDir dir("vtmov");
  {
    VtMovEncoder enc(dir / "camera.mov", 30);
    ASSERT_TRUE(enc.write_frame(gray_frame(320, 240, 0)).ok());
  }
  auto info = vexil_native::testing::probe_movie(dir / "camera.mov");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->decoded_frames, 1);
}

TEST(VtMovEncoder, AFrameFindingEveryBufferBusyIsDropped) {
  TempDir dir("vtmov");
  VtMovEncoder enc(dir / "screen.mov", 60);
  ASSERT_TRUE(enc.write_frame(gray_frame(320, 240, 0)).ok());
  vexil_vt_encoder_hold_worker(enc.native_handle(), 1);
  // The first frame may still sit in a buffer; at most all buffers are queued before drops begin.
  const int buffers = vexil_vt_encoder_frame_buffers(320, 240, 60);
  std::optional<uint64_t> last;
  int dropped = 0;
  for (uint64_t i = 1; i < static_cast<uint64_t>(buffers) + 4; ++i) {
    auto r = enc.write_frame(gray_frame(320, 240, i * 16'666'667));
    ASSERT_TRUE(r.ok());
    if (r->has_value())
      last = *r;
    else
      ++dropped;
  }
  EXPECT_GE(dropped, 3);
  vexil_vt_encoder_hold_worker(enc.native_handle(), 0);
  ASSERT_TRUE(enc.finish().ok());
  auto info = vexil_native::testing::probe_movie(dir / "screen.mov");
  ASSERT_TRUE(info);
  EXPECT_EQ(static_cast<uint64_t>(info->decoded_frames), *last + 1);
}

// Frames of noise at 30 a second for `secs` seconds into a movie at `path`: the first failure of
// the writer, frames or finish.
std::optional<CaptureError> first_failure(const std::filesystem::path& path, int secs) {
  VtMovEncoder enc(path, 30);
  uint32_t seed = 1;
  for (uint64_t i = 0; i < uint64_t(secs) * 30; ++i) {
    VideoFrame f = gray_frame(320, 240, i * 33'333'333);
    for (uint8_t& b : f.bgra)
      b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    auto r = enc.write_frame(f, VtMovEncoder::WhenBusy::Wait);
    if (!r.ok()) return r.error();
  }
  if (auto finished = enc.finish(); !finished.ok()) return finished.error();
  return std::nullopt;
}

// The file system refusing the movie's bytes for want of room is the disk-full case, wherever the
// writer meets it (a frame's fragment on the encoding thread or the finish), with the writer's
// text: on a file system that fills up, and through the writer's seam where none can be had.
TEST(VtMovEncoder, AFullDiskIsTheDiskFullCase) {
  TempDir dir("vtmov");
  auto check = [](const std::optional<CaptureError>& failure) {
    if (!failure) return 3;
    if (failure->kind() != CaptureError::Kind::DiskFull) return 1;
    // Its text is the writer's, as for any other encoder failure.
    const std::string text = failure->message();
    if (text.rfind("encoder error: movie write failed: ", 0) != 0 ||
        text.find("No space left on device") == std::string::npos)
      return 2;
    return 0;
  };
  const auto full = vexil_core::testing::in_small_file_system(
      dir.path(), 64 << 10, [&] { return check(first_failure(dir / "screen.mov", 3)); });
  if (full) {
    EXPECT_EQ(*full, 0) << "1: another kind, 2: another text, 3: no failure";
  }
  // The header fits; the first fragment (two seconds in) finds the disk full.
  vexil_vt_encoder_fail_writes_after(4096);
  const std::optional<CaptureError> failure = first_failure(dir / "seam.mov", 3);
  vexil_vt_encoder_fail_writes_after(-1);
  ASSERT_TRUE(failure);
  EXPECT_EQ(check(failure), 0) << failure->message();
}

}  // namespace
}  // namespace vexil_capture::encoder
