#include "vexil_app/testing/live_services.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "vexil_core/thread.h"

namespace vexil_app::testing {

namespace {

namespace vc = vexil_capture;
using live::CaptureStatus;

class FakeScreen final : public live::ScreenSource {
 public:
  FakeScreen(std::shared_ptr<FakeCapture> fake, vc::clock::SessionClock clock)
      : fake_(std::move(fake)), clock_(clock) {}
  ~FakeScreen() override { (void)stop(); }

  CaptureStatus warmup() override {
    fake_->note("screen warmup");
    return {};
  }
  CaptureStatus attach_events(vc::EventSink sink) override {
    events_ = std::move(sink);
    return {};
  }
  void set_audio_sink(vc::AudioSink sink) override { pending_audio_ = std::move(sink); }
  void set_audio_app(std::optional<std::string>) override {}
  CaptureStatus start(const vc::CaptureTarget&, vc::FrameSink frames, vc::EventSink) override {
    fake_->note("screen start");
    if (fake_->screen_start_error) return vexil_core::Err{*fake_->screen_start_error};
    frames_ = std::move(frames);
    run(true);
    return {};
  }
  // The sound joins a running picture, or runs alone.
  CaptureStatus start_audio_only(const vc::CaptureTarget&) override {
    fake_->note("screen audio only");
    if (fake_->system_audio_error)
      return vexil_core::Err{vc::CaptureError::encoder("failed to start system audio capture: " +
                                                       *fake_->system_audio_error)};
    {
      std::lock_guard lock(audio_mu_);
      audio_ = pending_audio_;
    }
    if (!thread_.joinable()) run(false);
    return {};
  }
  void set_frame_rate(uint32_t fps) override {
    rate_ = fps;
    std::lock_guard lock(fake_->mu);
    fake_->rates_asked.push_back(fps);
  }
  CaptureStatus stop() override {
    stop_ = true;
    if (thread_.joinable()) (void)thread_.join();
    frames_ = nullptr;
    events_ = nullptr;
    {
      std::lock_guard lock(audio_mu_);
      audio_ = nullptr;
    }
    if (fake_->screen_stop_error && !stopped_once_) {
      stopped_once_ = true;
      return vexil_core::Err{vc::CaptureError::other(*fake_->screen_stop_error)};
    }
    stopped_once_ = true;
    return {};
  }
  std::optional<vc::Rect> capture_rect() const override {
    return vc::Rect{0, 0, static_cast<double>(fake_->frame_width),
                    static_cast<double>(fake_->frame_height)};
  }
  std::optional<std::string> input_warning() const override { return std::nullopt; }

 private:
  // Frames at the rate asked for (no more than the fake's capacity) with 50 ms of stereo silence
  // every 50 ms, events once at the start.
  void run(bool video) {
    stop_ = false;
    auto spawned = vexil_core::spawn_named("fake-screen", [this, video] {
      for (const auto& e : fake_->events)
        if (events_) events_(e);
      auto next = std::chrono::steady_clock::now();
      auto audio_due = next;
      for (uint64_t i = 0; !stop_; ++i) {
        const uint64_t t_ns = static_cast<uint64_t>(clock_.t_ms()) * 1'000'000;
        if (video && frames_) {
          vc::VideoFrame f;
          f.width = fake_->frame_width;
          f.height = fake_->frame_height;
          f.bgra.assign(size_t{f.width} * f.height * 4, static_cast<uint8_t>(i));
          f.t_ns = t_ns;
          frames_(std::move(f));
          fake_->frames_sent.fetch_add(1);
        }
        for (; audio_due <= std::chrono::steady_clock::now();
             audio_due += std::chrono::milliseconds(50)) {
          std::lock_guard lock(audio_mu_);
          if (audio_) audio_(vc::AudioChunk{std::vector<int16_t>(2400 * 2, 0), t_ns, 48000, 2});
        }
        const uint32_t fps = std::max<uint32_t>(std::min(rate_.load(), fake_->frames_capacity), 1);
        next += std::chrono::microseconds(1'000'000 / fps);
        std::this_thread::sleep_until(next);
      }
    });
    if (spawned.ok()) thread_ = std::move(spawned.value());
  }

