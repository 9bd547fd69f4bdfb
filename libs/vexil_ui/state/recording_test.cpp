#include "vexil_ui/state/recording.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "native/video_writer_testing.h"
#include "vexil_app/live/services.h"
#include "vexil_app/testing/live_services.h"
#include "vexil_capture/error.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/actions/handlers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"

namespace vexil_ui::state {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vexil_app::settings::RecordSource;
using vexil_app::settings::SysAudioMode;

using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

class RecordingTest : public ::testing::Test {
 protected:
  RecordingTest() {
    install_capture_services([fake = fake_] { return vexil_app::testing::fake_services(fake); });
    app_->settings.advanced.recordings_folder = folder_.path();
    app_->settings.recording.countdown_secs = 0;
    app_->settings.recording.sys_audio_mode = SysAudioMode::AllApps;
    app_->settings.last_source = RecordSource::Display;
  }
  ~RecordingTest() override {
    if (app_->phase != RecordPhase::Idle) {
      stop_sequence(*app_);
      wait_for([&] { return app_->phase == RecordPhase::Idle; });
    }
    // Tasks of the worker pool let go of the folder.
    settle();
    install_capture_services(nullptr);
  }

  std::vector<fs::path> bundles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder_.path())) out.push_back(e.path());
    return out;
  }

  testing::QtAppFirst qt_;
  std::shared_ptr<vexil_app::testing::FakeCapture> fake_ =
      std::make_shared<vexil_app::testing::FakeCapture>();
  vexil_core::testing::TempDir folder_{"recording"};
  testing::ScopedAppState app_;
};

TEST(ElapsedText, MinutesThenHours) {
  const std::pair<uint64_t, const char*> cases[] = {{0, "00:00"},
                                                    {10'000, "00:10"},
                                                    {3'599'999, "59:59"},
                                                    {3'600'000, "1:00:00"},
                                                    {36'000'000, "10:00:00"}};
  for (auto [ms, text] : cases) EXPECT_EQ(format_elapsed_ms(ms), text) << ms;
}

TEST_F(RecordingTest, CountdownOfThreeBeginsWithinAQuarterSecondOfThree) {
  app_->settings.recording.countdown_secs = 3;
  // The first tick comes 0 to 249 ms after the press; ticks follow every 250 ms.
  for (int phase_ms : {0, 1, 120, 249}) {
    const Clock::time_point t0 = Clock::now();
    start_or_countdown(*app_, t0);
    ASSERT_EQ(app_->phase, RecordPhase::Countdown);
    std::optional<std::chrono::milliseconds> began;
    for (int k = 0; k < 40 && !began; ++k) {
      const auto at = std::chrono::milliseconds(phase_ms + 250 * k);
      tick_recording(*app_, t0 + at);
      if (app_->phase != RecordPhase::Countdown) began = at;
    }
    ASSERT_TRUE(began);
    EXPECT_GE(*began, 3000ms) << phase_ms;
    EXPECT_LT(*began, 3750ms) << phase_ms;
    ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
    stop_sequence(*app_);
    ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle; }));
  }
}

// A sound server's first sound to a new stream comes up to two seconds late: the computer's sound
// is opened as the countdown starts and closed when it is cancelled; without a countdown the
// take opens it before its clock and waits for it.
TEST_F(RecordingTest, TheComputersSoundOpensAheadOfTheTake) {
  struct Calls {
    std::mutex mu;
    std::vector<std::string> seen;
    void add(std::string call) {
      std::lock_guard lock(mu);
      seen.push_back(std::move(call));
    }
    std::vector<std::string> get() {
      std::lock_guard lock(mu);
      return seen;
    }
  };
  auto calls = std::make_shared<Calls>();
  install_capture_services([fake = fake_, calls] {
    auto s = vexil_app::testing::fake_services(fake);
    s.prime_system_audio = [calls](std::optional<std::string> app) {
      calls->add("prime " + app.value_or("every app"));
    };
    s.await_system_audio = [calls] { calls->add("await"); };
    s.release_system_audio = [calls] { calls->add("release"); };
    return s;
  });
  app_->settings.recording.countdown_secs = 3;
  app_->settings.recording.sys_audio_mode = SysAudioMode::App;
  app_->settings.recording.sys_audio_app = "paplay";
  start_or_countdown(*app_);
  EXPECT_TRUE(wait_for([&] { return calls->get() == std::vector<std::string>{"prime paplay"}; }));
  cancel_countdown(*app_);
  EXPECT_EQ(calls->get(), (std::vector<std::string>{"prime paplay", "release"}));

  {
    std::lock_guard lock(calls->mu);
    calls->seen.clear();
  }
  app_->settings.recording.countdown_secs = 0;
  app_->settings.recording.sys_audio_mode = SysAudioMode::AllApps;
  start_or_countdown(*app_);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
  EXPECT_EQ(calls->get(), (std::vector<std::string>{"prime every app", "await"}));
  stop_sequence(*app_);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle; }));
}

