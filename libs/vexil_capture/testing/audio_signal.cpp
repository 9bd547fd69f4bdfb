#include "vexil_capture/testing/audio_signal.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <thread>

#include "vexil_capture/wav.h"
#include "vexil_core/process.h"

extern char** environ;

namespace vexil_capture::testing {
namespace {

uint32_t u32_at(const std::string& b, size_t at) {
  auto u = [&](size_t i) { return uint32_t{static_cast<uint8_t>(b[at + i])}; };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}
uint16_t u16_at(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

}  // namespace

std::optional<WavFile> read_wav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(36, 4, "data") != 0)
    return std::nullopt;
  WavFile w;
  w.riff_size = u32_at(b, 4);
  w.channels = u16_at(b, 22);
  w.sample_rate = u32_at(b, 24);
  w.byte_rate = u32_at(b, 28);
  w.block_align = u16_at(b, 32);
  w.data_size = u32_at(b, 40);
  for (size_t at = 44; at + 1 < b.size(); at += 2) w.samples.push_back(int16_t(u16_at(b, at)));
  return w;
}

std::vector<double> channel_of(const std::vector<int16_t>& samples, uint16_t channels,
                               uint16_t channel) {
  std::vector<double> out;
  for (size_t i = channel; i < samples.size(); i += channels) out.push_back(samples[i]);
  return out;
}

double goertzel_power(const std::vector<double>& signal, double sample_rate, double frequency) {
  if (signal.empty()) return 0;
  const double coeff = 2 * std::cos(2 * std::numbers::pi * frequency / sample_rate);
  double s1 = 0, s2 = 0;
  for (double x : signal) {
    const double s0 = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return power / (double(signal.size()) * double(signal.size()));
}

double rms(const std::vector<double>& signal) {
  if (signal.empty()) return 0;
  double sum = 0;
  for (double x : signal) sum += x * x;
  return std::sqrt(sum / double(signal.size()));
}

void write_tone(const std::filesystem::path& path, double frequency, double amplitude,
                double seconds, uint32_t sample_rate, uint16_t channels) {
  auto [tx, rx] = wav::SampleChannel::make();
  auto writer = wav::WavWriter::spawn(path, sample_rate, channels, std::move(rx));
  if (!writer.ok()) return;
  const size_t frames = static_cast<size_t>(seconds * sample_rate);
  wav::SampleBlock block;
  block.reserve(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    const double v =
        amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / sample_rate);
    for (uint16_t c = 0; c < channels; ++c) block.push_back(static_cast<int16_t>(std::lround(v)));
  }
  tx.send(std::move(block));
  { auto gone = std::move(tx); }
  (void)std::move(writer.value()).finish();
}

Child::Child(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0) pid_ = pid;
}

bool Child::wait(int timeout_ms) {
  if (pid_ <= 0) return true;
  for (int waited = 0; waited <= timeout_ms; waited += 10) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

Child::~Child() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
}

std::optional<std::string> pactl(const std::vector<std::string>& args) {
  auto out = vexil_core::process::system_runner().run("pactl", args);
  if (!out.ok() || !out->success()) return std::nullopt;
  std::string text = out->stdout_text;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

bool sound_server_up() { return pactl({"info"}).has_value(); }

int playback_streams() {
  auto listed = pactl({"list", "short", "sink-inputs"});
  if (!listed) return -1;
  if (listed->empty()) return 0;
  return static_cast<int>(std::count(listed->begin(), listed->end(), '\n')) + 1;
}

uint64_t wav_bytes_written(const std::filesystem::path& path) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  return ec || size < 44 ? 0 : size - 44;
}

}  // namespace vexil_capture::testing