  std::shared_ptr<FakeCapture> fake_;
  vc::clock::SessionClock clock_;
  vc::FrameSink frames_;
  vc::EventSink events_;
  vc::AudioSink pending_audio_;
  std::mutex audio_mu_;
  vc::AudioSink audio_;
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> rate_{60};
  bool stopped_once_ = false;
  vexil_core::JoinHandle thread_;
};

class FakeCamera final : public live::CameraSource {
 public:
  explicit FakeCamera(std::shared_ptr<FakeCapture> fake) : fake_(std::move(fake)) {}
  CaptureStatus start(vc::FrameSink) override {
    if (fake_->camera_error) return vexil_core::Err{vc::CaptureError::other(*fake_->camera_error)};
    return {};
  }
  void begin(int64_t) override {}
  std::optional<CaptureStatus> take_setup_result() override { return std::nullopt; }
  CaptureStatus stop() override { return {}; }

 private:
  std::shared_ptr<FakeCapture> fake_;
};

// Writes a WAV file on start: a header and a little silence, or the header alone (a microphone
// that heard nothing).
class FakeMic final : public live::MicSource {
 public:
  FakeMic(std::shared_ptr<FakeCapture> fake, std::filesystem::path path)
      : fake_(std::move(fake)), path_(std::move(path)) {}
  CaptureStatus start() override {
    if (fake_->mic_error) return vexil_core::Err{vc::CaptureError::other(*fake_->mic_error)};
    std::ofstream(path_, std::ios::binary)
        << std::string("RIFF") + std::string(fake_->mic_hears ? 40 + 960 : 40, '\0');
    return {};
  }
  CaptureStatus stop() override { return {}; }
  std::optional<std::pair<uint32_t, uint16_t>> format() const override {
    return std::pair<uint32_t, uint16_t>{48000, 1};
  }

 private:
  std::shared_ptr<FakeCapture> fake_;
  std::filesystem::path path_;
};

}  // namespace

FakeCapture::FakeCapture() : clock_ns(vc::clock::monotonic_now_ns()) {}

void FakeCapture::advance(std::chrono::milliseconds by) {
  clock_ns.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(by).count());
}

void FakeCapture::note(std::string call) {
  std::lock_guard lock(mu);
  calls.push_back(std::move(call));
}

std::vector<std::string> FakeCapture::noted() {
  std::lock_guard lock(mu);
  return calls;
}

live::CaptureServices fake_services(std::shared_ptr<FakeCapture> fake) {
  live::CaptureServices s = live::CaptureServices::linux_default();
  s.make_screen = [fake](vc::clock::SessionClock clock, vc::CaptureFilterOptions,
                         std::optional<int32_t> owner) -> std::unique_ptr<live::ScreenSource> {
    if (owner) {
      std::lock_guard lock(fake->mu);
      fake->owner_given = owner;
    }
    return std::make_unique<FakeScreen>(fake, clock);
  };
  s.make_camera = [fake](uint32_t, uint32_t, uint32_t) -> std::unique_ptr<live::CameraSource> {
    return std::make_unique<FakeCamera>(fake);
  };
  s.make_mic = [fake](live::AudioParams p) -> std::unique_ptr<live::MicSource> {
    return std::make_unique<FakeMic>(fake, p.path);
  };
  // The real writer of the computer's sound: the fake screen feeds it silence.
  s.free_disk_space =
      [fake](const std::filesystem::path&) -> vexil_core::Result<uint64_t, std::string> {
    if (fake->throw_on_disk_check) throw std::runtime_error("disk check exploded");
    return fake->free_bytes;
  };
  s.apply_stage = [fake](const settings::StageOptions&) { fake->note("apply_stage"); };
  s.restore_stage = [fake] { fake->note("restore_stage"); };
  s.window_owner_pid = [fake](uint64_t) { return fake->window_owner; };
  s.monotonic_now_ns = [fake] {
    if (!fake->manual_clock) return vc::clock::monotonic_now_ns();
    fake->clock_reads.fetch_add(1);
    return fake->clock_ns.load();
  };
  return s;
}

}  // namespace vexil_app::testing
