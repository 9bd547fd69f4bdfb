#include "vexil_capture/pulse/system_capture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexil_capture::pulse {
namespace {

constexpr uint64_t kMaxSilenceFrames = 48000;  // frames per block of padding
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

int16_t round_to_i16(float v) {
  const float r = std::round(v);  // halves away from zero
  return static_cast<int16_t>(std::clamp(r, -32768.0f, 32767.0f));
}

// Interleaved stereo frames from any channel count.
std::vector<int16_t> to_stereo(const std::vector<int16_t>& in, uint16_t channels) {
  std::vector<int16_t> out;
  if (channels == 1) {
    out.reserve(in.size() * 2);
    for (int16_t s : in) {
      out.push_back(s);
      out.push_back(s);
    }
  } else if (channels == 2) {
    // A trailing half frame would put every later left sample on the right: it is left out.
    out.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(in.size() & ~size_t{1}));
  } else {
    out.reserve(in.size() / channels * 2 + 2);
    for (size_t at = 0; at < in.size(); at += channels) {
      out.push_back(in[at]);
      out.push_back(at + 1 < in.size() ? in[at + 1] : 0);
    }
  }
  return out;
}

std::vector<int16_t> resample_48k(const std::vector<int16_t>& x, uint32_t rate) {
  const uint64_t frames = x.size() / 2;
  uint64_t product;
  if (__builtin_mul_overflow(frames, uint64_t{kSystemAudioRate}, &product)) product = kMax;
  const uint64_t out = std::max<uint64_t>(product / rate, 1);
  std::vector<int16_t> y(out * 2);
  for (uint64_t j = 0; j < out; ++j) {
    const double c = double(rate) * double(j) / double(kSystemAudioRate);
    const uint64_t i = std::min(static_cast<uint64_t>(std::floor(c)), frames - 1);
    const uint64_t k = std::min(i + 1, frames - 1);
    const float f = static_cast<float>(c - double(i));
    for (int ch = 0; ch < 2; ++ch) {
      const float a = x[2 * i + ch];
      const float b = x[2 * k + ch];
      y[2 * j + ch] = round_to_i16((b - a) * f + a);
    }
  }
  return y;
}

}  // namespace

