#include "vexil_capture/v4l2/device.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/testdata.h"

namespace vexil_capture::v4l2 {
namespace {

using namespace std::chrono_literals;

uint32_t fourcc(const std::string& s) {
  return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
}

// The recorded answers of a common USB camera, in the driver's order.
std::vector<FormatOption> recorded_usb_camera() {
  std::ifstream in(vexil_core::testing::testdata_dir().string() + "/camera/usb_camera_formats.txt");
  std::vector<FormatOption> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, interval;
    FormatOption o;
    fields >> name >> o.width >> o.height;
    o.fourcc = fourcc(name);
    while (fields >> interval) {
      const size_t slash = interval.find('/');
      o.intervals.emplace_back(std::stoul(interval.substr(0, slash)),
                               std::stoul(interval.substr(slash + 1)));
    }
    out.push_back(std::move(o));
  }
  return out;
}

// A camera device played from a script: it answers the enumeration from recorded options, keeps
// the format it was set to, and serves `frames` buffers, then nothing (poll waits its timeout).
class ScriptedIo final : public V4l2Io {
 public:
  struct State {
    std::mutex mu;
    std::vector<std::string> log;  // the calls in order
    std::vector<FormatOption> options = recorded_usb_camera();
    std::map<unsigned long, int> fail;  // ioctl request -> errno
    int open_errno = 0;
    int frames = 0;
    int polls = 0;  // polls begun
    v4l2_pix_format current{};
    std::optional<std::pair<uint32_t, uint32_t>> interval;
  };

  explicit ScriptedIo(std::shared_ptr<State> s) : s_(std::move(s)) {
    s_->current.pixelformat = V4L2_PIX_FMT_YUYV;
    s_->current.width = 640;
    s_->current.height = 480;
  }

  std::vector<uint32_t> video_nodes() override { return {0, 1}; }

  int open_node(uint32_t n) override {
    note("open " + std::to_string(n));
    return s_->open_errno ? -s_->open_errno : int(10 + n);
  }

  void close(int) override { note("close"); }