TEST_F(RecordingTest, NothingToRecordIsRefused) {
  app_->settings.recording.screen = false;
  app_->settings.recording.sys_audio_mode = SysAudioMode::Off;
  start_or_countdown(*app_);
  EXPECT_EQ(app_->phase, RecordPhase::Idle);
  EXPECT_EQ(app_->last_error, i18n::manager::lookup_message("error-select-a-track"));
  // The camera and the microphone are never recorded, so they are no track to want.
  app_->last_error.reset();
  app_->settings.recording.camera = true;
  app_->settings.recording.mic = true;
  start_or_countdown(*app_);
  EXPECT_EQ(app_->phase, RecordPhase::Idle);
  EXPECT_EQ(app_->last_error, i18n::manager::lookup_message("error-select-a-track"));
}

// The room for a take is asked before the countdown, for a few minutes of the chosen sources: a
// refusal comes at once, and a disk that holds a few minutes lets the countdown run.
// A take the capture cannot start: back to idle, and the bar's error line says so in the user's
// language: a cause this system knows in its own words, any other with the capture's text.
TEST_F(RecordingTest, AStartTheCaptureRefusesIsReportedInTheUsersLanguage) {
  namespace vc = vexil_capture;
  struct Case {
    vc::CaptureError error;
    const char* en;  // the whole line, or its start before the capture's text
    const char* zh;
    bool with_text;
  };
  const Case cases[] = {
      {vc::CaptureError::permission_denied(vc::kScreenRecordingPermission),
       "The recording could not start: the X server did not show the screen. Run Glimmet inside "
       "your X11 desktop session, then try again.",
       "无法开始录制：X 服务器没有提供屏幕画面。请在你的 X11 桌面会话中运行 Glimmet，然后重试。",
       false},
      {vc::CaptureError::encoder("the screen stream did not start"),
       "The recording could not start: ", "无法开始录制：", true},
  };
  // The notes the user keeps on stay through the refused start.
  app_->settings.recording.show_speaker_notes = true;
  int notes_closed = 0;
  const auto close_notes = recording_windows().close_speaker_notes;
  recording_windows().close_speaker_notes = [&](AppState&) { ++notes_closed; };
  for (const Case& c : cases) {
    fake_->screen_start_error = c.error;
    for (const auto& [language, sentence] : {std::pair{"en-US", c.en}, std::pair{"zh-CN", c.zh}}) {
      SCOPED_TRACE(std::string(language) + " " + c.error.message());
      i18n::manager::init(std::string(language));
      app_->last_error.reset();
      start_or_countdown(*app_);
      ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle && app_->last_error; }));
      EXPECT_EQ(*app_->last_error,
                std::string(sentence) + (c.with_text ? c.error.message() : std::string()));
    }
  }
  i18n::manager::init(std::string("en-US"));
  app_->last_error.reset();
  settle();  // a close of the notes would have come by now
  EXPECT_EQ(notes_closed, 0);
  recording_windows().close_speaker_notes = close_notes;
}

