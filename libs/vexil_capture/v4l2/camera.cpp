#include "vexil_capture/v4l2/camera.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <system_error>

#include "vexil_capture/clock.h"
#include "vexil_core/thread.h"

namespace vexil_capture::v4l2 {

namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 100ms;
constexpr auto kReadPause = 10ms;

bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

std::optional<uint32_t> parse_index(const std::string& s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + uint32_t(c - '0');
  }
  return v;
}

// The camera thread: open, report the setup, wait for the origin, deliver frames until stopped.
template <class StopRx, class BeginRx, class SetupTx>
void run_camera(CameraBackend& backend, StopRx& stop_rx, BeginRx& begin_rx, const SetupTx& setup_tx,
                FrameSink& sink, std::optional<int64_t> origin, uint32_t index, uint32_t width,
                uint32_t height) {
  auto stop_requested = [&] {
    auto r = stop_rx.try_recv();
    return r.ok() || r.error() == vexil_core::RecvError::Disconnected;
  };
  auto report = [&](CaptureStatus status) { setup_tx.send(std::move(status)); };

  if (stop_requested()) return report({});

  // Three requests: MJPEG, then YUYV, closest to the size at 30 fps; then the camera's choice.
  const FormatRequest requests[] = {{FrameFormat::Mjpeg, width, height, 30},
                                    {FrameFormat::Yuyv, width, height, 30},
                                    {std::nullopt, width, height, 30}};
  std::optional<BackendError> last_error;
  bool opened = false;
  for (const FormatRequest& request : requests) {
    auto r = backend.open(index, request);
    if (r.ok()) {
      opened = true;
      break;
    }
    if (r.error().permission_denied) {
      return report(vexil_core::Err{CaptureError::permission_denied(kCameraPermission)});
    }
    last_error = std::move(r).error();
  }
  if (!opened) {
    return report(vexil_core::Err{CaptureError::target_unavailable(
        "no camera device is available: " + (last_error ? last_error->text : std::string()) +
        " (check that a camera is connected and that your user can open /dev/video*)")});
  }
  if (stop_requested()) {
    backend.stop();
    return report({});
  }
  if (auto started = backend.start(); !started.ok()) {
    backend.stop();
    if (started.error().permission_denied) {
      return report(vexil_core::Err{CaptureError::permission_denied(kCameraPermission)});
    }
    return report(vexil_core::Err{
        CaptureError::target_unavailable("failed to open camera: " + started.error().text +
                                         " (quit other programs that use the camera)")});
  }
  report({});

  while (!origin) {
    if (stop_requested()) return backend.stop();
    auto instant = begin_rx.recv_timeout(kPoll);
    if (instant.ok()) {
      origin = instant.value();
    } else if (instant.error() == vexil_core::RecvError::Disconnected) {
      return backend.stop();
    }
  }

  FrameDecoder decoder;
  while (!stop_requested()) {
    auto read = backend.read(kPoll);
    if (!read.ok()) {
      std::this_thread::sleep_for(kReadPause);
      continue;
    }
    if (!read.value()) continue;  // nothing in time: look at the stop channel again
    const CameraFrame& f = *read.value();
    auto decoded = decoder.decode(f.format, f.width, f.height, f.data);
    if (!decoded) continue;  // a corrupt or short frame is dropped
    const uint64_t t = elapsed_ns(*origin, clock::monotonic_now_ns());
    sink(VideoFrame{std::move(decoded->bgra), t, decoded->width, decoded->height});
  }
  backend.stop();
}

}  // namespace

vexil_core::Result<std::vector<CameraDevice>, CaptureError> list_camera_devices(
    CameraBackend& backend) {
  auto listed = backend.list();
  if (!listed.ok()) {
    return vexil_core::Err{
        CaptureError::target_unavailable("could not enumerate cameras: " + listed.error())};
  }
  std::vector<CameraDevice> out;
  for (size_t i = 0; i < listed->size(); ++i) {
    const CameraInfo& info = (*listed)[i];
    CameraDevice d;
    d.id = info.index;
    d.name = blank(info.name) ? "Camera " + std::to_string(i + 1) : info.name;
    d.index = parse_index(info.index).value_or(uint32_t(i));
    out.push_back(std::move(d));
  }
  return out;
}

vexil_core::Result<std::vector<CameraDevice>, CaptureError> list_camera_devices() {
  auto backend = v4l2_backend_factory()();
  return list_camera_devices(*backend);
}

V4l2CameraCapturer::V4l2CameraCapturer(uint32_t device_index, uint32_t width, uint32_t height,
                                       BackendFactory factory, std::optional<int64_t> origin_ns)
    : origin_ns_(origin_ns),
      device_index_(device_index),
      width_(std::max(width, 2u)),
      height_(std::max(height, 2u)),
      factory_(factory ? std::move(factory) : v4l2_backend_factory()) {}

V4l2CameraCapturer::~V4l2CameraCapturer() { (void)stop(); }

CaptureStatus V4l2CameraCapturer::start(FrameSink sink) {
  // A thread from an earlier start would keep its device open: stop and join it first.
  (void)stop();
  auto [stop_tx, stop_rx] = vexil_core::channel<Unit>();
  auto [setup_tx, setup_rx] = vexil_core::channel<CaptureStatus>();
  auto [begin_tx, begin_rx] = vexil_core::channel<int64_t>();
  auto failed = std::make_shared<std::atomic<bool>>(false);
  try {
    thread_ = std::thread([stop_rx = std::move(stop_rx), begin_rx = std::move(begin_rx),
                           setup_tx = std::move(setup_tx), sink = std::move(sink),
                           factory = factory_, origin = origin_ns_, index = device_index_,
                           w = width_, h = height_, failed]() mutable {
      vexil_core::name_current_thread("vexil-camera");
      try {
        std::unique_ptr<CameraBackend> backend = factory();
        run_camera(*backend, stop_rx, begin_rx, setup_tx, sink, origin, index, w, h);
      } catch (...) {
        failed->store(true);
      }
    });
  } catch (const std::system_error& e) {
    return vexil_core::Err{
        CaptureError::encoder(std::string("failed to start camera capture: ") + e.what())};
  }
  thread_failed_ = failed;
  stop_tx_ = std::move(stop_tx);
  setup_rx_ = std::move(setup_rx);
  begin_tx_ = std::move(begin_tx);
  return {};
}

std::optional<CaptureStatus> V4l2CameraCapturer::take_setup_result() {
  if (!setup_rx_) return std::nullopt;
  auto r = setup_rx_->try_recv();
  if (r.ok()) {
    setup_rx_.reset();
    return std::move(r).value();
  }
  if (r.error() == vexil_core::RecvError::Empty) return std::nullopt;
  setup_rx_.reset();
  return CaptureStatus(
      vexil_core::Err{CaptureError::encoder("camera capture thread exited unexpectedly")});
}

void V4l2CameraCapturer::begin(int64_t origin_ns) {
  if (begin_tx_) begin_tx_->send(origin_ns);
}

CaptureStatus V4l2CameraCapturer::stop() {
  if (stop_tx_) {
    stop_tx_->send(Unit{});
    stop_tx_.reset();
  }
  if (!thread_.joinable()) return {};
  thread_.join();
  if (thread_failed_ && thread_failed_->load()) {
    return vexil_core::Err{CaptureError::encoder("camera capture thread panicked")};
  }
  return {};
}

}  // namespace vexil_capture::v4l2
