// A full recording by the program as a process: started by a glimmet: link, with the computer's
// sound and clicks, stopped from the tray menu or by a signal, or killed mid-take and restored.
// Needs the X server and the sound server of scripts/test.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/library.h"
#include "vexil_app/recovery.h"
#include "vexil_app/session_store/session.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/fs.h"
#include "vexil_core/process.h"
#include "vexil_core/testing/poll.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/tray_host.h"

extern char** environ;

namespace {
namespace recording_x11_test {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using vexil_app::session_store::TrackKind;

using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

// A private home: configuration (countdown 0, system sound on, verbose log), recordings folder.
class Home : public vexil_ui::testing::ProgramHome {
 public:
  Home() : ProgramHome(VEXIL_GLIMMET_EXE, {"rec"}) {
    write_settings("{\"advanced\": {\"verbose_log\": true, \"recordings_folder\": \"" +
                   rec().string() +
                   "\"}, \"recording\": {\"countdown_secs\": 0, "
                   "\"sys_audio_mode\": \"all_apps\"}}");
  }
  std::filesystem::path rec() const { return root() / "rec"; }
};

// A 16-bit stereo WAV of `hz` lasting `secs`.
void write_tone(const stdfs::path& path, double hz, int secs) {
  const uint32_t frames = 48000u * static_cast<uint32_t>(secs);
  std::string wav(44 + size_t{frames} * 4, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<char>(v >> (8 * i));
  };
  wav.replace(0, 4, "RIFF");
  put32(4, static_cast<uint32_t>(wav.size() - 8));
  wav.replace(8, 8, "WAVEfmt ");
  put32(16, 16);
  put32(20, 1 | (2u << 16));
  put32(24, 48000);
  put32(28, 48000 * 4);
  put32(32, 4 | (16u << 16));
  wav.replace(36, 4, "data");
  put32(40, frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / 48000));
    for (int c = 0; c < 2; ++c) {
      wav[44 + i * 4 + c * 2] = static_cast<char>(s & 0xff);
      wav[44 + i * 4 + c * 2 + 1] = static_cast<char>((s >> 8) & 0xff);
    }
  }
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(path, wav).ok());
}

pid_t spawn_paplay(const stdfs::path& wav) {
  std::string prog = "paplay", file = wav.string();
  char* argv[] = {prog.data(), file.data(), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawnp(&pid, "paplay", nullptr, nullptr, argv, environ), 0);
  return pid;
}

double ffprobe_duration(const stdfs::path& file, const char* stream) {
  auto out = vexil_core::process::system_runner().run(
      "ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries", "format=duration",
                  "-of", "default=nw=1:nk=1", file.string()});
  if (!out.ok() || !out.value().success()) return -1;
  return std::atof(out.value().stdout_text.c_str());
}