// A recordings folder that cannot take a take (a file stands in its path) refuses the start
// before any countdown, in the user's language with the folder's path; the line goes by itself
// once the file is gone, and a take then starts. Checked again at the countdown's end.
TEST_F(RecordingTest, ARefusedFolderIsToldWithItsPathUntilItIsRight) {
  const fs::path blocker = folder_.path() / "blocker";
  const fs::path folder = blocker / "Recordings";
  app_->settings.advanced.recordings_folder = folder;
  struct Case {
    const char* language;
    const char* countdown;  // refused before it, or at its end
    std::string line;
  };
  const std::string path = folder.string();
  for (const Case& c :
       {Case{"en-US", "before",
             "The recording could not start: something that is not a folder stands where the "
             "recordings folder should be (" +
                 path + "). Set that right or choose another recordings folder in Settings."},
        Case{"zh-CN", "before",
             "\xe6\x97\xa0\xe6\xb3\x95\xe5\xbc\x80\xe5\xa7\x8b\xe5\xbd\x95\xe5\x88\xb6"
             "\xef\xbc\x9a\xe5\xbd\x95\xe5\x88\xb6\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9"
             "\xe7\x9a\x84\xe4\xbd\x8d\xe7\xbd\xae\xe4\xb8\x8a\xe6\x98\xaf\xe4\xb8\x80"
             "\xe4\xb8\xaa\xe4\xb8\x8d\xe6\x98\xaf\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9"
             "\xe7\x9a\x84\xe9\xa1\xb9\xe7\x9b\xae\xef\xbc\x88" +
                 path + "\xef\xbc\x89"},
        Case{"en-US", "after", ""}}) {
    SCOPED_TRACE(std::string(c.language) + " " + c.countdown);
    i18n::manager::init(std::string(c.language));
    std::ofstream(blocker) << "not a folder";
    app_->last_error.reset();
    if (std::string(c.countdown) == "after") {
      // The file comes while the countdown runs.
      fs::remove(blocker);
      app_->settings.recording.countdown_secs = 3;
      const Clock::time_point t0 = Clock::now();
      start_or_countdown(*app_, t0);
      ASSERT_EQ(app_->phase, RecordPhase::Countdown);
      fs::remove_all(blocker);
      std::ofstream(blocker) << "not a folder";
      for (int k = 1; k <= 20 && app_->phase == RecordPhase::Countdown; ++k)
        tick_recording(*app_, t0 + std::chrono::milliseconds(250 * k));
      app_->settings.recording.countdown_secs = 0;
      ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle; }));
      ASSERT_TRUE(app_->last_error);
      EXPECT_NE(app_->last_error->find(path), std::string::npos) << *app_->last_error;
    } else {
      start_or_countdown(*app_);
      EXPECT_EQ(app_->phase, RecordPhase::Idle);
      ASSERT_TRUE(app_->last_error);
      EXPECT_EQ(app_->last_error->rfind(c.line, 0), 0u) << *app_->last_error;
      EXPECT_NE(app_->last_error->find(path), std::string::npos);
    }
    // The cause stays: so does the line.
    const std::string refused = *app_->last_error;
    tick_idle(*app_);
    EXPECT_EQ(app_->last_error, refused);
    // The cause goes: so does the line, and a take starts.
    fs::remove(blocker);
    EXPECT_TRUE(tick_idle(*app_));
    EXPECT_FALSE(app_->last_error);
    start_or_countdown(*app_);
    ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
    stop_sequence(*app_);
    ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle; }));
    fs::remove_all(blocker);
  }
  i18n::manager::init(std::string("en-US"));
}

TEST_F(RecordingTest, TheDiskIsCheckedBeforeTheCountdownForAFewMinutes) {
  StateServices services = testing::ScopedAppState::fixed_services();
  uint64_t free = 0;
  services.free_disk_space = [&free](const fs::path&) -> vexil_core::Result<uint64_t, std::string> {
    return free;
  };
  testing::ScopedAppState app(services);
  app->settings.advanced.recordings_folder = folder_.path();
  app->settings.last_source = RecordSource::Display;
  app->settings.recording.countdown_secs = 3;
  app->refresh_permissions();
  // 1080p with the computer's sound: 1,442,000 bytes a second; three minutes and a quarter more,
  // and the 8 MiB kept to close the bundle: 332,838,608 bytes.
  struct Case {
    SysAudioMode sound;
    uint64_t free;
    bool counts_down;
  };
  for (const Case& c :
       {Case{SysAudioMode::AllApps, 332'838'607, false},
        Case{SysAudioMode::AllApps, 332'838'608, true}, Case{SysAudioMode::Off, 289'638'608, true},
        Case{SysAudioMode::Off, 289'638'607, false},
        // Once refused for asking ten minutes: a few are there.
        Case{SysAudioMode::AllApps, 990'000'000, true}}) {
    app->settings.recording.sys_audio_mode = c.sound;
    free = c.free;
    app->last_error.reset();
    start_or_countdown(*app);
    EXPECT_EQ(app->phase == RecordPhase::Countdown, c.counts_down) << c.free;
    EXPECT_EQ(app->last_error.has_value(), !c.counts_down) << c.free;
    if (!c.counts_down && app->last_error) {
      EXPECT_NE(app->last_error->find(format_bytes(c.free)), std::string::npos) << *app->last_error;
    }
    cancel_countdown(*app);
    ASSERT_EQ(app->phase, RecordPhase::Idle);
  }
}

