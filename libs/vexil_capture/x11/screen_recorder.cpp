// The session's screen recorder on X11: the screen stream's capturer behind the neutral interface.
#include "vexil_capture/screen_recorder.h"

#include <utility>

#include "vexil_capture/content.h"
#include "vexil_capture/x11/screen_stream.h"

namespace vexil_capture {

namespace {

class X11ScreenRecorder final : public ScreenRecorder {
 public:
  X11ScreenRecorder(clock::SessionClock clock, CaptureFilterOptions options,
                    std::optional<int32_t> owner)
      : capturer_(default_backend(), clock, options, owner) {}
  CaptureStatus warmup() override { return capturer_.warmup(); }
  CaptureStatus attach_events(EventSink sink) override {
    return capturer_.attach_events(std::move(sink));
  }
  void set_audio_sink(AudioSink sink) override { capturer_.set_audio_sink(std::move(sink)); }
  void set_audio_app(std::optional<std::string> app) override {
    capturer_.set_audio_app(std::move(app));
  }
  CaptureStatus start(const CaptureTarget& target, FrameSink frames, EventSink events) override {
    return capturer_.start(target, std::move(frames), std::move(events));
  }
  CaptureStatus start_audio_only(const CaptureTarget& target) override {
    return capturer_.start_audio_only(target);
  }
  void prime_audio() override { capturer_.prime_audio(); }
  void set_frame_rate(uint32_t fps) override { capturer_.set_frame_rate(fps); }
  CaptureStatus stop() override { return capturer_.stop(); }
  std::optional<Rect> capture_rect() const override { return capturer_.capture_rect(); }
  std::optional<std::string> input_warning() const override {
    if (auto w = capturer_.input_warning()) return std::string(*w);
    return std::nullopt;
  }

 private:
  x11::X11ScreenCapturer capturer_;
};

}  // namespace

std::unique_ptr<ScreenRecorder> platform_screen_recorder(clock::SessionClock clock,
                                                         CaptureFilterOptions options,
                                                         std::optional<int32_t> owner_pid) {
  return std::make_unique<X11ScreenRecorder>(clock, options, owner_pid);
}

}  // namespace vexil_capture
