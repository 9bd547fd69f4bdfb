// The screen capturer's audio steps against the private sound server and the Xvfb server: one
// application's sound picked by its WM_CLASS among two players, a windowless player listed and
// picked by its sound-server name, the fallback to every application, and the sound beside a
// video stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "vexil_capture/pulse/mic.h"
#include "vexil_capture/pulse/pulse.h"
#include "vexil_capture/pulse/system_capture.h"
#include "vexil_capture/testing/audio_signal.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/x11/content_provider.h"
#include "vexil_capture/x11/screen_stream.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::x11 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vexil_core::testing::poll_until;

// A second of the system sound's file: 48 kHz stereo, 16-bit.
constexpr uint64_t kSecond = 48000 * 2 * 2;

class ScreenAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::sound_server_up())
      VEXIL_SERVER_MISSING() << "no sound server (scripts/test starts one)";
    fx_ = testing::X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    dir_ = fs::temp_directory_path() / ("vexil-screen-audio-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Long enough to outlast the slowest start of the players and the recording on a busy
    // machine: each test stops its players itself.
    testing::write_tone(dir_ / "tone_1k.wav", 1000, 12000, 30);
    testing::write_tone(dir_ / "tone_440.wav", 440, 12000, 30);
    capturer_ = std::make_unique<pulse::SystemAudioCapturer>(
        dir_ / "audio_sys.wav", clock_, std::make_shared<std::atomic<bool>>(false), std::nullopt);
    ASSERT_TRUE(capturer_->start().ok());
  }
  void TearDown() override {
    for (auto w : windows_) fx_->destroy(w);
    if (fx_) fx_->sync();
    capturer_.reset();
    fs::remove_all(dir_);
  }

  std::unique_ptr<X11ScreenCapturer> screen() {
    auto s = std::make_unique<X11ScreenCapturer>(CaptureBackend{provider_, cache_}, clock_,
                                                 CaptureFilterOptions{}, std::nullopt);
    s->set_audio_sink([this](AudioChunk chunk) {
      std::lock_guard lock(capturer_mu_);
      capturer_->submit(std::move(chunk));
    });
    return s;
  }
  // A window of the application "ToneApp" owned by `pid`.
  void tone_app_window(int pid) {
    auto w = fx_->window(100, 100, 300, 200, 0x336699);
    fx_->set_wm_class(w, "toneapp", "ToneApp");
    fx_->set_pid(w, static_cast<uint32_t>(pid));
    fx_->sync();
    windows_.push_back(w);
  }
  std::unique_ptr<testing::Child> play(const char* file) {
    return std::make_unique<testing::Child>(
        std::vector<std::string>{"paplay", "--device=vexil_null", (dir_ / file).string()});
  }
  // Four seconds of system sound with a 1 kHz tone from "ToneApp" and a 440 Hz one from a
  // nameless player, `app` asked for: what went to standard error and the stream's rectangle.
  struct TwoTones {
    std::string err;
    std::optional<Rect> rect;
  };
  TwoTones record_two_tones_asking_for(const std::string& app) {
    auto one_k = play("tone_1k.wav");
    auto other = play("tone_440.wav");
    tone_app_window(one_k->pid());
    // Both players are streaming before the recording starts (a busy machine starts them late).
    EXPECT_TRUE(poll_until([] { return testing::playback_streams() >= 2; }, 10s));
    auto s = screen();
    s->set_audio_app(app);
    ::testing::internal::CaptureStderr();
    auto started = s->start_audio_only(CaptureTarget::Display{0});
    // Two seconds of sound in the file, well within the tones.
    EXPECT_TRUE(
        poll_until([&] { return testing::wav_bytes_written(sys_file()) >= 2 * kSecond; }, 30s));
    const bool stopped = s->stop().ok();
    TwoTones out{::testing::internal::GetCapturedStderr(), s->capture_rect()};
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(started.ok()) << started.error().message();
    return out;
  }
  fs::path sys_file() const { return dir_ / "audio_sys.wav"; }
  // The recorded tones' powers at 1 kHz and 440 Hz, on the left channel.
  std::pair<double, double> powers() {
    {
      std::lock_guard lock(capturer_mu_);
      auto stopped = capturer_->stop();
      EXPECT_TRUE(stopped.ok()) << stopped.error().message();
    }
    auto wav = testing::read_wav(dir_ / "audio_sys.wav");
    EXPECT_TRUE(wav);
    if (!wav) return {0, 0};
    auto left = testing::channel_of(wav->samples, 2, 0);
    EXPECT_GT(testing::rms(left), 100.0);
    return {testing::goertzel_power(left, 48000, 1000), testing::goertzel_power(left, 48000, 440)};
  }

  std::unique_ptr<testing::X11Fixture> fx_;
  X11ContentProvider provider_;
  ShareableContentCache cache_{provider_};
  clock::SessionClock clock_ = clock::SessionClock::start_now();
  fs::path dir_;
  std::vector<xcb_window_t> windows_;
  std::mutex capturer_mu_;
  std::unique_ptr<pulse::SystemAudioCapturer> capturer_;
};