TEST_F(RecordingTest, PauseHoldsTheElapsedTime) {
  app_->phase = RecordPhase::Recording;
  const Clock::time_point t0 = Clock::now();
  app_->resumed_at = t0;
  app_->active_ms = 0;
  toggle_pause(*app_, t0 + 10s);
  EXPECT_EQ(app_->phase, RecordPhase::Paused);
  EXPECT_EQ(format_elapsed(*app_, t0 + 25s), "00:10");
  toggle_pause(*app_, t0 + 30s);
  EXPECT_EQ(format_elapsed(*app_, t0 + 31s), "00:11");
  reset_to_idle(*app_);
}

TEST_F(RecordingTest, TakeIsSavedAndRevealed) {
  start_or_countdown(*app_);
  EXPECT_EQ(app_->phase, RecordPhase::Starting);
  EXPECT_TRUE(testing::logged("begin_recording: mic=false cam=false sys=true"));
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
  EXPECT_TRUE(testing::logged("begin_recording: live ready"));
  ASSERT_TRUE(wait_for([&] { return fake_->frames_sent.load() >= 3; }));  // a few frames in
  tick_recording(*app_);
  EXPECT_EQ(app_->phase, RecordPhase::Recording);
  actions::stop_recording(*app_);
  EXPECT_EQ(app_->phase, RecordPhase::Saving);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle; }));
  ASSERT_TRUE(app_->last_saved);
  EXPECT_TRUE(fs::exists(app_->last_saved->bundle / "session.json"));
  EXPECT_EQ(app_->settings.last_bundle, app_->last_saved->bundle);
  EXPECT_EQ(app_->last_saved->bundle.parent_path(), folder_.path());
  EXPECT_TRUE(testing::logged("present_saved_recording_light"));
  EXPECT_FALSE(app_->last_error);
}

TEST_F(RecordingTest, DisplayTakesLeaveTheBarOffTheRecordedDisplayWhenAsked) {
  struct Case {
    RecordSource source;
    bool hide_vexil, tray, bar_hidden;
  };
  app_->settings.last_area = vexil_app::settings::CaptureArea{100, 100, 320, 240};
  for (const Case& c : {Case{RecordSource::Display, true, true, true},
                        // Without a tray nothing would stop the take or bring the bar back.
                        Case{RecordSource::Display, true, false, false},
                        Case{RecordSource::Display, false, true, false},
                        Case{RecordSource::Area, true, true, false}}) {
    int hidden = 0;
    recording_windows().hide_record_bar = [&](AppState&) { ++hidden; };
    recording_windows().open_record_bar = [](AppState&) {};
    recording_windows().bars_can_hide = [&c] { return c.tray; };
    app_->settings.last_source = c.source;
    app_->settings.recording.hide_vexil = c.hide_vexil;
    start_or_countdown(*app_);
    ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
    EXPECT_EQ(app_->bars_hidden, c.bar_hidden) << int(c.source) << c.hide_vexil << c.tray;
    EXPECT_EQ(hidden > 0, c.bar_hidden) << int(c.source) << c.hide_vexil << c.tray;
    stop_sequence(*app_);
    ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle; }));
    recording_windows().hide_record_bar = nullptr;
    recording_windows().open_record_bar = nullptr;
    recording_windows().bars_can_hide = nullptr;
  }
}

TEST_F(RecordingTest, AFullDiskStopsTheTakeWithOneTranslatedMessage) {
  vexil_vt_encoder_fail_writes_after(4096);
  start_or_countdown(*app_);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
  // The tick notices the ended take, saves it and tells why.
  ASSERT_TRUE(wait_for(
      [&] {
        tick_recording(*app_);
        return app_->phase == RecordPhase::Idle;
      },
      30s));
  vexil_vt_encoder_fail_writes_after(-1);
  ASSERT_TRUE(app_->last_saved);
  EXPECT_TRUE(fs::exists(app_->last_saved->bundle / "session.json"));
  EXPECT_EQ(app_->last_error, i18n::manager::lookup_message("error-recording-disk-full"));
  EXPECT_FALSE(app_->bars_hidden);
}