  int ioctl(int fd, unsigned long request, void* arg) override {
    std::lock_guard lock(s_->mu);
    if (auto it = s_->fail.find(request); it != s_->fail.end()) {
      s_->log.push_back(name_of(request) + " failed");
      return -it->second;
    }
    switch (request) {
      case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        const bool camera = fd == 10;  // /dev/video1 is the same camera's metadata node
        std::strcpy(reinterpret_cast<char*>(cap->card), camera ? "HD Pro Webcam" : "HD Pro Meta");
        cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING |
                            V4L2_CAP_DEVICE_CAPS;
        cap->device_caps =
            (camera ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_META_CAPTURE) | V4L2_CAP_STREAMING;
        return 0;
      }
      case VIDIOC_ENUM_FMT: {
        auto* d = static_cast<v4l2_fmtdesc*>(arg);
        std::vector<uint32_t> formats;
        for (const FormatOption& o : s_->options) {
          if (std::find(formats.begin(), formats.end(), o.fourcc) == formats.end()) {
            formats.push_back(o.fourcc);
          }
        }
        if (d->index >= formats.size()) return -EINVAL;
        d->pixelformat = formats[d->index];
        return 0;
      }
      case VIDIOC_ENUM_FRAMESIZES: {
        auto* f = static_cast<v4l2_frmsizeenum*>(arg);
        uint32_t i = 0;
        for (const FormatOption& o : s_->options) {
          if (o.fourcc != f->pixel_format || i++ != f->index) continue;
          f->type = V4L2_FRMSIZE_TYPE_DISCRETE;
          f->discrete = {o.width, o.height};
          return 0;
        }
        return -EINVAL;
      }
      case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* f = static_cast<v4l2_frmivalenum*>(arg);
        for (const FormatOption& o : s_->options) {
          if (o.fourcc != f->pixel_format || o.width != f->width || o.height != f->height) continue;
          if (f->index >= o.intervals.size()) return -EINVAL;
          f->type = V4L2_FRMIVAL_TYPE_DISCRETE;
          f->discrete = {o.intervals[f->index].first, o.intervals[f->index].second};
          return 0;
        }
        return -EINVAL;
      }
      case VIDIOC_G_FMT:
        static_cast<v4l2_format*>(arg)->fmt.pix = s_->current;
        break;
      case VIDIOC_S_FMT:
        s_->current = static_cast<v4l2_format*>(arg)->fmt.pix;
        break;
      case VIDIOC_S_PARM: {
        const auto& t = static_cast<v4l2_streamparm*>(arg)->parm.capture.timeperframe;
        s_->interval = std::pair{t.numerator, t.denominator};
        break;
      }
      case VIDIOC_REQBUFS:
        s_->log.push_back("REQBUFS " +
                          std::to_string(static_cast<v4l2_requestbuffers*>(arg)->count));
        return 0;
      case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        b->length = kBufferBytes;
        b->m.offset = b->index * kBufferBytes;
        break;
      }
      case VIDIOC_DQBUF: {
        if (s_->frames == 0) return -EAGAIN;
        --s_->frames;
        auto* b = static_cast<v4l2_buffer*>(arg);
        b->index = 1;
        b->bytesused = kBufferBytes;
        break;
      }
      default:
        break;
    }
    s_->log.push_back(name_of(request));
    return 0;
  }

  void* mmap(size_t length, int, off_t offset) override {
    note("mmap");
    auto& buffer = buffers_[offset];
    buffer.assign(length, 0x80);
    return buffer.data();
  }

  void munmap(void*, size_t) override { note("munmap"); }

  int poll(int, int timeout_ms) override {
    {
      std::lock_guard lock(s_->mu);
      ++s_->polls;
      if (s_->frames > 0) return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return 0;
  }

  static constexpr uint32_t kBufferBytes = 4096;

 private:
  static std::string name_of(unsigned long request) {
    switch (request) {
      case VIDIOC_QUERYCAP:
        return "QUERYCAP";
      case VIDIOC_ENUM_FMT:
        return "ENUM_FMT";
      case VIDIOC_ENUM_FRAMESIZES:
        return "ENUM_FRAMESIZES";
      case VIDIOC_ENUM_FRAMEINTERVALS:
        return "ENUM_FRAMEINTERVALS";
      case VIDIOC_G_FMT:
        return "G_FMT";
      case VIDIOC_S_FMT:
        return "S_FMT";
      case VIDIOC_S_PARM:
        return "S_PARM";
      case VIDIOC_REQBUFS:
        return "REQBUFS";
      case VIDIOC_QUERYBUF:
        return "QUERYBUF";
      case VIDIOC_QBUF:
        return "QBUF";
      case VIDIOC_DQBUF:
        return "DQBUF";
      case VIDIOC_STREAMON:
        return "STREAMON";
      case VIDIOC_STREAMOFF:
        return "STREAMOFF";
      default:
        return "ioctl";
    }
  }
  void note(std::string what) {
    std::lock_guard lock(s_->mu);
    s_->log.push_back(std::move(what));
  }

  std::shared_ptr<State> s_;
  std::map<off_t, std::vector<uint8_t>> buffers_;
};

// The calls of `log` that are not part of the format enumeration.
std::vector<std::string> streaming_calls(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& call : log) {
    if (call.rfind("ENUM_", 0) == 0 || call == "QUERYCAP") continue;
    out.push_back(call);
  }
  return out;
}

