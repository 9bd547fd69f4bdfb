// Helpers of the sound tests: WAV files read back, tone measurements (Goertzel power, RMS), and
// the private sound server's command-line tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexil_capture::testing {

struct WavFile {
  uint32_t riff_size = 0;
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint32_t byte_rate = 0;
  uint16_t block_align = 0;
  uint32_t data_size = 0;
  std::vector<int16_t> samples;  // interleaved, as many as the file holds after the header
};
std::optional<WavFile> read_wav(const std::filesystem::path& path);

// One channel of interleaved samples.
std::vector<double> channel_of(const std::vector<int16_t>& samples, uint16_t channels,
                               uint16_t channel);
// The Goertzel power of `frequency` in the signal, per sample (comparable across lengths).
double goertzel_power(const std::vector<double>& signal, double sample_rate, double frequency);
double rms(const std::vector<double>& signal);

// Writes a sine tone as a 16-bit WAV file (every channel alike), through WavWriter.
void write_tone(const std::filesystem::path& path, double frequency, double amplitude,
                double seconds, uint32_t sample_rate = 48000, uint16_t channels = 2);

// A child process running in the background (paplay); killed and reaped when dropped.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  int pid() const { return pid_; }
  // Waits for the child to end by itself, at most `timeout_ms`; false when it did not.
  bool wait(int timeout_ms);

 private:
  int pid_ = -1;
};

// Runs pactl with the arguments; its standard output, trimmed, or none when it fails.
std::optional<std::string> pactl(const std::vector<std::string>& args);
// Whether the test's sound server answers.
bool sound_server_up();
// The playback streams the sound server has now (pactl list short sink-inputs); -1 when it
// cannot tell.
int playback_streams();
// Bytes of samples in the WAV file being written at `path` (its size past the 44-byte header).
uint64_t wav_bytes_written(const std::filesystem::path& path);

}  // namespace vexil_capture::testing