TEST_F(RecordingTest, ATakeWithoutTheComputersSoundGoesOnAndSaysSo) {
  fake_->system_audio_error = "Connection refused";
  std::vector<std::string> told;
  recording_windows().tell = [&](AppState&, const std::string& text) { told.push_back(text); };
  start_or_countdown(*app_);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
  for (int i = 0; i < 3; ++i) tick_recording(*app_);
  EXPECT_EQ(told,
            std::vector<std::string>{i18n::manager::lookup_message("record-no-system-audio")});
  EXPECT_FALSE(app_->live_sys_audio);
  stop_sequence(*app_);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle; }));
  recording_windows().tell = nullptr;
  ASSERT_TRUE(app_->last_saved);
  EXPECT_TRUE(fs::exists(app_->last_saved->bundle / "session.json"));
  // The saved take says it once; no line stays under the bar after it.
  EXPECT_EQ(told, (std::vector<std::string>{
                      i18n::manager::lookup_message("record-no-system-audio"),
                      i18n::manager::lookup_message("error-recording-no-system-audio")}));
  EXPECT_FALSE(app_->last_error);
}

TEST_F(RecordingTest, StopWhileStartingRemovesTheNewBundle) {
  start_or_countdown(*app_);
  ASSERT_EQ(app_->phase, RecordPhase::Starting);
  actions::stop_recording(*app_);
  EXPECT_EQ(app_->phase, RecordPhase::Starting);  // not stopped yet
  EXPECT_TRUE(app_->stop_requested);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle && !app_->starting; }));
  EXPECT_TRUE(testing::logged("begin_recording: cancelled while starting"));
  ASSERT_TRUE(wait_for([&] { return bundles().empty(); }));

  // A reused bundle keeps its title.
  const fs::path reused = folder_ / "Team.quorrel";
  fs::create_directory(reused);
  std::ofstream(reused / "name.json") << "{\"name\":\"Team sync\"}";
  app_->pending_bundle_path = reused;
  start_or_countdown(*app_);
  actions::stop_recording(*app_);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle && !app_->starting; }));
  ASSERT_TRUE(wait_for([&] { return !fs::exists(reused / "events.sqlite"); }));
  EXPECT_TRUE(fs::exists(reused / "name.json"));
}

TEST_F(RecordingTest, RetakeKeepsTheFolderWithoutCountdown) {
  app_->settings.recording.countdown_secs = 3;
  start_or_countdown(*app_);
  for (int s = 1; s <= 3; ++s) tick_recording(*app_, *app_->countdown_tick + 1s);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
  const fs::path bundle = *app_->bundle_path;
  ASSERT_TRUE(wait_for([&] { return fake_->frames_sent.load() >= 3; }));  // a few frames in
  ASSERT_TRUE(request_rerecord(*app_));
  EXPECT_EQ(app_->phase, RecordPhase::Starting);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
  EXPECT_EQ(app_->bundle_path, bundle);
  EXPECT_EQ(format_elapsed(*app_, *app_->resumed_at), "00:00");
  EXPECT_EQ(bundles(), std::vector<fs::path>{bundle});
}

