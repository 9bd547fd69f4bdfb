// The microphone against the private sound server: sources are loaded with pactl and made the
// default for each test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "vexil_capture/pulse/mic.h"
#include "vexil_capture/testing/audio_signal.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::pulse {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::pactl;
using vexil_core::testing::poll_until;

// The server backend, noting when a stream's fault has reached the capturer.
class FaultWatch : public AudioBackend {
 public:
  vexil_core::Result<SourceInfo, BackendError> default_source() override {
    return real_->default_source();
  }
  vexil_core::Result<std::unique_ptr<RecordStream>, BackendError> open_record(
      RecordRequest request, RecordCallbacks callbacks) override {
    callbacks.fault = [this, inner = std::move(callbacks.fault)](const StreamFault& fault) {
      inner(fault);
      faults_.fetch_add(1);
    };
    return real_->open_record(std::move(request), std::move(callbacks));
  }
  int faults() const { return faults_.load(); }

 private:
  std::shared_ptr<AudioBackend> real_ = server_backend();
  std::atomic<int> faults_{0};
};

// The latency the server reports for `sink` (pactl list sinks), in microseconds; -1 when unknown.
long sink_latency_us(const std::string& sink) {
  std::istringstream text(pactl({"list", "sinks"}).value_or(""));
  bool ours = false;
  for (std::string line; std::getline(text, line);) {
    if (line.find("Name: ") != std::string::npos)
      ours = line.substr(line.find("Name: ") + 6) == sink;
    const auto at = line.find("Latency: ");
    if (ours && at != std::string::npos) return std::stol(line.substr(at + 9));
  }
  return -1;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class MicServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::sound_server_up())
      VEXIL_SERVER_MISSING() << "no sound server (scripts/test starts one)";
    dir_ = fs::temp_directory_path() / ("vexil-mic-audio-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    default_source_ = pactl({"get-default-source"}).value_or("");
  }
  void TearDown() override {
    if (!default_source_.empty()) pactl({"set-default-source", default_source_});
    for (const auto& m : modules_) pactl({"unload-module", m});
    fs::remove_all(dir_);
  }

  // Loads a module and returns its index (unloaded after the test).
  std::string load(std::vector<std::string> args) {
    args.insert(args.begin(), "load-module");
    auto index = pactl(args);
    EXPECT_TRUE(index) << args[1];
    if (!index) return {};
    modules_.push_back(*index);
    return *index;
  }
  void set_default_source(const std::string& name) {
    ASSERT_TRUE(pactl({"set-default-source", name}));
  }
  // Waits until the recording's file holds samples: the sine source renders in blocks of two
  // seconds, whose phase is not ours to choose.
  // `bytes` of samples past the header (any, by default).
  bool wait_for_samples(uintmax_t bytes = 1) {
    return poll_until(
        [&] {
          std::error_code ec;
          const uintmax_t size = fs::file_size(dir_ / "audio_mic.wav", ec);
          return !ec && size >= 44 + bytes;
        },
        10s);
  }
  std::unique_ptr<MicCapturer> capturer(std::shared_ptr<AudioBackend> backend = server_backend()) {
    return std::make_unique<MicCapturer>(dir_ / "audio_mic.wav", clock::SessionClock::start_now(),
                                         std::make_shared<std::atomic<bool>>(false), std::nullopt,
                                         std::move(backend));
  }

  fs::path dir_;
  std::string default_source_;
  std::vector<std::string> modules_;
};