TEST(V4l2Formats, ClosestTo1280x720At30FromARecordedCamera) {
  const std::vector<FormatOption> options = recorded_usb_camera();
  ASSERT_EQ(options.size(), 19u);
  struct Case {
    std::optional<uint32_t> fourcc;
    uint32_t w, h;
    FormatChoice want;
  } cases[] = {
      {fourcc("MJPG"), 1280, 720, {fourcc("MJPG"), 1280, 720, std::pair{1u, 30u}}},
      // YUYV has 1280 × 720 only at 10 fps and slower: the size wins, then the rate nearest 30.
      {fourcc("YUYV"), 1280, 720, {fourcc("YUYV"), 1280, 720, std::pair{1u, 10u}}},
      {fourcc("MJPG"), 1300, 700, {fourcc("MJPG"), 1280, 720, std::pair{1u, 30u}}},
      {fourcc("YUYV"), 2, 2, {fourcc("YUYV"), 160, 90, std::pair{1u, 30u}}},
      {std::nullopt, 1920, 1080, {fourcc("MJPG"), 1920, 1080, std::pair{1u, 30u}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_format(options, c.fourcc, c.w, c.h, 30), c.want) << c.w << "x" << c.h;
  }
  EXPECT_FALSE(choose_format(options, fourcc("NV12"), 1280, 720, 30));
}

TEST(V4l2Backend, OpensTheClosestFormatAndSetsTheRate) {
  auto state = std::make_shared<ScriptedIo::State>();
  V4l2Backend backend(std::make_unique<ScriptedIo>(state));
  ASSERT_TRUE(backend.open(0, {FrameFormat::Mjpeg, 1280, 720, 30}).ok());
  EXPECT_EQ(state->current.pixelformat, V4L2_PIX_FMT_MJPEG);
  EXPECT_EQ(state->current.width, 1280u);
  EXPECT_EQ(state->current.height, 720u);
  EXPECT_EQ(state->interval, (std::pair{1u, 30u}));

  // The camera's own choice: what G_FMT reports, with nothing set.
  state->log.clear();
  state->current = {};
  state->current.pixelformat = V4L2_PIX_FMT_YUYV;
  state->current.width = 640;
  state->current.height = 480;
  ASSERT_TRUE(backend.open(0, {std::nullopt, 1280, 720, 30}).ok());
  EXPECT_EQ(std::count(state->log.begin(), state->log.end(), "S_FMT"), 0);
  EXPECT_EQ(state->current.width, 640u);

  // A format the camera lacks.
  auto nv12 = backend.open(0, {FrameFormat::Nv12, 1280, 720, 30});
  ASSERT_FALSE(nv12.ok());
  EXPECT_FALSE(nv12.error().permission_denied);
}

TEST(V4l2Backend, StreamingCallsInOrder) {
  auto state = std::make_shared<ScriptedIo::State>();
  state->frames = 2;
  V4l2Backend backend(std::make_unique<ScriptedIo>(state));
  ASSERT_TRUE(backend.open(0, {FrameFormat::Yuyv, 640, 480, 30}).ok());
  state->log.clear();
  ASSERT_TRUE(backend.start().ok());
  for (int i = 0; i < 2; ++i) {
    auto frame = backend.read(100ms);
    ASSERT_TRUE(frame.ok());
    ASSERT_TRUE(frame.value());
    EXPECT_EQ(frame.value()->format, FrameFormat::Yuyv);
    EXPECT_EQ(frame.value()->width, 640u);
    EXPECT_EQ(frame.value()->data, std::vector<uint8_t>(ScriptedIo::kBufferBytes, 0x80));
  }
  auto silent = backend.read(20ms);
  ASSERT_TRUE(silent.ok());
  EXPECT_FALSE(silent.value());
  backend.stop();
  backend.stop();  // nothing open any more

  std::vector<std::string> want = {"REQBUFS 4"};
  for (int i = 0; i < 4; ++i) want.insert(want.end(), {"QUERYBUF", "mmap", "QBUF"});
  want.insert(want.end(), {"STREAMON", "DQBUF", "QBUF", "DQBUF", "QBUF", "STREAMOFF", "munmap",
                           "munmap", "munmap", "munmap", "REQBUFS 0", "close"});
  EXPECT_EQ(streaming_calls(state->log), want);
}

TEST(V4l2Backend, OpenErrors) {
  struct Case {
    int open_errno;
    bool permission;
  } cases[] = {{EACCES, true}, {EPERM, true}, {ENOENT, false}, {EBUSY, false}};
  for (const Case& c : cases) {
    auto state = std::make_shared<ScriptedIo::State>();
    state->open_errno = c.open_errno;
    V4l2Backend backend(std::make_unique<ScriptedIo>(state));
    auto opened = backend.open(0, {FrameFormat::Mjpeg, 640, 480, 30});
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().permission_denied, c.permission) << c.open_errno;
    EXPECT_EQ(opened.error().text, std::system_category().message(c.open_errno));
  }
}