// A warning goes when its cause does: freed space clears the idle bar's warning, and a take's
// warning ends with the take.
TEST_F(RecordingTest, IdleWarningsFollowTheDiskAsItIsNow) {
  StateServices services = testing::ScopedAppState::fixed_services();
  uint64_t free = 100ull << 20;
  services.free_disk_space = [&free](const fs::path&) -> vexil_core::Result<uint64_t, std::string> {
    return free;
  };
  testing::ScopedAppState app(services);
  app->refresh_preflight_warnings();
  ASSERT_TRUE(app->disk_warning);
  EXPECT_FALSE(tick_idle(*app)) << "nothing changed";
  free = 50ull << 30;
  EXPECT_TRUE(tick_idle(*app));
  EXPECT_FALSE(app->disk_warning);
  free = 10ull << 20;
  app->phase = RecordPhase::Recording;
  EXPECT_FALSE(tick_idle(*app)) << "a running take keeps its own warning";
  EXPECT_FALSE(app->disk_warning);
  app->phase = RecordPhase::Idle;

  // A take ended by the full disk: its line stays while the disk is still full and goes once
  // there is room again; another error is no disk's to clear.
  free = 10ull << 20;
  app->last_error = app->disk_full_line =
      i18n::manager::lookup_message("error-recording-disk-full");
  tick_idle(*app);
  EXPECT_TRUE(app->last_error);
  free = 50ull << 30;
  EXPECT_TRUE(tick_idle(*app));
  EXPECT_FALSE(app->last_error);
  // Told in one language, the line still goes with the full disk after a switch to another.
  free = 10ull << 20;
  i18n::manager::init(std::string("en-US"));
  app->last_error = app->disk_full_line =
      i18n::manager::lookup_message("error-recording-disk-full");
  i18n::manager::init(std::string("zh-CN"));
  tick_idle(*app);
  EXPECT_TRUE(app->last_error);
  free = 50ull << 30;
  EXPECT_TRUE(tick_idle(*app));
  EXPECT_FALSE(app->last_error);
  i18n::manager::init(std::nullopt);
  app->last_error = i18n::manager::lookup_message("error-select-area");
  EXPECT_FALSE(tick_idle(*app));
  EXPECT_TRUE(app->last_error);
  app->last_error.reset();
}

TEST_F(RecordingTest, ATakesDiskWarningEndsWithIt) {
  start_or_countdown(*app_);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Recording; }));
  app_->disk_warning = DiskWarning{"0 B", 0, true};
  stop_sequence(*app_);
  ASSERT_TRUE(wait_for([&] { return app_->phase == RecordPhase::Idle; }));
  EXPECT_FALSE(app_->disk_warning) << "the fake disk has a terabyte free";
}

