#include "vexil_app/live/services.h"

#include <chrono>
#include <cstdio>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_capture/pulse/mic.h"
#include "vexil_capture/pulse/system_capture.h"
#include "vexil_capture/pulse/system_stream.h"
#include "vexil_capture/screen_recorder.h"
#include "vexil_capture/sources.h"
#include "vexil_capture/sys.h"
#include "vexil_capture/v4l2/camera.h"

namespace vexil_app::live {

namespace {

namespace vc = vexil_capture;

// A server renders at most two seconds ahead: by then a primed stream has its first sound.
constexpr std::chrono::milliseconds kSoundInStepWait{2500};

class V4l2Camera final : public CameraSource {
 public:
  V4l2Camera(uint32_t index, uint32_t w, uint32_t h) : camera_(index, w, h) {}
  CaptureStatus start(vc::FrameSink frames) override { return camera_.start(std::move(frames)); }
  void begin(int64_t origin_ns) override { camera_.begin(origin_ns); }
  std::optional<CaptureStatus> take_setup_result() override { return camera_.take_setup_result(); }
  CaptureStatus stop() override { return camera_.stop(); }

 private:
  vc::v4l2::V4l2CameraCapturer camera_;
};

class PulseMic final : public MicSource {
 public:
  explicit PulseMic(AudioParams p)
      : mic_(std::move(p.path), p.clock, std::move(p.muted), std::move(p.timing),
             vc::pulse::server_backend(), std::move(p.picture_start)) {}
  CaptureStatus start() override { return mic_.start(); }
  CaptureStatus stop() override { return mic_.stop(); }
  std::optional<std::pair<uint32_t, uint16_t>> format() const override {
    if (auto f = mic_.format()) return std::pair{f->sample_rate, f->channels};
    return std::nullopt;
  }

 private:
  vc::pulse::MicCapturer mic_;
};

class PulseSystemAudio final : public SystemAudioSink {
 public:
  explicit PulseSystemAudio(AudioParams p)
      : sys_(std::move(p.path), p.clock, std::move(p.muted), std::move(p.timing),
             std::move(p.picture_start)) {}
  CaptureStatus start() override { return sys_.start(); }
  void submit(vc::AudioChunk chunk) override { sys_.submit(std::move(chunk)); }
  CaptureStatus stop() override { return sys_.stop(); }

 private:
  vc::pulse::SystemAudioCapturer sys_;
};

}  // namespace

CaptureServices CaptureServices::linux_default() {
  CaptureServices s;
  s.make_screen = [](vc::clock::SessionClock clock, vc::CaptureFilterOptions options,
                     std::optional<int32_t> owner) -> std::unique_ptr<ScreenSource> {
    return vc::platform_screen_recorder(clock, options, owner);
  };
  s.make_camera = [](uint32_t index, uint32_t w, uint32_t h) -> std::unique_ptr<CameraSource> {
    return std::make_unique<V4l2Camera>(index, w, h);
  };
  s.make_mic = [](AudioParams p) -> std::unique_ptr<MicSource> {
    return std::make_unique<PulseMic>(std::move(p));
  };
  s.make_system_audio = [](AudioParams p) -> std::unique_ptr<SystemAudioSink> {
    return std::make_unique<PulseSystemAudio>(std::move(p));
  };
  s.free_disk_space =
      [](const std::filesystem::path& p) -> vexil_core::Result<uint64_t, std::string> {
    auto free = vc::sys::free_disk_space(p);
    if (!free.ok()) return vexil_core::Err{free.error().message()};
    return free.value();
  };
  s.apply_stage = [](const settings::StageOptions& o) { (void)recording_stage::apply_stage(o); };
  s.restore_stage = [] { recording_stage::restore_stage(); };
  s.window_owner_pid = [](uint64_t window) { return vc::sources::window_owner_pid(window); };
  s.monotonic_now_ns = [] { return vc::clock::monotonic_now_ns(); };
  s.prime_system_audio = [](std::optional<std::string> app) {
    auto recorder = vc::platform_screen_recorder(
        vc::clock::SessionClock(vc::clock::monotonic_now_ns()), {}, std::nullopt);
    if (!recorder->warmup().ok()) return;  // the take reports it
    recorder->set_audio_app(std::move(app));
    recorder->prime_audio();
  };
  s.await_system_audio = [] {
    if (!vc::pulse::await_primed_audio(kSoundInStepWait))
      std::fputs("system audio: no sound in time; the take starts without waiting longer\n",
                 stderr);
  };
  s.release_system_audio = [] { vc::pulse::release_primed_audio(); };
  return s;
}

}  // namespace vexil_app::live
