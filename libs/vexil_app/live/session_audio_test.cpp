// A whole session on the real capturers: the X screen, a microphone (the monitor of a second null
// sink made the default source, fed a 1 kHz tone), the computer's sound and input events. Needs
// the X server and the sound server of scripts/test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "vexil_app/live/session.h"
#include "vexil_app/session_store/session.h"
#include "vexil_capture/testing/audio_signal.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::live {
namespace {

namespace fs = std::filesystem;
namespace vt = vexil_capture::testing;
using namespace std::chrono_literals;
using session_store::TrackKind;

class SessionServers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vt::sound_server_up())
      VEXIL_SERVER_MISSING() << "no sound server (scripts/test starts one)";
    if (!std::getenv("DISPLAY")) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    default_source_ = vt::pactl({"get-default-source"}).value_or("");
    auto index =
        vt::pactl({"load-module", "module-null-sink", "sink_name=vexil_mic_feed", "rate=48000"});
    ASSERT_TRUE(index);
    module_ = *index;
    ASSERT_TRUE(vt::pactl({"set-default-source", "vexil_mic_feed.monitor"}));
  }
  void TearDown() override {
    if (!default_source_.empty()) vt::pactl({"set-default-source", default_source_});
    if (!module_.empty()) vt::pactl({"unload-module", module_});
  }
  std::string default_source_;
  std::string module_;
};

double strongest(const std::vector<double>& signal, std::initializer_list<double> candidates) {
  double best = 0, best_hz = 0;
  for (double hz : candidates) {
    const double p = vt::goertzel_power(signal, 48000, hz);
    if (p > best) best = p, best_hz = hz;
  }
  return best_hz;
}

TEST_F(SessionServers, FourTracksWithTheMicrophonesTone) {
  vexil_core::testing::TempDir tmp("live-audio");
  vt::write_tone(tmp / "mic.wav", 1000, 0.5, 7);
  vt::write_tone(tmp / "sys.wav", 440, 0.5, 7);
  LiveConfig config;
  config.bundle = tmp / "Take.quorrel";
  config.target = vexil_capture::CaptureTarget::Display{0};
  config.screen = true;
  config.mic = true;
  config.system_audio = true;
  auto started = LiveSession::start(config);
  ASSERT_TRUE(started.ok()) << started.error().message();
  LiveSession session = std::move(started.value());
  vt::Child mic({"paplay", "--device=vexil_mic_feed", (tmp / "mic.wav").string()});
  vt::Child sys({"paplay", (tmp / "sys.wav").string()});
  vt::XTestInput input;
  for (auto [x, y] : {std::pair{300, 300}, {900, 600}}) {
    std::this_thread::sleep_for(2s);
    input.move_pointer(x, y);
    input.button(1);
    input.sync();
  }
  std::this_thread::sleep_for(1s);
  auto summary = std::move(session).stop();
  ASSERT_TRUE(summary.ok()) << summary.error().message();
  EXPECT_GE(summary.value().events, 2u);

  const auto manifest = session_store::manifest_from_json(
      vexil_core::fs::read_file(config.bundle / "session.json").value_or(""));
  ASSERT_TRUE(manifest.ok());
  std::vector<TrackKind> kinds;
  for (const auto& t : manifest.value().tracks) kinds.push_back(t.kind);
  EXPECT_EQ(kinds, (std::vector<TrackKind>{TrackKind::Screen, TrackKind::MicAudio,
                                           TrackKind::SystemAudio}));
  EXPECT_TRUE(fs::exists(config.bundle / "events.sqlite"));

  auto mic_wav = vt::read_wav(config.bundle / "audio_mic.wav");
  ASSERT_TRUE(mic_wav);
  ASSERT_GT(mic_wav->samples.size(), size_t{mic_wav->channels} * 48000 * 3);
  // The middle second, well inside the tone.
  auto channel = vt::channel_of(mic_wav->samples, mic_wav->channels, 0);
  std::vector<double> middle(channel.begin() + static_cast<ptrdiff_t>(channel.size() / 2 - 24000),
                             channel.begin() + static_cast<ptrdiff_t>(channel.size() / 2 + 24000));
  EXPECT_EQ(strongest(middle, {440.0, 1000.0}), 1000.0);
}

// A recording time of the take's timeline in ms, asked for by `query`; none without.
std::optional<double> timeline_ms(const fs::path& bundle, const char* query) {
  sqlite3* db = nullptr;
  std::optional<double> first;
  if (sqlite3_open_v2((bundle / "events.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
      first = double(sqlite3_column_int64(st, 0)) / 1e6;
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return first;
}

// A player already well into its tone when the take starts (the server renders its sound seconds
// ahead): the take's system sound starts with the movie's first frame and holds the tone from its
// first sample, for every application and for the player alone.
TEST_F(SessionServers, ASoundPlayingBeforeTheStartOpensTheTakesSystemSound) {
  vexil_core::testing::TempDir tmp("live-sys-early");
  vt::write_tone(tmp / "tone.wav", 1000, 16384, 30);
  const int before = vt::playback_streams();
  vt::Child player({"paplay", (tmp / "tone.wav").string()});
  ASSERT_TRUE(
      vexil_core::testing::poll_until([&] { return vt::playback_streams() > before; }, 10s));
  std::this_thread::sleep_for(300ms);  // the server has rendered ahead of what is heard

  const struct {
    const char* name;
    std::optional<std::string> app;
  } takes[] = {{"all apps", std::nullopt}, {"selected app", std::string("paplay")}};
  for (const auto& take : takes) {
    SCOPED_TRACE(take.name);
    LiveConfig config;
    config.bundle = tmp / (std::string(take.app ? "App" : "All") + ".quorrel");
    config.target = vexil_capture::CaptureTarget::Display{0};
    config.system_audio = true;
    config.audio_app = take.app;
    auto started = LiveSession::start(config);
    ASSERT_TRUE(started.ok()) << started.error().message();
    LiveSession session = std::move(started.value());
    const fs::path wav_path = config.bundle / "audio_sys.wav";
    EXPECT_TRUE(vexil_core::testing::poll_until(
        [&] { return vt::wav_bytes_written(wav_path) >= 48000 * 4; }, 10s));
    auto summary = std::move(session).stop();
    ASSERT_TRUE(summary.ok()) << summary.error().message();

    const auto first_sound_ms =
        timeline_ms(config.bundle, "SELECT MIN(t_ns) FROM audio_samples WHERE track = 'sys'");
    const auto first_frame_ms = timeline_ms(
        config.bundle, "SELECT t_ns FROM video_samples WHERE track = 'screen' AND idx = 0");
    ASSERT_TRUE(first_sound_ms);
    ASSERT_TRUE(first_frame_ms);
    EXPECT_NEAR(*first_sound_ms, *first_frame_ms, 1.0);
    auto wav = vt::read_wav(wav_path);
    ASSERT_TRUE(wav);
    ASSERT_GE(wav->samples.size(), 4800u * 2);
    // The first 10 ms, then the first 100 ms.
    for (size_t frames : {480u, 4800u}) {
      const std::vector<int16_t> head(wav->samples.begin(),
                                      wav->samples.begin() + static_cast<ptrdiff_t>(frames * 2));
      EXPECT_GT(vt::rms(vt::channel_of(head, 2, 0)), 8000)
          << "the first " << frames / 48 << " ms are quiet";
    }
  }
}

}  // namespace
}  // namespace vexil_app::live
