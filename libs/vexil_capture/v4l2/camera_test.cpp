#include "vexil_capture/v4l2/camera.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "vexil_capture/clock.h"
#include "vexil_capture/testing/fake_camera.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/poll.h"

namespace vexil_capture::v4l2 {
namespace {

using namespace std::chrono_literals;
using testing::FakeCamera;
using vexil_core::testing::poll_until;

// A 4 × 2 YUYV frame, white (Y 235, U = V = 128).
CameraFrame white_yuyv() {
  CameraFrame f{FrameFormat::Yuyv, 4, 2, std::vector<uint8_t>(16)};
  for (size_t i = 0; i < f.data.size(); ++i) f.data[i] = i % 2 == 0 ? 235 : 128;
  return f;
}

// A 3 × 2 NV12 frame: an odd width, which NV12 cannot have.
CameraFrame odd_nv12() { return {FrameFormat::Nv12, 3, 2, std::vector<uint8_t>(9, 128)}; }

struct Frames {
  std::mutex mu;
  std::vector<VideoFrame> got;
  FrameSink sink() {
    return [this](VideoFrame f) {
      std::lock_guard lock(mu);
      got.push_back(std::move(f));
    };
  }
  size_t size() {
    std::lock_guard lock(mu);
    return got.size();
  }
};

std::optional<CaptureStatus> wait_for_setup(V4l2CameraCapturer& c) {
  std::optional<CaptureStatus> r;
  poll_until([&] { return (r = c.take_setup_result()).has_value(); });
  return r;
}

TEST(CameraCapturer, SetupResults) {
  const BackendError busy{false, "format refused"};
  struct Case {
    const char* name;
    std::vector<std::optional<BackendError>> opens;
    std::optional<BackendError> start_error;
    const char* want_error;  // null: success
    size_t want_requests;
    std::optional<FrameFormat> last_format;
  } cases[] = {
      {"MJPEG opens", {}, std::nullopt, nullptr, 1, FrameFormat::Mjpeg},
      {"MJPEG fails, YUYV opens", {busy}, std::nullopt, nullptr, 2, FrameFormat::Yuyv},
      {"all three fail",
       {BackendError{false, "first"}, BackendError{false, "second"}, BackendError{false, "third"}},
       std::nullopt,
       "capture target unavailable: no camera device is available: third (check that a camera is "
       "connected and that your user can open /dev/video*)",
       3,
       std::nullopt},
      {"EACCES",
       {BackendError{true, "Permission denied"}},
       std::nullopt,
       "missing capture permission: Camera — your user cannot open the /dev/video* device; add it "
       "to the “video” group, then try again (the permissions window shows what to fix)",
       1,
       FrameFormat::Mjpeg},
      {"stream does not start",
       {},
       BackendError{false, "Device or resource busy"},
       "capture target unavailable: failed to open camera: Device or resource busy (quit other "
       "programs that use the camera)",
       1,
       FrameFormat::Mjpeg},
  };
  for (const Case& c : cases) {
    auto camera = std::make_shared<FakeCamera>();
    camera->open_results = c.opens;
    camera->start_error = c.start_error;
    V4l2CameraCapturer capturer(0, 1280, 720, testing::fake_camera_factory(camera));
    Frames frames;
    ASSERT_TRUE(capturer.start(frames.sink()).ok()) << c.name;
    auto setup = wait_for_setup(capturer);
    ASSERT_TRUE(setup) << c.name;
    if (c.want_error) {
      ASSERT_FALSE(setup->ok()) << c.name;
      EXPECT_EQ(setup->error().message(), c.want_error) << c.name;
    } else {
      EXPECT_TRUE(setup->ok()) << c.name;
    }
    EXPECT_TRUE(capturer.stop().ok()) << c.name;
    std::lock_guard lock(camera->mu);
    ASSERT_EQ(camera->requests.size(), c.want_requests) << c.name;
    EXPECT_EQ(camera->requests.back().format, c.last_format) << c.name;
    EXPECT_EQ(camera->requests[0].width, 1280u);
    EXPECT_EQ(camera->requests[0].frames_per_second, 30u);
  }
}

TEST(CameraCapturer, FramesWaitForTheOriginAndKeepTheFirstOne) {
  auto camera = std::make_shared<FakeCamera>();
  camera->frames = {odd_nv12(), white_yuyv()};
  V4l2CameraCapturer capturer(0, 4, 2, testing::fake_camera_factory(camera));
  Frames frames;
  ASSERT_TRUE(capturer.start(frames.sink()).ok());
  ASSERT_TRUE(wait_for_setup(capturer)->ok());
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(frames.size(), 0u) << "a frame before the origin";

  const int64_t origin = clock::monotonic_now_ns() - 5'000'000'000;
  capturer.begin(origin);
  capturer.begin(clock::monotonic_now_ns());  // ignored
  ASSERT_TRUE(poll_until([&] { return frames.size() >= 1; }));
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(capturer.stop().ok());
  // The odd-width NV12 frame is dropped, the next one delivered.
  ASSERT_EQ(frames.got.size(), 1u);
  const VideoFrame& f = frames.got[0];
  EXPECT_EQ(f.width, 4u);
  EXPECT_EQ(f.height, 2u);
  EXPECT_GE(f.t_ns, 5'000'000'000u);
  EXPECT_EQ(f.bgra, std::vector<uint8_t>(4 * 2 * 4, 255));
}

TEST(CameraCapturer, StopBeforeBeginDeliversNothing) {
  auto camera = std::make_shared<FakeCamera>();
  camera->frames = {white_yuyv(), white_yuyv()};
  V4l2CameraCapturer capturer(0, 4, 2, testing::fake_camera_factory(camera));
  Frames frames;
  ASSERT_TRUE(capturer.start(frames.sink()).ok());
  ASSERT_TRUE(wait_for_setup(capturer)->ok());
  // Stop wakes the wait for begin (a stop that waited for a begin would never return).
  ASSERT_TRUE(capturer.stop().ok());
  EXPECT_EQ(frames.size(), 0u);
  std::lock_guard lock(camera->mu);
  EXPECT_EQ(camera->served, 0u);  // nothing is read before begin
  EXPECT_EQ(camera->stops, 1);
}

TEST(CameraCapturer, SetupResultIsTakenOnce) {
  auto camera = std::make_shared<FakeCamera>();
  camera->open_delay = 300ms;
  V4l2CameraCapturer capturer(0, 640, 480, testing::fake_camera_factory(camera));
  EXPECT_FALSE(capturer.take_setup_result());  // not started
  ASSERT_TRUE(capturer.start([](VideoFrame) {}).ok());
  EXPECT_FALSE(capturer.take_setup_result());  // the thread has not reported yet
  auto setup = wait_for_setup(capturer);
  ASSERT_TRUE(setup && setup->ok());
  EXPECT_FALSE(capturer.take_setup_result());  // already taken
  EXPECT_TRUE(capturer.stop().ok());
  EXPECT_TRUE(capturer.stop().ok());
}

TEST(CameraCapturer, SecondStartStopsTheFirstThread) {
  auto camera = std::make_shared<FakeCamera>();
  V4l2CameraCapturer capturer(0, 0, 0, testing::fake_camera_factory(camera));
  EXPECT_EQ(capturer.width(), 2u);
  EXPECT_EQ(capturer.height(), 2u);
  EXPECT_TRUE(capturer.stop().ok());  // never started
  ASSERT_TRUE(capturer.start([](VideoFrame) {}).ok());
  ASSERT_TRUE(wait_for_setup(capturer)->ok());
  ASSERT_TRUE(capturer.start([](VideoFrame) {}).ok());
  ASSERT_TRUE(wait_for_setup(capturer)->ok());
  {
    std::lock_guard lock(camera->mu);
    EXPECT_EQ(camera->stops, 1) << "the first thread still holds the camera";
    EXPECT_EQ(camera->requests.at(0).width, 2u);
  }
  EXPECT_TRUE(capturer.stop().ok());
  std::lock_guard lock(camera->mu);
  EXPECT_EQ(camera->stops, 2);
}

TEST(CameraCapturer, AThrowingSinkIsReportedByStop) {
  auto camera = std::make_shared<FakeCamera>();
  camera->frames = {white_yuyv()};
  V4l2CameraCapturer capturer(0, 4, 2, testing::fake_camera_factory(camera),
                              clock::monotonic_now_ns());
  std::atomic<bool> called{false};
  ASSERT_TRUE(capturer
                  .start([&](VideoFrame) {
                    called = true;
                    throw std::runtime_error("writer gone");
                  })
                  .ok());
  ASSERT_TRUE(poll_until([&] { return called.load(); }));
  auto stopped = capturer.stop();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().detail(), "camera capture thread panicked");
}

TEST(CameraList, NamesAndIndices) {
  FakeCamera camera;
  camera.devices = {{"0", "USB Camera"}, {"2", "   "}, {"usb-x", ""}};
  auto factory = testing::fake_camera_factory(std::shared_ptr<FakeCamera>(&camera, [](auto*) {}));
  auto backend = factory();
  auto list = list_camera_devices(*backend);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(*list, (std::vector<CameraDevice>{
                       {"0", "USB Camera", 0}, {"2", "Camera 2", 2}, {"usb-x", "Camera 3", 2}}));

  camera.list_error = "no /dev";
  auto failed = list_camera_devices(*backend);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(),
            "capture target unavailable: could not enumerate cameras: no /dev");
}

}  // namespace
}  // namespace vexil_capture::v4l2