TEST_F(RecordingTest, DiskWarningFollowsTheTracksOfTheTake) {
  // A 1080p movie at 10 Mbit/s and the system sound's WAV: 1,442,000 bytes a second.
  const uint64_t rate = 1'442'000;
  EXPECT_EQ(recording_bytes_per_second(true, false), rate);
  StateServices services = testing::ScopedAppState::fixed_services();
  uint64_t free = 0;
  services.free_disk_space = [&free](const fs::path&) -> vexil_core::Result<uint64_t, std::string> {
    return free;
  };
  testing::ScopedAppState app(services);
  app->phase = RecordPhase::Recording;
  app->live_sys_audio = true;
  // Below 300 MiB critical, below 1 GiB low, with the minutes at the configured rate.
  struct Case {
    uint64_t free;
    bool warned, critical;
    uint64_t minutes;
  };
  for (const Case& c :
       {Case{314'572'799, true, true, 3}, Case{314'572'800, true, false, 3},
        Case{1'073'741'823, true, false, 12}, Case{1'073'741'824, false, false, 0}}) {
    free = c.free;
    tick_recording(*app);
    ASSERT_EQ(app->disk_warning.has_value(), c.warned) << c.free;
    if (!c.warned) continue;
    EXPECT_EQ(app->disk_warning->critical, c.critical) << c.free;
    EXPECT_EQ(app->disk_warning->minutes, c.minutes) << c.free;
  }
  // After ten seconds the take's own rate counts: 260 KB/s measured is 325 KB/s with the margin,
  // so the same free space lasts far longer than the configured rate says.
  free = 419'430'400;  // 400 MiB
  tick_recording(*app);
  ASSERT_TRUE(app->disk_warning);
  EXPECT_EQ(app->disk_warning->minutes, 4u);
  app->active_ms = 20'000;
  app->resumed_at.reset();
  app->recorded_bytes = 5'200'000;
  EXPECT_EQ(measured_bytes_per_second(app->recorded_bytes, 20'000, rate), 325'000u);
  EXPECT_EQ(measured_bytes_per_second(app->recorded_bytes, 9'999, rate), rate) << "too early";
  tick_recording(*app);
  ASSERT_TRUE(app->disk_warning);
  EXPECT_EQ(app->disk_warning->minutes, 21u);
  app->phase = RecordPhase::Idle;
}

TEST(RecordingMessages, DiskAndWriteFailuresReadInTheUsersLanguage) {
  testing::ScopedAppState app;
  for (const char* lang : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(lang));
    const std::string lang_text(lang);
    auto refused = not_enough_disk_message(1'233'888'608, 12'582'912);
    ASSERT_TRUE(refused) << lang;
    EXPECT_NE(refused->find("1.1 GB"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("12.0 MB"), std::string::npos) << *refused;
    EXPECT_EQ(refused->find("bytes"), std::string::npos) << *refused;
    EXPECT_FALSE(not_enough_disk_message(100, 100));
    using vexil_capture::CaptureError;
    const std::string full =
        ended_early_message(CaptureError::disk_full("movie write failed: No space left on device"));
    const std::string other =
        ended_early_message(CaptureError::encoder("movie write failed: Input/output error"));
    EXPECT_EQ(full, i18n::manager::lookup_message("error-recording-disk-full"));
    EXPECT_NE(full, other);
    EXPECT_EQ(full.find("No space"), std::string::npos) << full;
    EXPECT_NE(other.find("Input/output error"), std::string::npos) << other;
    // A start the X server refused for want of the screen is told as such; any other refusal,
    // the camera's included, with its own text.
    EXPECT_EQ(start_failed_message(
                  CaptureError::permission_denied(vexil_capture::kScreenRecordingPermission)),
              i18n::manager::lookup_message("error-recording-no-screen"));
    const std::string camera = start_failed_message(CaptureError::permission_denied("Camera"));
    EXPECT_NE(camera, i18n::manager::lookup_message("error-recording-no-screen"));
    EXPECT_NE(camera.find("missing capture permission: Camera"), std::string::npos) << camera;
    // Each language its own text.
    const bool cjk = full.find("\xe7\xa3\x81") != std::string::npos;  // "disk" in Chinese
    EXPECT_EQ(cjk, lang_text == "zh-CN") << full;
  }
  i18n::manager::init(std::nullopt);
}

TEST_F(RecordingTest, InterruptedBundleIsRestoredOrDiscarded) {
  const fs::path cut = folder_ / "Cut.quorrel";
  fs::create_directory(cut);
  std::ofstream(cut / "audio_sys.wav") << "RIFF" + std::string(100, '\0');
  std::ofstream(cut / "screen.mov") << std::string(100, '\0');
  app_->incomplete = IncompleteRecording{cut, "Cut", std::nullopt, 200};
  recover_incomplete(*app_);
  EXPECT_FALSE(app_->incomplete);
  EXPECT_TRUE(fs::exists(cut / "session.json"));
  EXPECT_EQ(app_->settings.last_bundle, cut);

  const fs::path empty = folder_ / "Empty.quorrel";
  fs::create_directory(empty);
  app_->incomplete = IncompleteRecording{empty, "Empty", std::nullopt, 0};
  recover_incomplete(*app_);
  EXPECT_EQ(app_->last_error, "Recovery failed: it holds no tracks");

  app_->incomplete = IncompleteRecording{empty, "Empty", std::nullopt, 0};
  discard_incomplete(*app_);
  EXPECT_FALSE(fs::exists(empty));
}

// "Restore Recording" of a bundle whose screen track is a named pipe: refused with its reason,
// the pipe never opened (an open for reading would wait for a writer for good, on the main
// thread). A writer waits on the pipe meanwhile: it gets through only when someone opens it.
TEST_F(RecordingTest, RestoringABundleWithAPipeForATrackNeverOpensThePipe) {
  const fs::path bundle = folder_ / "Piped.quorrel";
  fs::create_directory(bundle);
  const fs::path pipe = bundle / "screen.mov";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<bool> released{false}, opened_by_restore{false};
  std::thread writer([&] {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
    opened_by_restore = !released;
    if (fd >= 0) ::close(fd);
  });
  app_->incomplete = IncompleteRecording{bundle, "Piped", std::nullopt, 100};
  recover_incomplete(*app_);
  released = true;
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (reader >= 0) ::close(reader);
  EXPECT_FALSE(opened_by_restore);
  EXPECT_EQ(app_->last_error, "Recovery failed: its screen track is not a regular file");
  EXPECT_FALSE(app_->incomplete);
  EXPECT_FALSE(fs::exists(bundle / "session.json"));
  // In the user's language, the cause too.
  i18n::manager::init(std::string("zh-CN"));
  app_->incomplete = IncompleteRecording{bundle, "Piped", std::nullopt, 100};
  recover_incomplete(*app_);
  EXPECT_EQ(app_->last_error, "恢复失败：其屏幕轨道不是普通文件");
  i18n::manager::init(std::string("en-US"));
}

}  // namespace
}  // namespace vexil_ui::state
