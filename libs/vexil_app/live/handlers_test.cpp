#include "vexil_app/live/handlers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "native/video_writer_testing.h"
#include "vexil_app/session_store/movie_length.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::live {
namespace {

namespace fs = std::filesystem;
namespace vc = vexil_capture;
using session_store::TrackKind;
using vexil_core::testing::TempDir;

vc::VideoFrame frame(uint32_t w, uint32_t h) {
  vc::VideoFrame f;
  f.width = w;
  f.height = h;
  f.bgra.assign(size_t{w} * h * 4, 0);
  for (size_t i = 0; i < f.bgra.size(); ++i) f.bgra[i] = static_cast<uint8_t>(i / 4);
  return f;
}

TEST(Preview, LongerSideAtMost320) {
  struct Case {
    uint32_t w, h, pw, ph;
  };
  for (const Case& c : {Case{1920, 1080, 320, 180}, Case{640, 480, 320, 240},
                        Case{300, 200, 300, 200}, Case{4, 2000, 2, 320}}) {
    const CameraPreview p = make_preview(frame(c.w, c.h));
    EXPECT_EQ(p.width, c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(p.height, c.ph) << c.w << "x" << c.h;
    EXPECT_EQ(p.bgra.size(), size_t{c.pw} * c.ph * 4);
  }
  // Pixel (x, y) of the preview comes from (x*w/nw, y*h/nh) of the frame.
  const vc::VideoFrame f = frame(640, 480);
  const CameraPreview p = make_preview(f);
  EXPECT_EQ(p.bgra[(size_t{1} * 320 + 3) * 4], f.bgra[(size_t{2} * 640 + 6) * 4]);
}

TEST(CameraHandler, SwitchedOffWritesAndPreviewsNothing) {
  TempDir tmp("handlers");
  auto [tx, rx] = vexil_core::channel<vc::SampleTime>();
  auto enabled = std::make_shared<std::atomic<bool>>(false);
  auto slot = std::make_shared<PreviewSlot>();
  auto cell = std::make_shared<WriterCell>();
  cell->writer.emplace(tmp / "camera.mov", 30);
  auto handler = camera_frame_handler(tx, enabled, slot, cell, std::make_shared<WriteFailure>());
  handler(frame(64, 48));
  EXPECT_FALSE(slot->preview);
  EXPECT_EQ(cell->frames, 0u);
  EXPECT_FALSE(rx.try_recv().ok());
  enabled->store(true);
  handler(frame(64, 48));
  EXPECT_TRUE(slot->preview);
}

TEST(EventHandler, KeyPressesOnlyWhenAsked) {
  for (bool keys : {false, true}) {
    auto [tx, rx] = vexil_core::channel<vc::CaptureEvent>();
    auto handler = event_handler(tx, keys);
    handler(vc::CursorMove{1, 0, 0});
    handler(vc::KeyPress{2, "a"});
    handler(vc::Click{3, 0, 0, vc::MouseButton::Left});
    int presses = 0, total = 0;
    for (auto e = rx.try_recv(); e.ok(); e = rx.try_recv(), ++total)
      presses += std::holds_alternative<vc::KeyPress>(e.value()) ? 1 : 0;
    EXPECT_EQ(total, keys ? 3 : 2);
    EXPECT_EQ(presses, keys ? 1 : 0);
  }
}

TEST(WriterCell, HandOverLeavesTheHandlerNothingToWrite) {
  TempDir tmp("handlers");
  auto [tx, rx] = vexil_core::channel<vc::SampleTime>();
  auto cell = std::make_shared<WriterCell>();
  cell->writer.emplace(tmp / "screen.mov", 60);
  auto count = std::make_shared<std::atomic<uint64_t>>(0);
  auto handler = screen_frame_handler(tx, cell, count, std::make_shared<WriteFailure>(),
                                      std::make_shared<std::atomic<uint64_t>>(0));
  handler(frame(64, 48));
  ASSERT_EQ(count->load(), 1u);
  // Taken while the handler still holds the cell: no waiting on who else holds it.
  uint64_t frames = 0;
  auto taken = take_video_writer(cell, &frames);
  ASSERT_TRUE(taken.ok()) << taken.error().message();
  EXPECT_EQ(frames, 1u);
  handler(frame(64, 48));
  EXPECT_EQ(count->load(), 1u);
  EXPECT_TRUE(taken.value().finish().ok());
  EXPECT_GT(fs::file_size(tmp / "screen.mov"), 0u);
  EXPECT_FALSE(take_video_writer(cell).ok());
}

TEST(WriteFailure, FirstFailureStopsTheWritesAndIsLoggedOncePerKind) {
  TempDir tmp("handlers");
  auto [tx, rx] = vexil_core::channel<vc::SampleTime>();
  auto failure = std::make_shared<WriteFailure>();
  auto cell = std::make_shared<WriterCell>();
  // A folder that does not exist: the movie cannot be created.
  cell->writer.emplace(tmp / "gone" / "screen.mov", 60);
  auto handler = screen_frame_handler(tx, cell, std::make_shared<std::atomic<uint64_t>>(0), failure,
                                      std::make_shared<std::atomic<uint64_t>>(0));
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 50; ++i) handler(frame(64, 48));
  failure->report("event database", vc::CaptureError::other("disk I/O error"));
  failure->report("event database", vc::CaptureError::other("disk I/O error"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(failure->failed.load());
  ASSERT_TRUE(failure->first_error());
  EXPECT_EQ(failure->first_error()->kind(), vc::CaptureError::Kind::Encoder);
  EXPECT_NE(failure->first_error()->message().find("cannot create the movie file"),
            std::string::npos);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("screen movie write failed"), std::string::npos);
  EXPECT_NE(err.find("event database write failed"), std::string::npos);
  EXPECT_FALSE(rx.try_recv().ok());
}

// A take's last moments on a loaded machine: the writer busy with earlier frames drops the last
// ones, or the grab falls silent; the movie and its frame times still reach the stop, with the
// newest picture. A last frame at the stop adds nothing.
TEST(MovieToTheStop, TheNewestPictureRunsTheMovieToTheStop) {
  constexpr uint64_t kMs = 1'000'000;
  struct Case {
    const char* what;
    bool writer_busy;        // the encoder takes no frame after the first
    uint64_t grabbed_to_ms;  // frames every 1/60 s from 0 to here
    uint64_t stop_ms;
    bool frame_added;
  };
  for (const Case& c : {Case{"the grab fell silent", false, 300, 1500, true},
                        Case{"the writer was busy", true, 1500, 1500, true},
                        Case{"the last frame came at the stop", false, 1500, 1510, false}}) {
    SCOPED_TRACE(c.what);
    TempDir tmp("handlers");
    auto [tx, rx] = vexil_core::channel<vc::SampleTime>();
    auto cell = std::make_shared<WriterCell>();
    cell->writer.emplace(tmp / "screen.mov", 60);
    auto counter = std::make_shared<std::atomic<uint64_t>>(0);
    auto dropped = std::make_shared<std::atomic<uint64_t>>(0);
    auto handler =
        screen_frame_handler(tx, cell, counter, std::make_shared<WriteFailure>(), dropped);
    for (uint64_t t = 0; t <= c.grabbed_to_ms * kMs; t += 1'000'000'000 / 60) {
      vc::VideoFrame f = frame(64, 48);
      f.t_ns = t;
      handler(std::move(f));
      // Busy: the encoder takes no frame after the first. Else every frame waits for it, as on
      // a machine that keeps up.
      if (t == 0 && c.writer_busy) vexil_vt_encoder_hold_worker(cell->writer->native_handle(), 1);
      if (t == 0 && !c.writer_busy)
        vexil_vt_encoder_set_drop_when_busy(cell->writer->native_handle(), 0);
    }
    if (c.writer_busy) {
      EXPECT_GT(dropped->load(), 0u);
      vexil_vt_encoder_hold_worker(cell->writer->native_handle(), 0);
    }
    auto events = session_store::EventWriter::create(tmp.path());
    ASSERT_TRUE(events.ok());
    auto added = write_newest_to_the_stop(*cell, c.stop_ms * kMs, 60, kScreenTrack, events.value());
    ASSERT_TRUE(added.ok()) << added.error().message();
    EXPECT_EQ(added.value(), c.frame_added);
    // A second stop finds no newest frame left.
    EXPECT_FALSE(write_newest_to_the_stop(*cell, c.stop_ms * kMs, 60, kScreenTrack, events.value())
                     .value_or(true));
    for (auto sample = rx.try_recv(); sample.ok(); sample = rx.try_recv()) {
      const auto& v = std::get<vc::SampleTime::Video>(sample.value().record);
      ASSERT_TRUE(events.value().append_video_sample(TrackKind::Screen, v.idx, v.t_ns).ok());
    }
    { auto finished = std::move(events.value()); }
    auto movie = take_video_writer(cell);
    ASSERT_TRUE(movie.ok());
    ASSERT_TRUE(finish_movie(movie.value()).ok());
    const auto played = session_store::movie_duration_ms_of_file(tmp / "screen.mov");
    const auto timed = session_store::peek_duration_ms(tmp.path());
    ASSERT_TRUE(played && timed);
    const uint64_t end = c.frame_added ? c.stop_ms : c.grabbed_to_ms;
    EXPECT_NEAR(double(*played), double(end), 20.0);
    EXPECT_NEAR(double(*timed), double(end), 20.0);
  }
}

TEST(FatalError, FirstMessageStays) {
  TelemetryCell t;
  set_fatal_error(t, vc::CaptureError::other("first"));
  set_fatal_error(t, vc::CaptureError::disk_full("second"));
  EXPECT_EQ(t.value.fatal_error, vc::CaptureError::other("first"));
}

// A store that found no room ends the take as a full disk; any other failure keeps its text.
TEST(StoreError, AFullDiskIsTheDiskFullCaseAndTheTextStays) {
  using session_store::SessionError;
  const std::error_code no_room = std::make_error_code(std::errc::no_space_on_device);
  const struct {
    SessionError error;
    vc::CaptureError::Kind kind;
  } cases[] = {
      {SessionError::database("database or disk is full", no_room),
       vc::CaptureError::Kind::DiskFull},
      {SessionError::io_from(no_room), vc::CaptureError::Kind::DiskFull},
      {SessionError::io_from(std::error_code(EDQUOT, std::generic_category())),
       vc::CaptureError::Kind::DiskFull},
      {SessionError::database("disk I/O error"), vc::CaptureError::Kind::Other},
      {SessionError::io_from(std::make_error_code(std::errc::io_error)),
       vc::CaptureError::Kind::Other},
      {SessionError::event_order(5, 3), vc::CaptureError::Kind::Other},
  };
  for (const auto& c : cases) {
    const vc::CaptureError e = store_error(c.error);
    EXPECT_EQ(e.kind(), c.kind) << c.error.message();
    EXPECT_NE(e.message().find(c.error.message()), std::string::npos) << e.message();
  }
}

TEST(DirSize, TwoLevelsNoLinksFollowed) {
  TempDir tmp("handlers");
  fs::create_directories(tmp / "b" / "sub");
  std::ofstream(tmp / "b" / "a") << std::string(100, 'a');
  std::ofstream(tmp / "b" / "sub" / "c") << std::string(23, 'c');
  std::ofstream(tmp / "big") << std::string(5000, 'x');
  fs::create_directory_symlink(tmp.path(), tmp / "b" / "loop");
  uint64_t total = 7;
  add_dir_size(tmp / "b", total);
  // The link itself counts its own (small) size; the folder it leads to is not walked.
  EXPECT_GE(total, 7u + 123u);
  EXPECT_LT(total, 7u + 123u + 5000u);
  uint64_t none = 5;
  add_dir_size(tmp / "missing", none);
  EXPECT_EQ(none, 5u);
}

}  // namespace
}  // namespace vexil_app::live