std::string ffprobe_video(const stdfs::path& file) {
  auto out = vexil_core::process::system_runner().run(
      "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                  "stream=codec_name,width,height", "-of", "csv=p=0", file.string()});
  return out.ok() ? out.value().stdout_text : std::string();
}

// The strongest of a few probe frequencies in the middle second of a 48 kHz stereo WAV.
double dominant_hz(const stdfs::path& wav) {
  auto bytes = vexil_core::fs::read_file(wav);
  if (!bytes.ok() || bytes->size() < 44 + 48000 * 4 * 3) return 0;
  const size_t frames = (bytes->size() - 44) / 4;
  const size_t from = frames / 2 - 24000;
  double best = 0, best_hz = 0;
  for (double hz : {220.0, 440.0, 880.0, 1000.0}) {
    double re = 0, im = 0;
    for (size_t i = 0; i < 48000; ++i) {
      const size_t at = 44 + (from + i) * 4;
      const auto s = static_cast<int16_t>(static_cast<uint8_t>((*bytes)[at]) |
                                          (static_cast<uint8_t>((*bytes)[at + 1]) << 8));
      re += s * std::cos(2 * M_PI * hz * static_cast<double>(i) / 48000);
      im += s * std::sin(2 * M_PI * hz * static_cast<double>(i) / 48000);
    }
    const double power = re * re + im * im;
    if (power > best) best = power, best_hz = hz;
  }
  return best_hz;
}

// The first column of the first row of `sql` over the bundle's event database, as text.
std::string query(const stdfs::path& bundle, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2((bundle / "events.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Left clicks outside the tray's corner (where the menu's own click lands).
size_t left_clicks(const stdfs::path& bundle) {
  return static_cast<size_t>(
      std::atoi(query(bundle,
                      "SELECT count(*) FROM events WHERE type='click' AND button='left' AND "
                      "NOT (x < 400 AND y < 250)")
                    .c_str()));
}

using vexil_core::testing::poll_until;

// The take being recorded (the newest bundle), or an empty path.
stdfs::path current_take(const stdfs::path& folder) {
  const auto bundles = vexil_app::library::list_recordings_in(folder);
  return bundles.empty() ? stdfs::path() : bundles.front().path;
}

// The frames a 48 kHz 16-bit stereo WAV being written holds so far, and the first of them that
// is not silence (none when all are).
struct SoundSoFar {
  size_t frames = 0;
  std::optional<size_t> first_loud;
};
SoundSoFar sound_so_far(const stdfs::path& wav) {
  SoundSoFar out;
  auto bytes = vexil_core::fs::read_file(wav);
  if (!bytes.ok() || bytes->size() <= 44) return out;
  out.frames = (bytes->size() - 44) / 4;
  for (size_t i = 0; i < out.frames && !out.first_loud; ++i) {
    const size_t at = 44 + i * 4;
    const auto s = static_cast<int16_t>(static_cast<uint8_t>((*bytes)[at]) |
                                        (static_cast<uint8_t>((*bytes)[at + 1]) << 8));
    if (std::abs(int(s)) > 2000) out.first_loud = i;
  }
  return out;
}

void click(vexil_capture::testing::XTestInput& input, int x, int y, uint8_t button = 1) {
  input.move_pointer(x, y);
  input.button(button);
  input.sync();
}

TEST(RecordingProcess, FullScreenTakeStoppedFromTheTray) {
  Home home;
  vexil_ui::testing::TrayHost tray;
  ASSERT_TRUE(tray.ok());
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  const pid_t app = home.start({});
  KillOnExit kill_app{app};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  std::vector<uint32_t> icons;
  for (int i = 0; i < 100 && icons.empty(); ++i) icons = tray.pump(50);
  ASSERT_EQ(icons.size(), 1u);

  write_tone(home.rec().parent_path() / "tone.wav", 440, 6);
  const pid_t link = home.start({"glimmet://record-fullscreen?display=1"});
  ASSERT_TRUE(wait_exit(link, 10s));
  ASSERT_TRUE(home.wait_for("begin_recording: live ready"));
  const pid_t player = spawn_paplay(home.rec().parent_path() / "tone.wav");
  // The tone reaches the take's sound file.
  stdfs::path take;
  ASSERT_TRUE(poll_until(
      [&] {
        take = current_take(home.rec());
        return !take.empty() && sound_so_far(take / "audio_sys.wav").first_loud.has_value();
      },
      20s))
      << "the tone recorded";
  // Each click is in the take's events before the next.
  size_t clicks = 0;
  for (auto [x, y] : {std::pair{200, 300}, {800, 500}, {1500, 900}}) {
    click(input, x, y);
    ++clicks;
    ASSERT_TRUE(poll_until([&] { return left_clicks(take) == clicks; }, 10s)) << "click " << clicks;
  }
  // The sound is read in the middle second of the take: it lasts at least three seconds, and
  // twice as long as the silence before the tone and a second more.
  ASSERT_TRUE(poll_until(
      [&] {
        const SoundSoFar sound = sound_so_far(take / "audio_sys.wav");
        return sound.first_loud &&
               sound.frames >= std::max<size_t>(3 * 48000, 2 * *sound.first_loud + 60000);
      },
      20s))
      << "three seconds of sound, the tone in the middle one";

  // The tray icon sits at the top left of the tray host; its menu opens at the pointer and leads
  // with "Stop Recording".
  click(input, 8, 8, 3);
  tray.pump(700);
  if (const char* shot = std::getenv("VEXIL_TRAY_SHOT")) {
    (void)vexil_core::process::system_runner().run("import", {"-window", "root", shot});
  }
  click(input, 40, 20);
  tray.pump(100);
  ASSERT_TRUE(home.wait_for("begin_save: live.stop returned ok=true"));
  ::waitpid(player, nullptr, 0);

  const auto recordings = vexil_app::library::list_recordings_in(home.rec());
  ASSERT_FALSE(recordings.empty());
  const stdfs::path bundle = recordings.front().path;
  EXPECT_FALSE(stdfs::exists(bundle / ".recording"));
  EXPECT_EQ(ffprobe_video(bundle / "screen.mov"), "hevc,1920,1080\n");
  // The session's clock starts on a worker, somewhere between the start handed off and the
  // session reported ready: under load those two log lines lie far apart, so a time in the
  // recording is placed on the log's clock as an interval.
  const double starting = *home.time_of("begin_recording: LiveSession::start off UI");
  const double ready = *home.time_of("begin_recording: live ready");
  const double save = *home.time_of("begin_save: enter");
  const double stopped = *home.time_of("begin_save: live.stop returned ok=true");
  // The take ends between the stop asked for and the stop done, which drains the last frames and
  // sound: how long that takes depends on the build and the machine's load, so both bounds come
  // from the program's own log; the slack covers a frame and a sound block.
  constexpr double kStopSlack = 0.35;
  const auto ends_with_the_stop = [&](double end) {
    return ready + end >= save - kStopSlack && starting + end <= stopped + kStopSlack;
  };
  // The movie begins with its first frame.
  const double first_frame =
      std::atof(query(bundle, "SELECT min(t_ns) FROM video_samples WHERE track='screen'").c_str()) /
      1e9;
  const double movie_end = first_frame + ffprobe_duration(bundle / "screen.mov", "v:0");
  EXPECT_TRUE(ends_with_the_stop(movie_end))
      << "the movie ends " << movie_end << " s into the session, which started between " << starting
      << " and " << ready << " s; the stop ran from " << save << " to " << stopped << " s";
  // The sound file begins with the first block the server delivered; with its start it ends
  // where the movie ends.
  const double first_audio =
      std::atof(query(bundle, "SELECT min(t_ns) FROM audio_samples WHERE track='sys'").c_str()) /
      1e9;
  const double sound_end = first_audio + ffprobe_duration(bundle / "audio_sys.wav", "a:0");
  EXPECT_TRUE(ends_with_the_stop(sound_end))
      << "the sound ends " << sound_end << " s into the session, which started between " << starting
      << " and " << ready << " s; the stop ran from " << save << " to " << stopped << " s";
  EXPECT_EQ(dominant_hz(bundle / "audio_sys.wav"), 440.0);
  EXPECT_EQ(left_clicks(bundle), 3u);

  ::kill(app, SIGTERM);
  ASSERT_TRUE(wait_exit(app, 10s));
}

// Escape ends a take's countdown wherever the keyboard is (no window of ours has it): no take
// starts, the capture bar comes back, and a later take counts down and records as before.
TEST(RecordingProcess, EscapeCancelsTheCountdown) {
  Home home;
  home.write_settings("{\"advanced\": {\"verbose_log\": true, \"recordings_folder\": \"" +
                      home.rec().string() + "\"}, \"recording\": {\"countdown_secs\": 3}}");
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  const pid_t app = home.start({});
  KillOnExit kill_app{app};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  ASSERT_TRUE(wait_exit(home.start({"glimmet://record-fullscreen?display=1"}), 10s));
  // The record bar counts down.
  ASSERT_TRUE(home.wait_for("spawn_record_bar: window open"));
  const size_t handed_back = home.count("hand_over_to_capture_control_bar");
  input.chord({XK_Escape});
  input.sync();
  ASSERT_TRUE(
      poll_until([&] { return home.count("hand_over_to_capture_control_bar") > handed_back; }, 10s))
      << "the capture bar comes back";
  // Past the countdown's end: nothing started.
  std::this_thread::sleep_for(4s);
  EXPECT_FALSE(home.logged("begin_recording: LiveSession::start off UI"));
  EXPECT_TRUE(current_take(home.rec()).empty());
  // Escape is the program's only while a countdown runs: the next one records.
  ASSERT_TRUE(wait_exit(home.start({"glimmet://record-fullscreen?display=1"}), 10s));
  ASSERT_TRUE(home.wait_for("begin_recording: live ready"));
  ::kill(app, SIGTERM);
  ASSERT_TRUE(wait_exit(app, 10s));
}

TEST(RecordingProcess, KilledTakeIsRestoredAndTermSaves) {
  Home home;
  const pid_t app = home.start({});
  KillOnExit kill_app{app};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  const pid_t link = home.start({"glimmet://record-fullscreen?display=1"});
  ASSERT_TRUE(wait_exit(link, 10s));
  ASSERT_TRUE(home.wait_for("begin_recording: live ready"));
  // Killed once the movie on disk holds more than two seconds (a loaded machine encodes late).
  ASSERT_TRUE(poll_until(
      [&] {
        const stdfs::path take = current_take(home.rec());
        return !take.empty() && ffprobe_duration(take / "screen.mov", "v:0") >= 2.2;
      },
      30s))
      << "two seconds of the movie written";
  ::kill(app, SIGKILL);
  ASSERT_TRUE(wait_exit(app, 10s));

  const auto found = vexil_app::recovery::find_incomplete_recordings_in(home.rec());
  ASSERT_EQ(found.size(), 1u);
  const stdfs::path bundle = found.front().path;
  ASSERT_TRUE(vexil_app::recovery::recover_recording(bundle).ok());
  auto manifest = vexil_app::session_store::manifest_from_json(
      vexil_core::fs::read_file(bundle / "session.json").value_or(""));
  ASSERT_TRUE(manifest.ok());
  std::vector<TrackKind> kinds;
  for (const auto& t : manifest.value().tracks) kinds.push_back(t.kind);
  EXPECT_EQ(kinds, (std::vector<TrackKind>{TrackKind::Screen, TrackKind::SystemAudio}));
  EXPECT_GE(ffprobe_duration(bundle / "screen.mov", "v:0"), 2.0);
  const std::string wav = vexil_core::fs::read_file(bundle / "audio_sys.wav").value_or("");
  ASSERT_GT(wav.size(), 44u);
  auto le32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(wav[at + i]);
    return v;
  };
  EXPECT_EQ(le32(4), wav.size() - 8);
  EXPECT_EQ(le32(40), wav.size() - 44);

  // A second take ended by SIGTERM: the program exits 0 once its bundle is finished.
  const pid_t again = home.start({});
  KillOnExit kill_again{again};
  ASSERT_TRUE(home.wait_for("---- app launched ----", 20s, 2));
  const pid_t link2 = home.start({"glimmet://record-fullscreen?display=1"});
  ASSERT_TRUE(wait_exit(link2, 10s));
  // Stopped by the signal once the take runs and its first frames are in its events.
  ASSERT_TRUE(home.wait_for("begin_recording: live ready", 20s, 2));
  ASSERT_TRUE(poll_until(
      [&] {
        for (const auto& r : vexil_app::library::list_recordings_in(home.rec()))
          if (r.path != bundle &&
              std::atoi(query(r.path, "SELECT count(*) FROM video_samples").c_str()) > 0)
            return true;
        return false;
      },
      20s))
      << "the second take's first frames";
  ::kill(again, SIGTERM);
  const auto status = wait_exit(again, 10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  size_t finished = 0;
  for (const auto& r : vexil_app::library::list_recordings_in(home.rec()))
    finished += stdfs::exists(r.path / "session.json") && !stdfs::exists(r.path / ".recording");
  EXPECT_EQ(finished, 2u);
}

// One application's sound (a player already playing when the take starts, no countdown): in the
// file from the take's first frame, and the file as long as the movie though the player ends
// halfway (silence after it).
TEST(RecordingProcess, OneApplicationsSoundFromTheFirstFrameToTheEnd) {
  Home home;
  home.write_settings("{\"advanced\": {\"verbose_log\": true, \"recordings_folder\": \"" +
                      home.rec().string() +
                      "\"}, \"recording\": {\"countdown_secs\": 0, \"sys_audio_mode\": "
                      "\"app\", \"sys_audio_app\": \"paplay\"}}");
  const pid_t app = home.start({});
  KillOnExit kill_app{app};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  write_tone(home.rec().parent_path() / "tone.wav", 440, 3);
  const pid_t player = spawn_paplay(home.rec().parent_path() / "tone.wav");
  // Well into its tone.
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(wait_exit(home.start({"glimmet://record-fullscreen?display=1"}), 10s));
  ASSERT_TRUE(home.wait_for("begin_recording: live ready"));
  ::waitpid(player, nullptr, 0);
  // The player has gone: two seconds more of the take, as the movie on disk shows.
  stdfs::path take;
  ASSERT_TRUE(poll_until(
      [&] {
        take = current_take(home.rec());
        return !take.empty() && ffprobe_duration(take / "screen.mov", "v:0") >= 4.5;
      },
      30s));
  ::kill(app, SIGTERM);
  ASSERT_TRUE(wait_exit(app, 10s));

  const double first_frame =
      std::atof(query(take, "SELECT min(t_ns) FROM video_samples WHERE track='screen'").c_str()) /
      1e9;
  const double first_audio =
      std::atof(query(take, "SELECT min(t_ns) FROM audio_samples WHERE track='sys'").c_str()) / 1e9;
  const SoundSoFar sound = sound_so_far(take / "audio_sys.wav");
  ASSERT_TRUE(sound.first_loud);
  // The tone sounds from the first frame on (within a sound block and a frame).
  EXPECT_LE(first_audio + double(*sound.first_loud) / 48000, first_frame + 0.05)
      << "the tone starts " << first_audio << " + " << *sound.first_loud
      << " frames; the first frame " << first_frame;
  const double movie_end = first_frame + ffprobe_duration(take / "screen.mov", "v:0");
  const double sound_end = first_audio + double(sound.frames) / 48000;
  EXPECT_NEAR(sound_end, movie_end, 0.35) << "the sound ends where the movie does";
}

}  // namespace recording_x11_test
}  // namespace
