// Audio hot paths: the system-sound capturer's submit of 10 ms chunks at 44.1 kHz (resampled to
// 48 kHz stereo) and the microphone's conversion of a 10 ms float block, each beside a plain copy
// of the same samples into the writer's channel. The writers write to /dev/null, so their threads
// run as in a recording. Counters: p99 of one block in microseconds, and how many times faster
// than real time the path runs (targets: p99 ≤ 500 µs, ≥ 100 × real time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "vexil_capture/pulse/mic.h"
#include "vexil_capture/pulse/system_capture.h"

namespace {

using namespace vexil_capture;
using Clock = std::chrono::steady_clock;
constexpr double kBlockSeconds = 0.010;

// Times every iteration of `body` and reports the p99 and the real-time factor.
template <class Body>
void timed_blocks(benchmark::State& state, Body body) {
  std::vector<double> ns;
  ns.reserve(1 << 20);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    body();
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
  }
  if (ns.empty()) return;
  double mean = 0;
  for (double v : ns) mean += v;
  mean /= double(ns.size());
  std::sort(ns.begin(), ns.end());
  state.counters["p99_us"] = ns[std::min(ns.size() - 1, ns.size() * 99 / 100)] / 1000.0;
  state.counters["x_realtime"] = kBlockSeconds * 1e9 / mean;
}

std::vector<int16_t> tone_i16(size_t frames, uint16_t channels, double rate) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i)
    for (uint16_t c = 0; c < channels; ++c)
      out.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * double(i) / rate)));
  return out;
}

void BM_SubmitChunk44k(benchmark::State& state) {
  pulse::SystemAudioCapturer capturer("/dev/null", clock::SessionClock::start_now(),
                                      std::make_shared<std::atomic<bool>>(false), std::nullopt);
  if (!capturer.start().ok()) return state.SkipWithError("no writer");
  const std::vector<int16_t> samples = tone_i16(441, 2, 44100);
  uint64_t t = 1'000'000'000;
  timed_blocks(state, [&] {
    capturer.submit(AudioChunk{samples, t, 44100, 2});
    t += 10'000'000;
  });
  (void)capturer.stop();
}
BENCHMARK(BM_SubmitChunk44k);

void BM_MicFloatBlock(benchmark::State& state) {
  auto [tx, rx] = wav::SampleChannel::make();
  auto writer = wav::WavWriter::spawn("/dev/null", 48000, 2, std::move(rx));
  if (!writer.ok()) return state.SkipWithError("no writer");
  {
    pulse::MicRun run({pulse::SampleFormat::F32, 48000, 2}, std::move(tx), std::nullopt,
                      std::make_shared<std::atomic<bool>>(false));
    std::vector<float> block(480 * 2);
    for (size_t i = 0; i < block.size(); ++i) block[i] = float(std::sin(double(i) * 0.13) * 0.7);
    uint64_t t = 1'000'000'000;
    timed_blocks(state, [&] {
      run.on_block({reinterpret_cast<const uint8_t*>(block.data()), block.size() * 4}, t);
      t += 10'000'000;
    });
  }
  (void)std::move(writer.value()).finish();
}
BENCHMARK(BM_MicFloatBlock);

// The comparison: the samples of one block copied into the writer's channel, nothing else.
template <size_t kSamples>
void BM_PlainCopyIntoChannel(benchmark::State& state) {
  auto [tx, rx] = wav::SampleChannel::make();
  auto writer = wav::WavWriter::spawn("/dev/null", 48000, 2, std::move(rx));
  if (!writer.ok()) return state.SkipWithError("no writer");
  const std::vector<int16_t> samples = tone_i16(kSamples / 2, 2, 48000);
  timed_blocks(state, [&] { tx.send(wav::SampleBlock(samples.begin(), samples.end())); });
  { auto gone = std::move(tx); }
  (void)std::move(writer.value()).finish();
}
BENCHMARK(BM_PlainCopyIntoChannel<441 * 2>)->Name("BM_PlainCopyIntoChannel/441_frames");
BENCHMARK(BM_PlainCopyIntoChannel<480 * 2>)->Name("BM_PlainCopyIntoChannel/480_frames");

}  // namespace

BENCHMARK_MAIN();
