// The computer's sound against the private sound server: a tone played into its null sink comes
// back in audio_sys.wav.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "vexil_capture/pulse/system_capture.h"
#include "vexil_capture/pulse/system_stream.h"
#include "vexil_capture/testing/audio_signal.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::pulse {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stretch of a signal between its first and last loud samples, a little inside both ends.
std::vector<double> loud_part(const std::vector<double>& signal, double threshold) {
  size_t first = signal.size(), last = 0;
  for (size_t i = 0; i < signal.size(); ++i) {
    if (std::abs(signal[i]) < threshold) continue;
    first = std::min(first, i);
    last = i;
  }
  if (first + 960 >= last) return {};
  return {signal.begin() + long(first + 480), signal.begin() + long(last - 480)};
}

TEST(SystemAudioServer, EveryApplicationsToneReachesTheFile) {
  if (!testing::sound_server_up())
    VEXIL_SERVER_MISSING() << "no sound server (scripts/test starts one)";
  const fs::path dir = fs::temp_directory_path() / ("vexil-sys-audio-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  testing::write_tone(dir / "tone.wav", 1000, 16384, 2);

  const auto clock = clock::SessionClock::start_now();
  SystemAudioCapturer capturer(dir / "audio_sys.wav", clock,
                               std::make_shared<std::atomic<bool>>(false), std::nullopt);
  ASSERT_TRUE(capturer.start().ok());
  std::mutex capturer_mu;  // the session's slot around submit
  auto sink = std::make_shared<AudioSinkSlot>([&](AudioChunk chunk) {
    std::lock_guard lock(capturer_mu);
    capturer.submit(std::move(chunk));
  });
  ShareableContent content;
  content.displays.push_back(ContentDisplay{{0, 0, 1920, 1080}, 1920, 1080});
  auto stream = start_audio_stream(content, std::nullopt, sink, clock, *server_backend());
  ASSERT_TRUE(stream.ok()) << stream.error().message();
  {
    testing::Child player({"paplay", "--device=vexil_null", (dir / "tone.wav").string()});
    EXPECT_TRUE(player.wait(10'000));
  }
  // An idle null sink renders in blocks of two seconds: two and a half seconds of sound written
  // after the player ended hold the last of the tone.
  const uint64_t at_end = testing::wav_bytes_written(dir / "audio_sys.wav");
  EXPECT_TRUE(vexil_core::testing::poll_until(
      [&] {
        return testing::wav_bytes_written(dir / "audio_sys.wav") >= at_end + 48000 * 4 * 5 / 2;
      },
      std::chrono::milliseconds(30'000)));
  stream.value().reset();
  {
    std::lock_guard lock(capturer_mu);
    auto stopped = capturer.stop();
    ASSERT_TRUE(stopped.ok()) << stopped.error().message();
  }

  auto wav = testing::read_wav(dir / "audio_sys.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sample_rate, 48000u);
  EXPECT_EQ(wav->channels, 2u);
  for (uint16_t ch = 0; ch < 2; ++ch) {
    auto tone = loud_part(testing::channel_of(wav->samples, 2, ch), 8000);
    ASSERT_GT(tone.size(), 48000u * 3 / 2) << "channel " << ch;
    const double at_1k = testing::goertzel_power(tone, 48000, 1000);
    for (double other : {440.0, 500.0, 2000.0, 3000.0})
      EXPECT_GT(at_1k, 1000 * testing::goertzel_power(tone, 48000, other)) << other;
    const double db = 20 * std::log10(testing::rms(tone) / 11585.0);
    EXPECT_NEAR(db, 0.0, 1.0) << "RMS " << testing::rms(tone);
  }
  fs::remove_all(dir);
}

// A tone already playing when the take starts is in the file from its first 100 ms, for every
// application and for the one that plays it: the stream primed before the take's clock starts
// delivers from the take's start, though the server renders the player's sound seconds ahead.
TEST(SystemAudioServer, AToneAlreadyPlayingStartsTheFile) {
  if (!testing::sound_server_up())
    VEXIL_SERVER_MISSING() << "no sound server (scripts/test starts one)";
  const fs::path dir =
      fs::temp_directory_path() / ("vexil-sys-audio-early-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  testing::write_tone(dir / "tone.wav", 1000, 16384, 30);
  const int before = testing::playback_streams();
  testing::Child player({"paplay", "--device=vexil_null", (dir / "tone.wav").string()});
  ASSERT_TRUE(vexil_core::testing::poll_until([&] { return testing::playback_streams() > before; },
                                              std::chrono::milliseconds(10'000)));
  std::this_thread::sleep_for(300ms);  // the player is well into its tone

  const struct {
    const char* name;
    std::optional<std::string> app;
  } takes[] = {{"all apps", std::nullopt}, {"selected app", std::string("paplay")}};
  for (const auto& take : takes) {
    SCOPED_TRACE(take.name);
    const fs::path wav_path = dir / (std::string(take.app ? "app" : "all") + ".wav");
    ShareableContent content;
    content.displays.push_back(ContentDisplay{{0, 0, 1920, 1080}, 1920, 1080});
    prime_audio_stream(content, take.app, *server_backend());
    ASSERT_TRUE(await_primed_audio(std::chrono::seconds(20)));
    const auto clock = clock::SessionClock::start_now();
    SystemAudioCapturer capturer(wav_path, clock, std::make_shared<std::atomic<bool>>(false),
                                 std::nullopt);
    ASSERT_TRUE(capturer.start().ok());
    std::mutex capturer_mu;
    std::atomic<uint64_t> first_ns{0};
    auto sink = std::make_shared<AudioSinkSlot>([&](AudioChunk chunk) {
      std::lock_guard lock(capturer_mu);
      if (first_ns.load() == 0) first_ns = std::max<uint64_t>(chunk.t_ns, 1);
      capturer.submit(std::move(chunk));
    });
    auto stream = start_audio_stream(content, take.app, sink, clock, *server_backend());
    ASSERT_TRUE(stream.ok()) << stream.error().message();
    EXPECT_TRUE(vexil_core::testing::poll_until(
        [&] { return testing::wav_bytes_written(wav_path) >= 48000 * 4; },
        std::chrono::milliseconds(10'000)));
    stream.value().reset();
    {
      std::lock_guard lock(capturer_mu);
      ASSERT_TRUE(capturer.stop().ok());
    }
    // The file's first sample is the take's first 100 ms, and it holds the tone.
    EXPECT_LT(first_ns.load(), 100'000'000u) << "first sound at " << first_ns.load() / 1e6 << " ms";
    auto wav = testing::read_wav(wav_path);
    ASSERT_TRUE(wav);
    ASSERT_GE(wav->samples.size(), 4800u * 2);
    const std::vector<int16_t> head(wav->samples.begin(), wav->samples.begin() + 4800 * 2);
    const auto left = testing::channel_of(head, 2, 0);
    EXPECT_GT(testing::rms(left), 8000) << "the first 100 ms are quiet";
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vexil_capture::pulse
