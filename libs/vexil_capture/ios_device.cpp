#include "vexil_capture/ios_device.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "vexil_capture/clock.h"
#include "vexil_capture/ios_native.h"
#include "vexil_core/thread.h"
#include "vexil_core/utf8.h"

namespace vexil_capture {

namespace {

using namespace std::chrono_literals;

constexpr int kMaxDevices = 16;
constexpr auto kFirstFrameWait = 8s;
constexpr auto kFirstFramePoll = 50ms;

// The text of a zero-terminated field of at most `n` bytes, invalid UTF-8 replaced.
std::string field_text(const char* field, size_t n) {
  const auto* end = static_cast<const char*>(std::memchr(field, 0, n));
  return vexil_core::utf8::lossy(std::string_view(field, end ? size_t(end - field) : n));
}

}  // namespace

struct IosDeviceCapturer::Shared {
  std::mutex sink_mu;
  FrameSink sink;
  mutable std::mutex size_mu;
  uint32_t width = 0, height = 0;
  int64_t origin_ns = 0;
};

namespace {

// Frames of the native layer. It has no devices on Linux; a frame would only update the size,
// since its native pixel buffer has no BGRA bytes to hand on.
void ios_frame_callback(void* ctx, void*, int32_t width, int32_t height) {
  if (!ctx || width < 1 || height < 1) return;
  auto* shared = static_cast<IosDeviceCapturer::Shared*>(ctx);
  std::lock_guard lock(shared->size_mu);
  shared->width = uint32_t(width);
  shared->height = uint32_t(height);
}

}  // namespace

vexil_core::Result<std::vector<IosDeviceInfo>, CaptureError> list_ios_devices() {
  vexil_ios_allow_screen_capture_devices();
  vexil_ios_warmup_devices();
  IosDeviceRecord records[kMaxDevices];
  std::memset(records, 0, sizeof records);
  const int32_t n = vexil_ios_list_devices(records, kMaxDevices);
  if (n < 0) {
    return vexil_core::Err{CaptureError::target_unavailable("failed to enumerate iOS devices")};
  }
  std::vector<IosDeviceInfo> out;
  for (int32_t i = 0; i < std::min(n, kMaxDevices); ++i) {
    IosDeviceInfo info{field_text(records[i].unique_id, 256), field_text(records[i].name, 256)};
    if (!info.id.empty()) out.push_back(std::move(info));
  }
  return out;
}

void warmup_ios_devices() {
  (void)vexil_core::spawn_named("vexil-ios-warmup", [] {
    vexil_ios_allow_screen_capture_devices();
    vexil_ios_warmup_devices();
    (void)list_ios_devices();
  });
  // The handle is dropped: the thread runs detached. A thread that cannot start is not reported.
}

IosDeviceCapturer::IosDeviceCapturer(std::string device_id, int64_t origin_ns)
    : device_id_(std::move(device_id)), origin_ns_(origin_ns) {}

IosDeviceCapturer::~IosDeviceCapturer() { release(); }

void IosDeviceCapturer::release() {
  if (handle_) vexil_ios_capture_stop(handle_);
  handle_ = nullptr;
  shared_.reset();
}

bool IosDeviceCapturer::has_frame() const {
  if (!shared_) return false;
  std::lock_guard lock(shared_->size_mu);
  return shared_->width != 0 && shared_->height != 0;
}

std::optional<Rect> IosDeviceCapturer::capture_rect() const {
  if (shared_) {
    std::lock_guard lock(shared_->size_mu);
    if (shared_->width != 0 && shared_->height != 0) {
      return Rect{0, 0, double(shared_->width), double(shared_->height)};
    }
  }
  return rect_;
}

CaptureStatus IosDeviceCapturer::start_frames(FrameSink sink) {
  if (handle_) return {};
  vexil_ios_allow_screen_capture_devices();
  vexil_ios_warmup_devices();
  auto shared = std::make_unique<Shared>();
  shared->sink = std::move(sink);
  shared->origin_ns = origin_ns_;
  if (device_id_.find('\0') != std::string::npos) {
    return vexil_core::Err{
        CaptureError::target_unavailable("device id contains invalid characters")};
  }
  char err[512] = {};
  IosCaptureHandle* handle = vexil_ios_capture_start(device_id_.c_str(), ios_frame_callback,
                                                     shared.get(), err, sizeof err);
  if (!handle) {
    std::string text = field_text(err, sizeof err);
    if (text.empty()) text = "could not start iOS device capture";
    return vexil_core::Err{CaptureError::target_unavailable(text)};
  }
  shared_ = std::move(shared);
  handle_ = handle;
  rect_ = Rect{0, 0, 1170, 2532};

  const auto deadline = std::chrono::steady_clock::now() + kFirstFrameWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (has_frame()) return {};
    if (!vexil_ios_capture_is_running(handle_)) {
      release();
      return vexil_core::Err{CaptureError::target_unavailable(
          "iOS device disconnected before the first frame arrived")};
    }
    std::this_thread::sleep_for(kFirstFramePoll);
  }
  if (has_frame()) return {};
  release();
  return vexil_core::Err{CaptureError::target_unavailable(
      "no video from the iOS device. Unlock it, tap Trust This Computer, then try again")};
}

CaptureStatus IosDeviceCapturer::stop() {
  release();
  return {};
}

}  // namespace vexil_capture