TEST_F(ScreenAudio, OneApplicationIsRecordedAlone) {
  const auto [err, rect] = record_two_tones_asking_for("ToneApp");
  EXPECT_EQ(err.find("falling back to every app"), std::string::npos) << err;
  EXPECT_EQ(rect, (Rect{0, 0, 1920, 1080}));
  auto [at_1k, at_440] = powers();
  EXPECT_GT(at_1k, 100 * at_440);  // 440 Hz at least 20 dB down
}

TEST_F(ScreenAudio, AnApplicationNotRunningFallsBackToEveryApplication) {
  const std::string err = record_two_tones_asking_for("NoSuchApp").err;
  EXPECT_NE(err.find("system audio of the chosen app failed, falling back to every app: "
                     "capture target unavailable: no running app found (NoSuchApp)\n"),
            std::string::npos)
      << err;
  auto [at_1k, at_440] = powers();
  EXPECT_GT(at_1k, at_440 / 10);
  EXPECT_GT(at_440, at_1k / 10);
}

// A program with no window at all (a player in a terminal) is listed by the sound server as a
// playing app, and recording it keeps its sound alone.
TEST_F(ScreenAudio, AWindowlessPlayerIsListedAndRecordedAlone) {
  auto named = std::make_unique<testing::Child>(
      std::vector<std::string>{"paplay", "--device=vexil_null", "--client-name=WindowlessTone",
                               (dir_ / "tone_1k.wav").string()});
  auto other = play("tone_440.wav");
  ASSERT_TRUE(poll_until([] { return testing::playback_streams() >= 2; }, 10s));
  std::vector<pulse::PlayingApp> listed;
  EXPECT_TRUE(poll_until(
      [&] {
        listed = pulse::playing_apps();
        return std::any_of(listed.begin(), listed.end(),
                           [](const pulse::PlayingApp& a) { return a.id == "WindowlessTone"; });
      },
      10s));
  for (const auto& a : listed) EXPECT_NE(a.name, "") << "every entry has a name";

  auto s = screen();
  s->set_audio_app("WindowlessTone");
  ::testing::internal::CaptureStderr();
  auto started = s->start_audio_only(CaptureTarget::Display{0});
  EXPECT_TRUE(
      poll_until([&] { return testing::wav_bytes_written(sys_file()) >= 2 * kSecond; }, 30s));
  EXPECT_TRUE(s->stop().ok());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(started.ok()) << started.error().message();
  EXPECT_EQ(err.find("falling back to every app"), std::string::npos) << err;
  auto [at_1k, at_440] = powers();
  EXPECT_GT(at_1k, 100 * at_440);  // 440 Hz at least 20 dB down
}

TEST_F(ScreenAudio, SoundRunsBesideTheScreenStream) {
  auto s = screen();
  std::atomic<size_t> frames{0};
  auto started = s->start(
      CaptureTarget::Display{0}, [&](VideoFrame) { ++frames; }, [](CaptureEvent) {});
  ASSERT_TRUE(started.ok()) << started.error().message();
  {
    auto one_k = play("tone_1k.wav");
    EXPECT_TRUE(poll_until([] { return testing::playback_streams() >= 1; }, 10s));
    // Frames and two seconds of sound, side by side.
    EXPECT_TRUE(poll_until(
        [&] { return frames.load() > 10 && testing::wav_bytes_written(sys_file()) >= 2 * kSecond; },
        30s));
  }
  ASSERT_TRUE(s->stop().ok());
  EXPECT_GT(frames.load(), 10u);
  auto [at_1k, at_440] = powers();
  EXPECT_GT(at_1k, 100 * at_440);
}

