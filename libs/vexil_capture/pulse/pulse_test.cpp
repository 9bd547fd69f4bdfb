#include "vexil_capture/pulse/pulse.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "vexil_capture/pulse/mic.h"

namespace vexil_capture::pulse {
namespace {

namespace fs = std::filesystem;

TEST(PlaybackOwner, MatchesByProcessIdThenByNameIgnoringCase) {
  const AppMatch app{"ToneApp", {100, 200}};
  struct Case {
    const char* name;
    PlaybackOwner owner;
    bool belongs;
  };
  const Case cases[] = {
      {"pid of the app", {200, "paplay", "paplay"}, true},
      {"binary named like the app", {999, "toneapp", ""}, true},
      {"application name named like the app", {std::nullopt, "", "TONEAPP"}, true},
      {"another program", {999, "paplay", "paplay"}, false},
      {"nothing known", {std::nullopt, "", ""}, false},
      {"a longer name", {std::nullopt, "toneapp2", "ToneApp Player"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(playback_belongs_to(c.owner, app), c.belongs) << c.name;
  EXPECT_FALSE(playback_belongs_to({std::nullopt, "", ""}, AppMatch{"", {}}));
}

TEST(PlayingApps, OneEntryPerProgramSortedWithoutThisProcess) {
  const std::vector<PlaybackStream> streams = {
      {{501, "firefox-esr", "Firefox"}, "firefox"},
      {{501, "firefox-esr", "Firefox"}, ""},  // a second tab: still one entry
      {{502, "mpv", ""}, ""},                 // no application name: its binary
      {{503, "paplay", "firefox"}, "other"},  // named alike, case ignored: the first icon stays
      {{77, "glimmet", "Glimmet"}, ""},       // this process
      {{std::nullopt, "", ""}, ""},           // names no program
      {{504, "spotify", "Spotify"}, ""},
      {{505, "aplay", "Ångström"}, ""},  // not ASCII: sorted by its bytes, last
      {{506, "vlc", "VLC"}, ""},         // its icon given only by a later stream: that icon
      {{506, "vlc", "VLC"}, "vlc-player"},
      {{std::nullopt, "", "Beeper"}, ""},  // neither icon nor binary: none
  };
  // Without an icon name, the binary's name stands in for it.
  EXPECT_EQ(playing_apps_from(streams, 77), (std::vector<PlayingApp>{
                                                {"Beeper", "Beeper", ""},
                                                {"Firefox", "Firefox", "firefox"},
                                                {"mpv", "mpv", "mpv"},
                                                {"Spotify", "Spotify", "spotify"},
                                                {"VLC", "VLC", "vlc-player"},
                                                {"Ångström", "Ångström", "aplay"},
                                            }));
  EXPECT_TRUE(playing_apps_from({}, 77).empty());
  // What a listed entry names is what recording it matches.
  for (const PlayingApp& a : playing_apps_from(streams, 77)) {
    bool matched = false;
    for (const PlaybackStream& s : streams)
      matched = matched || playback_belongs_to(s.owner, {a.id, {}});
    EXPECT_TRUE(matched) << a.id;
  }
}

TEST(PlayingApps, AProgramNamedByItsSoundLibraryIsNamedByItsBinary) {
  struct Case {
    PlaybackOwner owner;
    const char* name;
  };
  const Case cases[] = {
      {{1, "ffmpeg", "Lavf59.27.100"}, "ffmpeg"},
      {{1, "ffplay", "SDL Application"}, "ffplay"},
      {{1, "audacity", "PortAudio"}, "audacity"},
      {{1, "aplay", "ALSA plug-in [aplay]"}, "aplay"},
      {{1, "vlc", "QtPulseAudio:4242"}, "vlc"},
      {{1, "totem", "GStreamer"}, "totem"},
      {{1, "", "Lavf59.27.100"}, "Lavf59.27.100"},  // no binary to say better
      // Programs' own names stay, digits and all.
      {{1, "firefox-esr", "Firefox"}, "Firefox"},
      {{1, "python3.11", "Tone Player 2.0"}, "Tone Player 2.0"},
      {{1, "x", "mpg123"}, "mpg123"},
      {{1, "x", "K3b"}, "K3b"},
      {{1, "x", "Lavf"}, "Lavf"},
      {{1, "x", "1.2.3"}, "1.2.3"},
      {{1, "x", "v4l2.3x"}, "v4l2.3x"},
  };
  for (const Case& c : cases) EXPECT_EQ(program_name(c.owner), c.name) << c.owner.app_name;
  // The list and what recording it matches follow the same name.
  const std::vector<PlaybackStream> streams = {{{601, "ffmpeg", "Lavf59.27.100"}, ""},
                                               {{602, "ffmpeg", "Lavf59.27.100"}, ""}};
  const auto apps = playing_apps_from(streams, 77);
  ASSERT_EQ(apps, (std::vector<PlayingApp>{{"ffmpeg", "ffmpeg", "ffmpeg"}}));
  EXPECT_TRUE(playback_belongs_to(streams[0].owner, {apps[0].id, {}}));
}

TEST(SampleFormatNames, NameTheUnsupportedFormats) {
  EXPECT_EQ(format_name(SampleFormat::I24), "I24");
  EXPECT_EQ(format_name(SampleFormat::U8), "U8");
  EXPECT_EQ(format_name(SampleFormat::I32), "I32");
  EXPECT_EQ(sample_bytes(SampleFormat::I24), 3u);
  EXPECT_EQ(sample_bytes(SampleFormat::F32), 4u);
}

// Points libpulse at another server address for the life of the value.
class ServerAddress {
 public:
  explicit ServerAddress(const std::string& address) {
    if (const char* old = getenv("PULSE_SERVER")) saved_ = old;
    setenv("PULSE_SERVER", address.c_str(), 1);
  }
  ~ServerAddress() {
    if (saved_)
      setenv("PULSE_SERVER", saved_->c_str(), 1);
    else
      unsetenv("PULSE_SERVER");
  }

 private:
  std::optional<std::string> saved_;
};

class SoundServerAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vexil-pulse-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SoundServerAnswers, NoServerIsNamedAsSuch) {
  ServerAddress address("unix:" + (dir_ / "nobody").string());
  auto source = server_backend()->default_source();
  ASSERT_FALSE(source.ok());
  EXPECT_EQ(source.error().kind, BackendError::Kind::NoServer) << source.error().text;
  EXPECT_FALSE(vexil_default_mic_is_bluetooth());
}

TEST_F(SoundServerAnswers, AServerThatNeverAnswersTimesOut) {
  // A socket that accepts connections (the kernel's backlog does) and never says a word.
  const fs::path socket_path = dir_ / "silent";
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  ServerAddress address("unix:" + socket_path.string());

  // Each round trip bounded by a tenth of a second: the start gives up at the first bound.
  MicCapturer mic(dir_ / "audio_mic.wav", clock::SessionClock::start_now(),
                  std::make_shared<std::atomic<bool>>(false), std::nullopt,
                  server_backend(std::chrono::milliseconds(100)));
  auto started = mic.start();
  close(fd);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().kind(), CaptureError::Kind::Other);
  EXPECT_NE(started.error().message().find("timed out"), std::string::npos)
      << started.error().message();
  EXPECT_FALSE(fs::exists(dir_ / "audio_mic.wav"));
}

}  // namespace
}  // namespace vexil_capture::pulse
