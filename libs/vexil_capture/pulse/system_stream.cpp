#include "vexil_capture/pulse/system_stream.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "vexil_capture/pulse/system_capture.h"

namespace vexil_capture::pulse {
namespace {

std::atomic<bool> first_packet_reported{false};

// The format flags a float, packed, interleaved stream reports in the first-packet line.
constexpr unsigned kFloatPackedFlags = 0x9;

void report(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

}  // namespace

AudioOutput::AudioOutput(SharedAudioSink sink, int64_t clock_start_ns)
    : sink_(std::move(sink)), clock_start_ns_(clock_start_ns) {}

void AudioOutput::deliver(std::span<const float> samples, int64_t now_ns) {
  const uint64_t n = callbacks_.fetch_add(1);
  if (n < 3) report("system audio: received samples #" + std::to_string(n));
  if (samples.empty()) return;
  std::vector<int16_t> converted(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) converted[i] = system_sample_from_f32(samples[i]);
  if (!first_packet_reported.exchange(true)) {
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%x", kFloatPackedFlags);
    report("system audio first packet: " + std::to_string(kSystemAudioRate) +
           " Hz, 2 ch, flags=" + flags + ", bits=32, samples=" + std::to_string(converted.size()));
  }
  const double pts = double(frames_) / kSystemAudioRate;
  frames_ += samples.size() / 2;
  const uint64_t t = sample_time_ns(pts, elapsed_ns(clock_start_ns_, now_ns), pts_);
  vexil_capture::deliver(*sink_, AudioChunk{std::move(converted), t, kSystemAudioRate, 2});
}

vexil_core::Result<std::unique_ptr<SystemAudioStream>, CaptureError> start_audio_stream(
    const ShareableContent& content, const std::optional<std::string>& app, SharedAudioSink sink,
    const clock::SessionClock& clock, AudioBackend& backend) {
  if (content.displays.empty()) {
    return vexil_core::Err{
        CaptureError::target_unavailable("no display is available for system audio capture")};
  }
  std::optional<AppMatch> match;
  if (app) {
    AppMatch m{*app, {}};
    bool running = false;
    for (const ContentApp& a : content.applications) {
      if (a.bundle_id != *app) continue;
      running = true;
      if (a.pid > 0) m.pids.push_back(a.pid);
    }
    // A program the sound server knows is playing counts as running without a window of its
    // own (a player in a terminal, a background service): its streams are matched by name.
    if (!running) {
      if (auto streams = backend.playback_streams(); streams.ok()) {
        for (const PlaybackStream& s : streams.value())
          running = running || playback_belongs_to(s.owner, AppMatch{*app, {}});
      }
    }
    if (!running) {
      return vexil_core::Err{
          CaptureError::target_unavailable("no running app found (" + *app + ")")};
    }
    match = std::move(m);
  }
  if (!sink) return std::make_unique<SystemAudioStream>(nullptr, nullptr);

  report("system audio: registering the audio output handler...");
  auto output = std::make_shared<AudioOutput>(std::move(sink), clock.start_ns());
  RecordCallbacks callbacks;
  callbacks.data = [output](const void* data, size_t bytes) {
    output->deliver({static_cast<const float*>(data), bytes / sizeof(float)},
                    clock::monotonic_now_ns());
  };
  RecordRequest request{
      "@DEFAULT_MONITOR@", {SampleFormat::F32, kSystemAudioRate, 2}, false, std::move(match)};
  auto stream = backend.open_record(std::move(request), std::move(callbacks));
  if (!stream.ok()) {
    return vexil_core::Err{
        CaptureError::encoder("failed to start system audio capture: " + stream.error().text)};
  }
  report("system audio: audio handler registered");
  if (auto started = stream.value()->start(); !started.ok()) {
    return vexil_core::Err{
        CaptureError::encoder("failed to start system audio capture: " + started.error().text)};
  }
  return std::make_unique<SystemAudioStream>(std::move(stream).value(), std::move(output));
}

vexil_core::Result<std::unique_ptr<SystemAudioStream>, CaptureError> start_audio_stream_or_all_apps(
    const ShareableContent& content, const std::optional<std::string>& app, SharedAudioSink sink,
    const clock::SessionClock& clock, AudioBackend& backend) {
  auto stream = start_audio_stream(content, app, sink, clock, backend);
  if (stream.ok() || !app) return stream;
  report("system audio of the chosen app failed, falling back to every app: " +
         stream.error().message());
  return start_audio_stream(content, std::nullopt, std::move(sink), clock, backend);
}

}  // namespace vexil_capture::pulse
