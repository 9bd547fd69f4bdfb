#include "vexil_capture/pulse/mic.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vexil_capture::pulse {
namespace {

constexpr uint64_t kMaxSilenceBlock = 48000;  // samples per block of padding
constexpr const char* kDeviceGoneText =
    "The requested device is no longer available. For example, it has been unplugged.";

uint64_t saturating_mul(uint64_t a, uint64_t b) {
  uint64_t out;
  if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<uint64_t>::max();
  return out;
}

template <class T>
T load_sample(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

CaptureError open_failed(const std::string& why) {
  return CaptureError::other("could not open the default microphone input: " + why +
                             " (check that PulseAudio or PipeWire has an input source in your "
                             "sound settings)");
}

}  // namespace

int16_t mic_sample_from_f32(float x) {
  if (std::isnan(x)) return 0;
  x = std::clamp(x, -1.0f, 1.0f);
  // Truncation towards zero; within ±32767 after the clamp.
  return static_cast<int16_t>(x * 32767.0f);
}

int16_t mic_sample_from_u16(uint16_t x) { return static_cast<int16_t>(x ^ 0x8000u); }

bool mic_format_supported(SampleFormat format) {
  return format == SampleFormat::I16 || format == SampleFormat::U16 || format == SampleFormat::F32;
}

MicRun::MicRun(SampleSpec spec, wav::SampleChannel::Sender wav_tx,
               std::optional<TimingSender> timing_tx, std::shared_ptr<std::atomic<bool>> muted,
               SharedPictureStart picture_start)
    : spec_(spec),
      picture_start_(std::move(picture_start)),
      wav_tx_(std::move(wav_tx)),
      timing_tx_(std::move(timing_tx)),
      muted_(std::move(muted)) {}

wav::SampleBlock MicRun::convert(std::span<const uint8_t> bytes) const {
  const size_t n = bytes.size() / sample_bytes(spec_.format);
  wav::SampleBlock block(n);
  if (muted_ && muted_->load(std::memory_order_relaxed)) return block;
  const uint8_t* p = bytes.data();
  switch (spec_.format) {
    case SampleFormat::I16:
      for (size_t i = 0; i < n; ++i) block[i] = load_sample<int16_t>(p + 2 * i);
      break;
    case SampleFormat::U16:
      for (size_t i = 0; i < n; ++i)
        block[i] = mic_sample_from_u16(load_sample<uint16_t>(p + 2 * i));
      break;
    case SampleFormat::F32:
      for (size_t i = 0; i < n; ++i) block[i] = mic_sample_from_f32(load_sample<float>(p + 4 * i));
      break;
    default:
      break;  // refused before the stream starts
  }
  return block;
}

void MicRun::on_block(std::span<const uint8_t> bytes, uint64_t now_ns) {
  wav::SampleBlock block = convert(bytes);
  if (picture_start_) return on_block_after_picture(std::move(block), now_ns);
  uint64_t expected = 0;
  const uint64_t first = std::max<uint64_t>(now_ns, 1);
  if (!first_ns_.compare_exchange_strong(expected, first)) {
    const uint64_t since = now_ns > expected ? now_ns - expected : 0;
    const uint64_t p = saturating_mul(saturating_mul(since, spec_.rate), spec_.channels);
    pad_silence(p / 1'000'000'000ull);
  }
  write(std::move(block), now_ns);
}

void MicRun::write(wav::SampleBlock block, uint64_t now_ns) {
  const size_t n = block.size();
  written_.fetch_add(n, std::memory_order_relaxed);
  if (timing_tx_) {
    timing_tx_->send(SampleTime{SampleTime::Audio{
        kMicTrack, now_ns, static_cast<uint32_t>(n / std::max<uint16_t>(spec_.channels, 1)),
        spec_.rate, spec_.channels}});
  }
  if (wav_tx_) wav_tx_->send(std::move(block));
}

void MicRun::on_block_after_picture(wav::SampleBlock block, uint64_t now_ns) {
  if (const uint64_t start = first_ns_.load(std::memory_order_relaxed))
    return write_from(start, std::move(block), now_ns);
  held_samples_ += block.size();
  held_.push_back({now_ns, std::move(block)});
  const uint64_t most = saturating_mul(saturating_mul(kHeldSeconds, spec_.rate), spec_.channels);
  while (held_.size() > 1 && held_samples_ - held_.front().block.size() >= most) {
    held_samples_ -= held_.front().block.size();
    held_.erase(held_.begin());
  }
  if (const auto start = picture_start_->get()) begin_at(*start);
}

void MicRun::finish_held() {
  if (held_.empty()) return;
  const Held& first = held_.front();
  begin_at(picture_start_->get().value_or(block_begins(first.block.size(), first.now_ns)));
}

void MicRun::begin_at(uint64_t start_ns) {
  first_ns_.store(std::max<uint64_t>(start_ns, 1), std::memory_order_relaxed);
  std::vector<Held> held = std::move(held_);
  held_.clear();
  held_samples_ = 0;
  for (Held& h : held) write_from(start_ns, std::move(h.block), h.now_ns);
}

uint64_t MicRun::block_begins(size_t samples, uint64_t now_ns) const {
  if (spec_.rate == 0) return now_ns;
  const uint64_t frames = samples / std::max<uint16_t>(spec_.channels, 1);
  const uint64_t length_ns = saturating_mul(frames, 1'000'000'000ull) / spec_.rate;
  return now_ns > length_ns ? now_ns - length_ns : 0;
}

void MicRun::write_from(uint64_t start_ns, wav::SampleBlock block, uint64_t now_ns) {
  const uint64_t channels = std::max<uint16_t>(spec_.channels, 1);
  uint64_t begins = block_begins(block.size(), now_ns);
  if (begins < start_ns && written_.load(std::memory_order_relaxed) == 0) {
    // What was heard before the file's start is left out; once the file has begun, a block that
    // comes early (the server hands blocks on in bursts) goes in whole.
    const uint64_t skip = saturating_mul(start_ns - begins, spec_.rate) / 1'000'000'000ull;
    if (skip >= block.size() / channels) return;
    block.erase(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(skip * channels));
    begins = start_ns;
  }
  if (begins > start_ns)
    pad_silence(saturating_mul(saturating_mul(begins - start_ns, spec_.rate), channels) /
                1'000'000'000ull);
  write(std::move(block), now_ns);
}

void MicRun::pad_silence(uint64_t target) {
  const uint64_t written = written_.load(std::memory_order_relaxed);
  if (written >= target || !wav_tx_) return;
  uint64_t remaining = target - written;
  while (remaining > 0) {
    const uint64_t len = std::min(remaining, kMaxSilenceBlock);
    if (!wav_tx_->send(wav::SampleBlock(len))) return;  // writer gone: leave the count
    remaining -= len;
  }
  written_.store(target, std::memory_order_relaxed);
}

void MicRun::on_fault(const StreamFault& fault) {
  std::lock_guard lock(fault_mu_);
  if (fault_) return;  // the first error is the one reported
  fault_ = fault.device_gone ? std::string(kDeviceGoneText)
                             : "A backend-specific error has occurred: " + fault.text;
}

std::optional<std::string> MicRun::take_fault() {
  std::lock_guard lock(fault_mu_);
  return std::exchange(fault_, std::nullopt);
}

MicCapturer::MicCapturer(std::filesystem::path path, clock::SessionClock clock,
                         std::shared_ptr<std::atomic<bool>> muted,
                         std::optional<TimingSender> timing_tx,
                         std::shared_ptr<AudioBackend> backend, SharedPictureStart picture_start)
    : path_(std::move(path)),
      clock_(clock),
      muted_(std::move(muted)),
      timing_tx_(std::move(timing_tx)),
      backend_(std::move(backend)),
      picture_start_(std::move(picture_start)) {}

MicCapturer::~MicCapturer() { (void)stop(); }

vexil_core::Result<void, CaptureError> MicCapturer::start() {
  // A start over a running capture ends that one first, as a new recording would.
  if (run_) (void)stop();

  auto source = backend_->default_source();
  if (!source.ok()) {
    const BackendError& e = source.error();
    if (e.kind == BackendError::Kind::NoDevice)
      return vexil_core::Err{CaptureError::target_unavailable("no microphone device is available")};
    return vexil_core::Err{open_failed(e.text)};
  }
  const SampleSpec spec = source->spec;
  if (!mic_format_supported(spec.format)) {
    return vexil_core::Err{CaptureError::encoder("microphone sample format " +
                                                 std::string(format_name(spec.format)) +
                                                 " is not supported (M1 expects f32/i16/u16)")};
  }

  auto [wav_tx, wav_rx] = wav::SampleChannel::make();
  auto run = std::make_shared<MicRun>(spec, std::move(wav_tx), timing_tx_, muted_, picture_start_);
  RecordCallbacks callbacks;
  callbacks.data = [run, clock = clock_](const void* data, size_t bytes) {
    run->on_block({static_cast<const uint8_t*>(data), bytes}, recording_time_ns(clock));
  };
  callbacks.fault = [run](const StreamFault& fault) { run->on_fault(fault); };
  RecordRequest request{source->name, spec, /*fail_on_source_loss=*/true, std::nullopt};
  auto stream = backend_->open_record(std::move(request), std::move(callbacks));
  if (!stream.ok()) {
    return vexil_core::Err{CaptureError::encoder("failed to create microphone capture stream: " +
                                                 stream.error().text)};
  }
  if (auto started = stream.value()->start(); !started.ok()) {
    return vexil_core::Err{
        CaptureError::encoder("failed to start microphone capture: " + started.error().text)};
  }
  // Blocks delivered before the writer runs wait in the channel.
  auto writer = wav::WavWriter::spawn(path_, spec.rate, spec.channels, std::move(wav_rx));
  if (!writer.ok()) return vexil_core::Err{writer.error()};

  stream_ = std::move(stream).value();
  run_ = std::move(run);
  writer_.emplace(std::move(writer).value());
  format_ = MicFormat{spec.rate, spec.channels};
  return {};
}

vexil_core::Result<void, CaptureError> MicCapturer::stop() {
  if (!run_) return {};
  stream_.reset();  // no callback runs after this
  run_->finish_held();
  run_->close();  // the writer drains what is queued and ends
  auto finished = std::move(*writer_).finish();
  writer_.reset();
  auto fault = run_->take_fault();
  run_.reset();
  if (!finished.ok()) return vexil_core::Err{finished.error()};
  if (finished.value() == 0) {
    return vexil_core::Err{
        CaptureError::encoder("microphone captured no data (check Microphone permission)")};
  }
  if (fault) return vexil_core::Err{CaptureError::encoder("microphone capture error: " + *fault)};
  return {};
}

bool default_mic_is_bluetooth(AudioBackend& backend) {
  auto source = backend.default_source();
  return source.ok() && source->bus == "bluetooth";
}

}  // namespace vexil_capture::pulse

extern "C" bool vexil_default_mic_is_bluetooth() {
  auto backend = vexil_capture::pulse::server_backend();
  return backend && vexil_capture::pulse::default_mic_is_bluetooth(*backend);
}
