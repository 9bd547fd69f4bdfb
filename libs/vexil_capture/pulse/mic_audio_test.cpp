// The microphone against the private sound server: sources are loaded with pactl and made the
// default for each test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "vexil_capture/pulse/mic.h"
#include "vexil_capture/testing/audio_signal.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::pulse {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::pactl;

class MicServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::sound_server_up()) VEXIL_SERVER_MISSING() << "no sound server (scripts/test starts one)";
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
  bool wait_for_samples() {
    for (int i = 0; i < 300; ++i) {
      std::error_code ec;
      if (fs::file_size(dir_ / "audio_mic.wav", ec) > 44 && !ec) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  std::unique_ptr<MicCapturer> capturer() {
    return std::make_unique<MicCapturer>(dir_ / "audio_mic.wav", clock::SessionClock::start_now(),
                                         std::make_shared<std::atomic<bool>>(false), std::nullopt);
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
  ASSERT_TRUE(mic->start().ok());
  EXPECT_EQ(mic->format(), (MicFormat{48000, 1}));
  ASSERT_TRUE(wait_for_samples());
  std::this_thread::sleep_for(1s);
  auto stopped = mic->stop();
  ASSERT_TRUE(stopped.ok()) << stopped.error().message();

  auto wav = testing::read_wav(dir_ / "audio_mic.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sample_rate, 48000u);
  EXPECT_EQ(wav->channels, 1u);
  EXPECT_EQ(wav->byte_rate, 96000u);
  EXPECT_GE(double(wav->data_size), 96000.0 * 0.8);
  EXPECT_LE(double(wav->data_size), 96000.0 * 4.5);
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
  // An idle null sink renders in blocks of two seconds; the player's latency holds after that.
  std::this_thread::sleep_for(2200ms);
  auto mic = capturer();
  ASSERT_TRUE(mic->start().ok());
  EXPECT_EQ(mic->format(), (MicFormat{48000, 1}));
  std::this_thread::sleep_for(1s);
  auto stopped = mic->stop();
  ASSERT_TRUE(stopped.ok()) << stopped.error().message();
  auto wav = testing::read_wav(dir_ / "audio_mic.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->byte_rate, 96000u);
  EXPECT_NEAR(double(wav->data_size), 96000.0, 96000.0 * 0.2);
}

TEST_F(MicServerTest, TwentyFourBitSourceIsRefused) {
  load({"module-null-sink", "sink_name=vexil_s24", "format=s24le", "rate=48000"});
  set_default_source("vexil_s24.monitor");
  auto mic = capturer();
  auto started = mic->start();
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(
      started.error().message(),
      "encoder error: microphone sample format I24 is not supported (M1 expects f32/i16/u16)");
  EXPECT_FALSE(fs::exists(dir_ / "audio_mic.wav"));
}

TEST_F(MicServerTest, SourceRemovedWhileRecordingIsReportedByStop) {
  const std::string module =
      load({"module-sine-source", "source_name=vexil_gone", "rate=48000", "frequency=440"});
  set_default_source("vexil_gone");
  auto mic = capturer();
  ASSERT_TRUE(mic->start().ok());
  ASSERT_TRUE(wait_for_samples());
  ASSERT_TRUE(pactl({"unload-module", module}));
  modules_.clear();
  std::this_thread::sleep_for(300ms);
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

  const char* server = getenv("PULSE_SERVER");
  const std::string saved = server ? server : "";
  setenv("PULSE_SERVER", ("unix:" + (dir_ / "no-server").string()).c_str(), 1);
  EXPECT_FALSE(vexil_default_mic_is_bluetooth());
  auto mic = capturer();
  auto started = mic->start();
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().kind(), CaptureError::Kind::Other);
  EXPECT_EQ(started.error().message().rfind("could not open the default microphone input: ", 0), 0u)
      << started.error().message();
  if (server)
    setenv("PULSE_SERVER", saved.c_str(), 1);
  else
    unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace vexil_capture::pulse