int16_t system_sample_from_f32(float x) {
  if (std::isnan(x)) return 0;
  return round_to_i16(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
}

std::vector<int16_t> stereo_48k(const AudioChunk& chunk) {
  if (chunk.samples.empty() || chunk.sample_rate == 0 || chunk.channels == 0) return {};
  std::vector<int16_t> stereo = to_stereo(chunk.samples, chunk.channels);
  if (stereo.empty() || chunk.sample_rate == kSystemAudioRate) return stereo;
  return resample_48k(stereo, chunk.sample_rate);
}

SystemAudioCapturer::SystemAudioCapturer(std::filesystem::path path, clock::SessionClock clock,
                                         std::shared_ptr<std::atomic<bool>> muted,
                                         std::optional<TimingSender> timing_tx,
                                         SharedPictureStart picture_start)
    : path_(std::move(path)),
      clock_(clock),
      muted_(std::move(muted)),
      timing_tx_(std::move(timing_tx)),
      picture_start_(std::move(picture_start)) {}

SystemAudioCapturer::~SystemAudioCapturer() { (void)stop(); }

vexil_core::Result<void, CaptureError> SystemAudioCapturer::start() {
  auto [tx, rx] = wav::SampleChannel::make();
  auto writer = wav::WavWriter::spawn(path_, kSystemAudioRate, 2, std::move(rx));
  if (!writer.ok()) return vexil_core::Err{writer.error()};
  writer_.reset();  // an earlier writer goes on by itself and finishes its file
  writer_.emplace(std::move(writer).value());
  wav_tx_.emplace(std::move(tx));
  return {};
}

void SystemAudioCapturer::pad_to(uint64_t t_ns) {
  const uint64_t since = t_ns > *base_ns_ ? t_ns - *base_ns_ : 0;
  uint64_t product;
  const uint64_t expected = __builtin_mul_overflow(since, uint64_t{kSystemAudioRate}, &product)
                                ? kMax / 1'000'000'000ull
                                : product / 1'000'000'000ull;
  if (expected <= written_frames_) return;
  if (wav_tx_) {
    for (uint64_t left = expected - written_frames_; left > 0;) {
      const uint64_t len = std::min(left, kMaxSilenceFrames);
      wav_tx_->send(wav::SampleBlock(len * 2));  // a failed send is the writer's end
      left -= len;
    }
  }
  written_frames_ = expected;
}

void SystemAudioCapturer::submit(AudioChunk chunk) {
  uint64_t t = chunk.t_ns;
  if (t == 0) t = recording_time_ns(clock_);
  std::vector<int16_t> stereo = stereo_48k(chunk);
  if (stereo.empty()) return;
  if (base_ns_ || !picture_start_) return take(t, std::move(stereo));
  hold(t, std::move(stereo));
  if (auto start = picture_start_->get()) begin_at(*start);
}

void SystemAudioCapturer::hold(uint64_t t_ns, std::vector<int16_t> stereo) {
  held_frames_ += stereo.size() / 2;
  held_.push_back({t_ns, std::move(stereo)});
  // A picture that does not start for long keeps only the newest sound waiting.
  while (held_.size() > 1 &&
         held_frames_ - held_.front().stereo.size() / 2 >= kHeldSeconds * kSystemAudioRate) {
    held_frames_ -= held_.front().stereo.size() / 2;
    held_.erase(held_.begin());
  }
}

void SystemAudioCapturer::begin_at(uint64_t start_ns) {
  base_ns_ = std::max<uint64_t>(start_ns, 1);
  std::vector<Held> held = std::move(held_);
  held_.clear();
  held_frames_ = 0;
  for (Held& h : held) take(h.t_ns, std::move(h.stereo));
}

void SystemAudioCapturer::take(uint64_t t, std::vector<int16_t> stereo) {
  if (!base_ns_) {
    base_ns_ = std::max<uint64_t>(t, 1);
  } else {
    if (t < *base_ns_ && written_frames_ == 0) {
      // The part from before the file's start is left out; what stays starts at it.
      const uint64_t early = std::min<uint64_t>(*base_ns_ - t, kMax / kSystemAudioRate);
      const uint64_t skip = early * kSystemAudioRate / 1'000'000'000ull;
      if (skip >= stereo.size() / 2) return;
      stereo.erase(stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(skip * 2));
      t = *base_ns_;
    }
    pad_to(t);
  }
  const uint64_t frames = stereo.size() / 2;
  if (wav_tx_) {
    if (muted_ && muted_->load(std::memory_order_relaxed))
      wav_tx_->send(wav::SampleBlock(stereo.size()));
    else
      wav_tx_->send(std::move(stereo));
  }
  written_frames_ = written_frames_ > kMax - frames ? kMax : written_frames_ + frames;
  got_data_ = true;
  if (timing_tx_) {
    timing_tx_->send(SampleTime{SampleTime::Audio{
        kSystemAudioTrack, t, static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX)),
        kSystemAudioRate, 2}});
  }
}

vexil_core::Result<void, CaptureError> SystemAudioCapturer::stop() {
  // Sound still held: from the picture's start, or all of it when the take never had a frame.
  if (!held_.empty()) begin_at(picture_start_->get().value_or(held_.front().t_ns));
  // An application that went quiet (or away) before the end is silence up to the end: the file
  // is as long as the take.
  if (base_ns_ && got_data_ && wav_tx_) pad_to(recording_time_ns(clock_));
  wav_tx_.reset();  // the writer ends once it has written what is queued
  if (!writer_) return {};
  auto finished = std::move(*writer_).finish();
  writer_.reset();
  if (!finished.ok()) return vexil_core::Err{finished.error()};
  if (finished.value() == 0 || !got_data_) {
    return vexil_core::Err{
        CaptureError::encoder("system audio captured no data (check Screen Recording permission)")};
  }
  return {};
}

}  // namespace vexil_capture::pulse
