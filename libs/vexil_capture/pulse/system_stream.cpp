#include "vexil_capture/pulse/system_stream.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "vexil_capture/pulse/system_capture.h"

namespace vexil_capture::pulse {
namespace {

std::atomic<bool> first_packet_reported{false};

// The format flags a float, packed, interleaved stream reports in the first-packet line.
constexpr unsigned kFloatPackedFlags = 0x9;

void report(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// Where a stream's data goes. A primed stream runs before any take and keeps its last two seconds;
// a take that picks it up gets what arrived from its clock's start on, then the stream's own
// sound as it comes.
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
    flowing.store(true, std::memory_order_release);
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
  std::optional<AppMatch> match;
  const AudioBackend* backend = nullptr;
  std::unique_ptr<RecordStream> stream;
  std::shared_ptr<StreamTarget> target;
  int64_t opened_ns = 0;
  // The app played nothing when the stream opened: no sound is awaited before a take.
  bool silent_app = false;

  bool serves(const std::optional<AppMatch>& m, const AudioBackend& b) const {
    if (&b != backend || m.has_value() != match.has_value()) return false;
    return !m || (m->id == match->id && m->pids == match->pids);
  }
  bool ready() const { return silent_app || target->flowing.load(std::memory_order_acquire); }
};

std::mutex primed_mu;
// Counts releases: a prime still opening when one comes is thrown away.
uint64_t primed_generation = 0;
// One at a time: a prime for another app, a take or a release closes it.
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

// Takes the primed stream out of its slot when it serves `match` on `backend`; any other stays.
std::unique_ptr<PrimedStream> take_primed(const std::optional<AppMatch>& match,
                                          const AudioBackend& backend) {
  std::lock_guard lock(primed_mu);
  if (!primed_slot() || !primed_slot()->serves(match, backend)) return nullptr;
  return std::move(primed_slot());
}

// What the stream of `app` records: none for every application; the app's windows' processes
// and its name otherwise. Errors as start_audio_stream's.
vexil_core::Result<std::optional<AppMatch>, CaptureError> match_for(
    const ShareableContent& content, const std::optional<std::string>& app, AudioBackend& backend) {
  if (content.displays.empty()) {
    return vexil_core::Err{
        CaptureError::target_unavailable("no display is available for system audio capture")};
  }
  if (!app) return std::optional<AppMatch>{};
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
  if (!running)
    return vexil_core::Err{CaptureError::target_unavailable("no running app found (" + *app + ")")};
  return std::optional<AppMatch>(std::move(m));
}

bool plays_now(const AppMatch& match, AudioBackend& backend) {
  auto streams = backend.playback_streams();
  if (!streams.ok()) return false;
  for (const PlaybackStream& s : streams.value())
    if (playback_belongs_to(s.owner, match)) return true;
  return false;
}

}  // namespace

void prime_audio_stream(const ShareableContent& content, const std::optional<std::string>& app,
                        AudioBackend& backend) {
  auto match = match_for(content, app, backend);
  if (!match.ok()) return release_primed_audio();  // the take reports it
  uint64_t generation;
  {
    std::lock_guard lock(primed_mu);
    if (primed_slot() && primed_slot()->serves(match.value(), backend)) return;
    generation = primed_generation;
  }
  auto primed = std::make_unique<PrimedStream>();
  primed->match = match.value();
  primed->backend = &backend;
  primed->target = std::make_shared<StreamTarget>();
  primed->opened_ns = clock::monotonic_now_ns();
  primed->silent_app = primed->match && !plays_now(*primed->match, backend);
  auto stream = open_stream(std::move(match).value(), primed->target, backend);
  if (!stream.ok()) return;  // the take opens its own and reports
  primed->stream = std::move(stream).value();
  report("system audio: primed ahead of the take");
  std::lock_guard lock(primed_mu);
  if (generation != primed_generation) return;  // released meanwhile: `primed` closes
  std::swap(primed_slot(), primed);             // an earlier one closes on leaving
}

bool await_primed_audio(std::chrono::nanoseconds since_open) {
  for (;;) {
    {
      std::lock_guard lock(primed_mu);
      const auto& primed = primed_slot();
      if (!primed || primed->ready()) return true;
      if (clock::monotonic_now_ns() - primed->opened_ns >= since_open.count()) return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void release_primed_audio() {
  std::unique_ptr<PrimedStream> gone;  // closed after the lock is let go
  std::lock_guard lock(primed_mu);
  ++primed_generation;
  gone = std::move(primed_slot());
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
  auto match = match_for(content, app, backend);
  if (!match.ok()) return vexil_core::Err{std::move(match).error()};
  if (!sink) return std::make_unique<SystemAudioStream>(nullptr, nullptr);

  auto output = std::make_shared<AudioOutput>(std::move(sink), clock.start_ns());
  if (auto primed = take_primed(match.value(), backend)) {
    primed->target->attach(output, clock.start_ns());
    report("system audio: the primed stream joins the take");
    return std::make_unique<SystemAudioStream>(std::move(primed->stream), std::move(output));
  }
  release_primed_audio();  // one for another app would hold the server's pace for nothing
  report("system audio: registering the audio output handler...");
  auto target = std::make_shared<StreamTarget>();
  target->attach(output, clock.start_ns());
  auto stream = open_stream(std::move(match).value(), target, backend);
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
