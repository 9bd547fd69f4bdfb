#include "vexil_capture/testing/fake_audio_backend.h"

namespace vexil_capture::testing {

struct FakeAudioBackend::Live {
  pulse::RecordCallbacks callbacks;
  bool started = false;
};

namespace {

class FakeStream final : public pulse::RecordStream {
 public:
  FakeStream(std::shared_ptr<FakeAudioBackend::Live> live,
             std::optional<pulse::BackendError> start_error, std::mutex& mu)
      : live_(std::move(live)), start_error_(std::move(start_error)), mu_(mu) {}
  ~FakeStream() override {
    std::lock_guard lock(mu_);
    live_.reset();
  }
  vexil_core::Result<void, pulse::BackendError> start() override {
    if (start_error_) return vexil_core::Err{*start_error_};
    std::lock_guard lock(mu_);
    live_->started = true;
    return {};
  }

 private:
  std::shared_ptr<FakeAudioBackend::Live> live_;
  std::optional<pulse::BackendError> start_error_;
  std::mutex& mu_;
};

}  // namespace

vexil_core::Result<pulse::SourceInfo, pulse::BackendError> FakeAudioBackend::default_source() {
  return source;
}

vexil_core::Result<std::unique_ptr<pulse::RecordStream>, pulse::BackendError>
FakeAudioBackend::open_record(pulse::RecordRequest request, pulse::RecordCallbacks callbacks) {
  std::lock_guard lock(mu_);
  requests_.push_back(std::move(request));
  if (open_error) return vexil_core::Err{*open_error};
  auto live = std::make_shared<Live>();
  live->callbacks = std::move(callbacks);
  live_ = live;
  return std::unique_ptr<pulse::RecordStream>(
      std::make_unique<FakeStream>(std::move(live), start_error, mu_));
}

bool FakeAudioBackend::play(const void* data, size_t bytes) {
  std::lock_guard lock(mu_);
  auto live = live_.lock();
  if (!live || !live->started) return false;
  live->callbacks.data(data, bytes);
  return true;
}

bool FakeAudioBackend::fault(const pulse::StreamFault& fault) {
  std::lock_guard lock(mu_);
  auto live = live_.lock();
  if (!live) return false;
  live->callbacks.fault(fault);
  return true;
}

bool FakeAudioBackend::stream_open() const {
  std::lock_guard lock(mu_);
  return !live_.expired();
}

std::vector<pulse::RecordRequest> FakeAudioBackend::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

}  // namespace vexil_capture::testing