TEST(V4l2Backend, ListsOnlyVideoCaptureNodes) {
  auto state = std::make_shared<ScriptedIo::State>();
  V4l2Backend backend(std::make_unique<ScriptedIo>(state));
  auto list = list_camera_devices(backend);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(*list, (std::vector<CameraDevice>{{"0", "HD Pro Webcam", 0}}));
  EXPECT_EQ(std::count(state->log.begin(), state->log.end(), "close"), 2);
}

V4l2CameraCapturer scripted_capturer(std::shared_ptr<ScriptedIo::State> state) {
  return V4l2CameraCapturer(0, 1280, 720, [state] {
    return std::make_unique<V4l2Backend>(std::make_unique<ScriptedIo>(state));
  });
}

TEST(V4l2Capturer, SilentDeviceStopsWithinAPoll) {
  auto state = std::make_shared<ScriptedIo::State>();
  V4l2CameraCapturer capturer = scripted_capturer(state);
  std::atomic<int> frames{0};
  ASSERT_TRUE(capturer.start([&](VideoFrame) { ++frames; }).ok());
  std::optional<CaptureStatus> setup;
  ASSERT_TRUE(vexil_core::testing::poll_until(
      [&] { return (setup = capturer.take_setup_result()).has_value(); }));
  ASSERT_TRUE(setup->ok());
  capturer.begin(0);
  auto polls = [&] {
    std::lock_guard lock(state->mu);
    return state->polls;
  };
  ASSERT_TRUE(
      vexil_core::testing::poll_until([&] { return polls() >= 2; }));  // waiting on a silent device
  const int polls_at_stop = polls();
  ASSERT_TRUE(capturer.stop().ok());
  // The poll under way ends, and at most one that began as stop was asked: no poll waits for a
  // frame after that.
  EXPECT_LE(polls(), polls_at_stop + 1);
  EXPECT_EQ(frames.load(), 0);
  std::lock_guard lock(state->mu);
  EXPECT_EQ(state->log.back(), "close");
}

TEST(V4l2Capturer, BusyDeviceFailsToOpen) {
  auto state = std::make_shared<ScriptedIo::State>();
  state->fail[VIDIOC_REQBUFS] = EBUSY;
  V4l2CameraCapturer capturer = scripted_capturer(state);
  ASSERT_TRUE(capturer.start([](VideoFrame) {}).ok());
  std::optional<CaptureStatus> setup;
  ASSERT_TRUE(vexil_core::testing::poll_until(
      [&] { return (setup = capturer.take_setup_result()).has_value(); }));
  ASSERT_FALSE(setup->ok());
  EXPECT_EQ(setup->error().message(),
            "capture target unavailable: failed to open camera: Device or resource busy (quit "
            "other programs that use the camera)");
  EXPECT_TRUE(capturer.stop().ok());
}

// A real camera, when the machine has one: it is listed, opens and delivers a frame.
TEST(V4l2Capturer, RealDeviceSmokeTest) {
  auto devices = list_camera_devices();
  ASSERT_TRUE(devices.ok());
  if (devices->empty()) GTEST_SKIP() << "no /dev/video* camera";
  V4l2CameraCapturer capturer(devices->front().index, 640, 480);
  std::atomic<int> frames{0};
  ASSERT_TRUE(capturer
                  .start([&](VideoFrame f) {
                    if (f.bgra.size() == size_t(f.width) * f.height * 4) ++frames;
                  })
                  .ok());
  std::optional<CaptureStatus> setup;
  ASSERT_TRUE(vexil_core::testing::poll_until(
      [&] { return (setup = capturer.take_setup_result()).has_value(); }, 5s));
  if (!setup->ok()) GTEST_SKIP() << setup->error().message();
  capturer.begin(0);
  EXPECT_TRUE(vexil_core::testing::poll_until([&] { return frames.load() > 0; }, 5s));
  EXPECT_TRUE(capturer.stop().ok());
}

}  // namespace
}  // namespace vexil_capture::v4l2
