#include "vexil_capture/pulse/system_stream.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "vexil_capture/pulse/system_capture.h"

namespace vexil_capture::pulse {
namespace {

std::atomic<bool> first_packet_reported{false};

// The format flags a float, packed, interleaved stream reports in the first-packet line.
constexpr unsigned kFloatPackedFlags = 0x9;

void report(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// Where a stream's data goes. A primed stream runs before the take's clock starts and keeps its
// last two seconds until a take gives its output (the take's sound joins after its picture has
// started): the take then gets what arrived from its clock's start on, so its sound starts with
// it.
struct StreamTarget {
  struct Held {
    int64_t arrived_ns = 0;
    std::vector<float> samples;
  };
  static constexpr int64_t kHoldNs = 2'000'000'000;

  std::mutex mu;
  std::shared_ptr<AudioOutput> output;
  std::deque<Held> held;
  std::atomic<bool> flowing{false};

  void receive(std::span<const float> samples, int64_t now_ns) {
    flowing.store(true, std::memory_order_relaxed);
    std::lock_guard lock(mu);
    if (output) return output->deliver(samples, now_ns);
    held.push_back({now_ns, {samples.begin(), samples.end()}});
    while (!held.empty() && held.front().arrived_ns < now_ns - kHoldNs) held.pop_front();
  }
  void attach(std::shared_ptr<AudioOutput> out, int64_t clock_start_ns) {
    std::lock_guard lock(mu);
    for (const Held& h : held)
      if (h.arrived_ns >= clock_start_ns) out->deliver(h.samples, h.arrived_ns);
    held.clear();
    output = std::move(out);
  }
};

struct PrimedStream {
  std::optional<std::string> app;
  const AudioBackend* backend = nullptr;
  std::unique_ptr<RecordStream> stream;
  std::shared_ptr<StreamTarget> target;
};

std::mutex primed_mu;
// One at a time; a stream no take picked up is closed by the next prime or take.
std::unique_ptr<PrimedStream>& primed_slot() {
  static auto* slot = new std::unique_ptr<PrimedStream>();  // never destroyed: no exit-time order
  return *slot;
}

vexil_core::Result<std::unique_ptr<RecordStream>, CaptureError> open_stream(
    std::optional<AppMatch> match, const std::shared_ptr<StreamTarget>& target,
    AudioBackend& backend) {
  RecordCallbacks callbacks;
  callbacks.data = [target](const void* data, size_t bytes) {
    target->receive({static_cast<const float*>(data), bytes / sizeof(float)},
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
  return std::move(stream).value();
}

// The primed stream for `app` on `backend` when it delivers sound; any other is closed.
std::unique_ptr<PrimedStream> take_primed(const std::optional<std::string>& app,
                                          const AudioBackend& backend) {
  std::unique_ptr<PrimedStream> primed;
  {
    std::lock_guard lock(primed_mu);
    primed = std::move(primed_slot());
  }
  if (!primed || primed->app != app || primed->backend != &backend ||
      !primed->target->flowing.load(std::memory_order_relaxed))
    return nullptr;
  return primed;
}

}  // namespace

void prime_audio_stream(const std::optional<std::string>& app, AudioBackend& backend) {
  (void)take_primed(std::nullopt, backend);  // an earlier one goes first
  auto primed = std::make_unique<PrimedStream>();
  primed->app = app;
  primed->backend = &backend;
  primed->target = std::make_shared<StreamTarget>();
  std::optional<AppMatch> match;
  if (app) match = AppMatch{*app, {}};
  auto stream = open_stream(std::move(match), primed->target, backend);
  if (!stream.ok()) return;  // the take opens its own and reports
  primed->stream = std::move(stream).value();
  // The server settles the stream's latency with its first buffers; nothing playing yet (or a
  // suspended sink) delivers none, and the take then starts without waiting longer.
  for (int i = 0; i < 100 && !primed->target->flowing.load(std::memory_order_relaxed); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::lock_guard lock(primed_mu);
  primed_slot() = std::move(primed);
}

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

  auto output = std::make_shared<AudioOutput>(std::move(sink), clock.start_ns());
  if (auto primed = take_primed(app, backend)) {
    primed->target->attach(output, clock.start_ns());
    report("system audio: the primed stream joins the take");
    return std::make_unique<SystemAudioStream>(std::move(primed->stream), std::move(output));
  }
  report("system audio: registering the audio output handler...");
  auto target = std::make_shared<StreamTarget>();
  target->attach(output, clock.start_ns());
  auto stream = open_stream(std::move(match), target, backend);
  if (!stream.ok()) return vexil_core::Err{std::move(stream).error()};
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