// The recording session's audio side, as the recording thread drives it: the microphone and the
// system-sound capturer share one timing channel, the screen capturer's audio sink locks the
// session's slot of the system-sound capturer around submit, and the microphone's format becomes
// the metadata of the "mic" track.
TEST_F(ScreenAudio, SessionOrderOfTheAudioCapturers) {
  struct TrackMeta {
    uint32_t sample_rate = 0;
    uint16_t channels = 0;
  };
  std::map<std::string, TrackMeta> track_meta;
  auto [timing_tx, timing_rx] = vexil_core::Channel<SampleTime>::make();

  const fs::path bundle = dir_ / "bundle";
  fs::create_directories(bundle);
  std::mutex slot_mu;
  auto sys = std::make_unique<pulse::SystemAudioCapturer>(
      bundle / "audio_sys.wav", clock_, std::make_shared<std::atomic<bool>>(false), timing_tx);
  ASSERT_TRUE(sys->start().ok());
  auto mic_muted = std::make_shared<std::atomic<bool>>(false);
  pulse::MicCapturer mic(bundle / "audio_mic.wav", clock_, mic_muted, timing_tx);
  ASSERT_TRUE(mic.start().ok());
  ASSERT_TRUE(mic.format());
  track_meta["mic"] = {mic.format()->sample_rate, mic.format()->channels};

  X11ScreenCapturer screen({provider_, cache_}, clock_, CaptureFilterOptions{}, std::nullopt);
  ASSERT_TRUE(screen.warmup().ok());
  screen.set_audio_sink([&](AudioChunk chunk) {  // on_system_audio
    std::lock_guard lock(slot_mu);
    if (sys) sys->submit(std::move(chunk));
  });
  screen.set_audio_app(std::nullopt);
  ASSERT_TRUE(screen.start_audio_only(CaptureTarget::Display{0}).ok());
  {
    auto tone = play("tone_1k.wav");
    // A second of each file: both capturers have sent their timing records by then.
    EXPECT_TRUE(poll_until(
        [&] {
          return testing::wav_bytes_written(bundle / "audio_sys.wav") >= kSecond &&
                 testing::wav_bytes_written(bundle / "audio_mic.wav") >= 48000 * 2;
        },
        30s));
  }
  ASSERT_TRUE(screen.stop().ok());
  {
    std::lock_guard lock(slot_mu);
    auto stopped = sys->stop();
    EXPECT_TRUE(stopped.ok()) << stopped.error().message();
    sys.reset();
  }
  auto mic_stopped = mic.stop();
  EXPECT_TRUE(mic_stopped.ok()) << mic_stopped.error().message();

  // The event database's side: drain without blocking.
  std::map<uint8_t, size_t> records;
  while (auto record = timing_rx.try_recv()) {
    auto* audio = std::get_if<SampleTime::Audio>(&record->record);
    ASSERT_TRUE(audio);
    ++records[audio->track];
    if (audio->track == kMicTrack) {
      EXPECT_EQ(audio->sample_rate, track_meta["mic"].sample_rate);
      EXPECT_EQ(audio->channels, track_meta["mic"].channels);
    } else {
      EXPECT_EQ(audio->track, kSystemAudioTrack);
      EXPECT_EQ(audio->sample_rate, 48000u);
      EXPECT_EQ(audio->channels, 2u);
    }
  }
  EXPECT_GT(records[kMicTrack], 0u);
  EXPECT_GT(records[kSystemAudioTrack], 0u);
  EXPECT_EQ(track_meta["mic"].sample_rate, 48000u);  // the null sink's monitor
  EXPECT_GT(fs::file_size(bundle / "audio_mic.wav"), 44u);
  EXPECT_GT(fs::file_size(bundle / "audio_sys.wav"), 44u);
}

}  // namespace
}  // namespace vexil_capture::x11
