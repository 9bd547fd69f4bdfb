#include "vexil_capture/testing/fake_camera.h"

#include <thread>

namespace vexil_capture::testing {

namespace {

class FakeBackend final : public v4l2::CameraBackend {
 public:
  explicit FakeBackend(std::shared_ptr<FakeCamera> camera) : camera_(std::move(camera)) {}

  vexil_core::Result<std::vector<v4l2::CameraInfo>, std::string> list() override {
    if (camera_->list_error) return vexil_core::Err{*camera_->list_error};
    return camera_->devices;
  }

  vexil_core::Result<void, v4l2::BackendError> open(uint32_t,
                                                    const v4l2::FormatRequest& request) override {
    std::this_thread::sleep_for(camera_->open_delay);
    std::lock_guard lock(camera_->mu);
    const size_t attempt = camera_->requests.size();
    camera_->requests.push_back(request);
    if (attempt < camera_->open_results.size() && camera_->open_results[attempt]) {
      return vexil_core::Err{*camera_->open_results[attempt]};
    }
    return {};
  }

  vexil_core::Result<void, v4l2::BackendError> start() override {
    std::lock_guard lock(camera_->mu);
    if (camera_->start_error) return vexil_core::Err{*camera_->start_error};
    camera_->started = true;
    return {};
  }

  vexil_core::Result<std::optional<v4l2::CameraFrame>, std::string> read(
      std::chrono::milliseconds timeout) override {
    using R = vexil_core::Result<std::optional<v4l2::CameraFrame>, std::string>;
    {
      std::lock_guard lock(camera_->mu);
      if (camera_->served < camera_->frames.size()) {
        return R(std::optional(camera_->frames[camera_->served++]));
      }
    }
    std::this_thread::sleep_for(timeout);
    return R(std::optional<v4l2::CameraFrame>());
  }

  void stop() override {
    std::lock_guard lock(camera_->mu);
    ++camera_->stops;
  }

 private:
  std::shared_ptr<FakeCamera> camera_;
};

}  // namespace

v4l2::BackendFactory fake_camera_factory(std::shared_ptr<FakeCamera> camera) {
  return [camera] { return std::make_unique<FakeBackend>(camera); };
}

}  // namespace vexil_capture::testing