// The sine source of PulseAudio 16 has a fixed latency of two seconds and hands out its samples
// in blocks of that length, so the file may run up to two seconds ahead of the clock (as it may
// for any source that delivers early); the pace is checked on a steady source below.
TEST_F(MicServerTest, RecordsASineSourceInItsOwnFormat) {
  load({"module-sine-source", "source_name=vexil_sine", "rate=48000", "frequency=440"});
  set_default_source("vexil_sine");
  auto mic = capturer();
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(mic->start().ok());
  EXPECT_EQ(mic->format(), (MicFormat{48000, 1}));
  ASSERT_TRUE(wait_for_samples(96000));  // a second of samples
  auto stopped = mic->stop();
  const double elapsed = seconds_since(t0);
  ASSERT_TRUE(stopped.ok()) << stopped.error().message();

  auto wav = testing::read_wav(dir_ / "audio_mic.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sample_rate, 48000u);
  EXPECT_EQ(wav->channels, 1u);
  EXPECT_EQ(wav->byte_rate, 96000u);
  EXPECT_GE(double(wav->data_size), 96000.0);
  // No more than the source made: the time recorded and one block ahead.
  EXPECT_LE(double(wav->data_size), 96000.0 * (elapsed + 2.5));
  EXPECT_EQ(wav->data_size, wav->samples.size() * 2);
  auto signal = testing::channel_of(wav->samples, 1, 0);
  const double at_440 = testing::goertzel_power(signal, 48000, 440);
  for (double other : {220.0, 330.0, 660.0, 880.0, 1000.0})
    EXPECT_GT(at_440, 100 * testing::goertzel_power(signal, 48000, other)) << other;
}

TEST_F(MicServerTest, OneSecondOfASteadySourceIsOneSecondOfSamples) {
  // A null sink renders at the pace its player asks for; its monitor is the steady source.
  load({"module-null-sink", "sink_name=vexil_mono", "channels=1", "rate=48000"});
  set_default_source("vexil_mono.monitor");
  testing::write_tone(dir_ / "tone.wav", 440, 8000, 5, 48000, 1);
  testing::Child player(
      {"paplay", "--latency-msec=20", "--device=vexil_mono", (dir_ / "tone.wav").string()});
  // An idle null sink renders in blocks of two seconds; once the player's latency holds, the
  // server reports the sink's latency in milliseconds.
  ASSERT_TRUE(poll_until(
      [] {
        const long us = sink_latency_us("vexil_mono");
        return us >= 0 && us < 100'000;
      },
      10s));
  auto mic = capturer();
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(mic->start().ok());
  EXPECT_EQ(mic->format(), (MicFormat{48000, 1}));
  ASSERT_TRUE(wait_for_samples(96000));
  auto stopped = mic->stop();
  const double elapsed = seconds_since(t0);
  ASSERT_TRUE(stopped.ok()) << stopped.error().message();
  auto wav = testing::read_wav(dir_ / "audio_mic.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->byte_rate, 96000u);
  // The samples keep pace with the time recorded, neither running ahead nor falling behind.
  EXPECT_NEAR(double(wav->data_size), 96000.0 * elapsed, 96000.0 * elapsed * 0.2);
}

TEST_F(MicServerTest, RecordsAFloatSourceAsSixteenBitSamples) {
  load({"module-null-sink", "sink_name=vexil_float", "format=float32le", "channels=1",
        "rate=44100"});
  set_default_source("vexil_float.monitor");
  testing::write_tone(dir_ / "tone.wav", 440, 8000, 5, 44100, 1);
  testing::Child player({"paplay", "--device=vexil_float", (dir_ / "tone.wav").string()});
  auto mic = capturer();
  ASSERT_TRUE(mic->start().ok());
  EXPECT_EQ(mic->format(), (MicFormat{44100, 1}));
  ASSERT_TRUE(wait_for_samples(88200));
  auto stopped = mic->stop();
  ASSERT_TRUE(stopped.ok()) << stopped.error().message();
  auto wav = testing::read_wav(dir_ / "audio_mic.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sample_rate, 44100u);
  EXPECT_EQ(wav->channels, 1u);
  EXPECT_EQ(wav->byte_rate, 88200u);
  auto signal = testing::channel_of(wav->samples, 1, 0);
  const double at_440 = testing::goertzel_power(signal, 44100, 440);
  for (double other : {220.0, 330.0, 660.0, 880.0, 1000.0})
    EXPECT_GT(at_440, 100 * testing::goertzel_power(signal, 44100, other)) << other;
}

TEST_F(MicServerTest, EightTwentyFourAndThirtyTwoBitSourcesAreRefused) {
  const std::pair<const char*, const char*> formats[] = {
      {"s24le", "I24"}, {"u8", "U8"}, {"s32le", "I32"}};
  for (auto [server_format, name] : formats) {
    SCOPED_TRACE(server_format);
    const std::string sink = std::string("vexil_") + server_format;
    load({"module-null-sink", "sink_name=" + sink, std::string("format=") + server_format,
          "rate=48000"});
    set_default_source(sink + ".monitor");
    auto mic = capturer();
    auto started = mic->start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().message(), std::string("encoder error: microphone sample format ") +
                                             name + " is not supported (M1 expects f32/i16/u16)");
    EXPECT_FALSE(mic->format());
    EXPECT_FALSE(fs::exists(dir_ / "audio_mic.wav"));
  }
}

TEST_F(MicServerTest, SourceRemovedWhileRecordingIsReportedByStop) {
  const std::string module =
      load({"module-sine-source", "source_name=vexil_gone", "rate=48000", "frequency=440"});
  set_default_source("vexil_gone");
  auto watch = std::make_shared<FaultWatch>();
  auto mic = capturer(watch);
  ASSERT_TRUE(mic->start().ok());
  ASSERT_TRUE(wait_for_samples());
  ASSERT_TRUE(pactl({"unload-module", module}));
  modules_.clear();
  ASSERT_TRUE(poll_until([&] { return watch->faults() > 0; }, 10s));
  auto stopped = mic->stop();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message(),
            "encoder error: microphone capture error: The requested device is no longer "
            "available. For example, it has been unplugged.");
  EXPECT_GT(fs::file_size(dir_ / "audio_mic.wav"), 44u);  // what came before stays
}

TEST_F(MicServerTest, BluetoothFromTheDefaultSourceBus) {
  // PulseAudio 16's null source takes no properties; the sine source does.
  load({"module-sine-source", "source_name=vexil_bt", "source_properties=device.bus=bluetooth"});
  load({"module-null-source", "source_name=vexil_plain"});
  set_default_source("vexil_bt");
  EXPECT_TRUE(vexil_default_mic_is_bluetooth());
  set_default_source("vexil_plain");
  EXPECT_FALSE(vexil_default_mic_is_bluetooth());

  vexil_core::testing::ScopedEnv no_server("PULSE_SERVER", "unix:" + (dir_ / "no-server").string());
  EXPECT_FALSE(vexil_default_mic_is_bluetooth());
  auto mic = capturer();
  auto started = mic->start();
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().kind(), CaptureError::Kind::Other);
  EXPECT_EQ(started.error().message().rfind("could not open the default microphone input: ", 0), 0u)
      << started.error().message();
}

}  // namespace
}  // namespace vexil_capture::pulse
