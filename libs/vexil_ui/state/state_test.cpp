#include "vexil_ui/state/state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/testing/threads.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"

namespace {

namespace stdfs = std::filesystem;
using namespace vexil_ui::state;
using vexil_app::settings::Settings;
using vexil_app::settings::SettingsIoError;

TEST(FormatBytesTest, UnitsOfPowersOf1024) {
  struct Case {
    uint64_t n;
    const char* text;
  } cases[] = {{0, "0 B"},          {1023, "1023 B"},      {1536, "1.5 KB"}, {1048575, "1024.0 KB"},
               {1048576, "1.0 MB"}, {1073741824, "1.0 GB"}};
  for (const auto& c : cases) EXPECT_EQ(format_bytes(c.n), c.text) << c.n;
}

TEST(DiskWarningTest, ThresholdsOfTheScreenOnlyRate) {
  // A 1080p movie at 10 Mbit/s; each WAV track 192,000 bytes a second more.
  const uint64_t rate = recording_bytes_per_second(false, false);
  EXPECT_EQ(rate, 1'250'000u);
  EXPECT_EQ(recording_bytes_per_second(true, true), 1'634'000u);

  // Under a minute left is critical whatever the bytes.
  auto at_59_seconds = disk_warning_for(74'999'999, 1'250'000);
  ASSERT_TRUE(at_59_seconds);
  EXPECT_TRUE(at_59_seconds->critical);
  EXPECT_EQ(at_59_seconds->minutes, 0u);
  // A fast rate: a minute left but more than 300 MiB is low, not critical.
  auto at_one_minute = disk_warning_for(450'000'000, 7'500'000);
  ASSERT_TRUE(at_one_minute);
  EXPECT_FALSE(at_one_minute->critical);
  EXPECT_EQ(at_one_minute->minutes, 1u);
  EXPECT_FALSE(disk_warning_for(1'073'741'824, rate));
}

// A state over a temporary configuration folder with fixed system answers.
class AppStateTest : public ::testing::Test {
 protected:
  static StateServices fakes(bool disk_ok = true) {
    StateServices s;
    s.probe_fast = [] {
      PermissionSnapshot p;
      p.screen_recording = p.microphone = p.camera = p.input_monitoring = PermissionState::Granted;
      return p;
    };
    s.probe_full = s.probe_fast;
    s.free_disk_space = [disk_ok](const stdfs::path&) -> vexil_core::Result<uint64_t, std::string> {
      if (!disk_ok) return vexil_core::Err{std::string("statvfs failed")};
      return uint64_t{100} << 30;
    };
    s.default_mic_is_bluetooth = [] { return true; };
    return s;
  }
  vexil_app::settings::testing::TempDir dir_;
  vexil_app::settings::testing::ScopedEnv config_home_{"XDG_CONFIG_HOME", dir_.path().string()};
};

TEST_F(AppStateTest, FailedFreeSpaceQueryIsACriticalZero) {
  AppState state(fakes(/*disk_ok=*/false));
  ASSERT_TRUE(state.disk_warning);
  EXPECT_TRUE(state.disk_warning->critical);
  EXPECT_EQ(state.disk_warning->free_text, "0 B");
  EXPECT_EQ(state.disk_warning->minutes, 0u);
  EXPECT_EQ(state.disk_warning->message(),
            "Storage is critically low (about 0 B left · ~0 min of recording). Recording may fail "
            "or stop.");
  AppState roomy(fakes());
  EXPECT_FALSE(roomy.disk_warning);
}

TEST_F(AppStateTest, StoredMicrophoneIsSwitchedOffAndSaved) {
  Settings stored;
  stored.recording.mic = true;
  stored.recording.camera = true;
  ASSERT_TRUE(stored.save().ok());

  AppState state(fakes());
  EXPECT_FALSE(state.settings.recording.mic);
  EXPECT_FALSE(state.settings.recording.camera);
  EXPECT_FALSE(state.bluetooth_mic_warning);  // the microphone is off
  state.flush_settings();
  Settings reloaded = Settings::load();
  EXPECT_FALSE(reloaded.recording.mic);
  EXPECT_FALSE(reloaded.recording.camera);
}

TEST_F(AppStateTest, CreationLogsItsStagesInOrder) {
  AppState state(fakes());
  auto crumbs = vexil_ui::shell::dlog::breadcrumbs();
  std::vector<std::string> stages;
  for (const auto& c : crumbs)
    if (c.find(" state: ") != std::string::npos) stages.push_back(c.substr(c.find(' ') + 1));
  ASSERT_GE(stages.size(), 4u);
  std::vector<std::string> last(stages.end() - 4, stages.end());
  EXPECT_EQ(last, (std::vector<std::string>{
                      "state: settings+i18n ready", "state: permissions probed (fast)",
                      "state: preflight warnings done", "state: incomplete scan started"}));
}

// The recordings folder is looked through for an interrupted recording off the interface
// thread; the one found is offered once the answer is in.
TEST_F(AppStateTest, TheInterruptedRecordingIsFoundOffTheInterfaceThread) {
  StateServices s = fakes();
  const std::thread::id main = std::this_thread::get_id();
  auto scanned_on = std::make_shared<std::atomic<bool>>(false);
  s.find_incomplete_recordings = [main, scanned_on](const std::filesystem::path& folder) {
    scanned_on->store(std::this_thread::get_id() != main);
    return std::vector<IncompleteRecording>{{folder / "Take.quorrel", "Take", 1000, 2048}};
  };
  vexil_ui::testing::qt_app();  // the answer comes back through the interface thread's events
  AppState state(std::move(s));
  EXPECT_FALSE(state.incomplete.has_value()) << "found on the interface thread";
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return state.incomplete.has_value(); }));
  EXPECT_TRUE(scanned_on->load());
  EXPECT_EQ(state.incomplete->title, "Take");
}

// Holds the answers of a state's workers until the state drops its services, then lets them go
// while the state is being destroyed.
struct AnswerGate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  int through = 0;

  // On a worker: waits for the gate, then answers.
  void pass() {
    std::unique_lock lock(mu);
    cv.wait(lock, [this] { return open; });
    ++through;
    cv.notify_all();
  }
  // Opens the gate and waits until `workers` went through it.
  void open_for(int workers) {
    std::unique_lock lock(mu);
    open = true;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return through == workers; });
  }
};

// Held by a service only the state keeps: its end is a moment of the state's own destruction.
// It lets both workers answer then, and lingers a little (a different while each round) so the
// answers meet the rest of the destruction at different points.
struct OpensGateAtItsEnd {
  std::shared_ptr<AnswerGate> gate;
  std::chrono::microseconds linger{0};
  ~OpensGateAtItsEnd() {
    gate->open_for(2);
    const auto until = std::chrono::steady_clock::now() + linger;
    while (std::chrono::steady_clock::now() < until) {
    }
  }
};

// A quit may come while the full permission probe and the scan for an interrupted recording are
// still answering. An answer is then dropped with the state: none may stay queued for the freed
// state, where the event loop would deliver it later (and crash).
TEST_F(AppStateTest, WorkersAnsweringAsTheStateGoesLeaveNothingQueuedForIt) {
  vexil_ui::testing::qt_app();
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    auto gate = std::make_shared<AnswerGate>();
    {
      StateServices s = fakes();
      s.probe_fast = [] {
        PermissionSnapshot p;
        p.microphone = p.camera = p.input_monitoring = PermissionState::Granted;
        p.screen_recording = PermissionState::NotDetermined;
        return p;
      };
      s.probe_full = [gate] {
        gate->pass();
        PermissionSnapshot p;
        p.screen_recording = PermissionState::Denied;
        return p;
      };
      s.find_incomplete_recordings = [gate](const stdfs::path& folder) {
        gate->pass();
        return std::vector<IncompleteRecording>{{folder / "Take.quorrel", "Take", 1000, 2048}};
      };
      auto opener = std::make_shared<OpensGateAtItsEnd>();
      opener->gate = gate;
      opener->linger = std::chrono::microseconds(round % 20);
      s.default_mic_is_bluetooth = [opener] { return false; };
      opener.reset();
      AppState state(std::move(s));
      state.refresh_permissions();  // the screen is not granted: the full probe starts
    }
    // Both workers are through with their answers; the loop then runs whatever they queued.
    ASSERT_TRUE(vexil_ui::testing::wait_for([] {
      return vexil_core::testing::threads_named("vexil-perm-probe") == 0 &&
             vexil_core::testing::threads_named("vexil-incomplete") == 0;
    }));
    QCoreApplication::sendPostedEvents();
  }
}

TEST_F(AppStateTest, SettersChangeTheCopyAndSaveIt) {
  AppState state(fakes());
  state.set_sys_audio_app(std::string("Music"));
  EXPECT_EQ(state.settings.recording.sys_audio_mode, vexil_app::settings::SysAudioMode::App);
  EXPECT_TRUE(state.settings.recording.sys_audio);
  state.set_sys_audio_mode(vexil_app::settings::SysAudioMode::Off);
  state.set_sys_audio_app(std::nullopt);
  EXPECT_FALSE(state.settings.recording.sys_audio);
  EXPECT_FALSE(state.settings.recording.sys_audio_app);
  state.toggle_camera();
  EXPECT_TRUE(state.settings.recording.camera);
  state.flush_settings();
  EXPECT_TRUE(Settings::load().recording.camera);
}

TEST_F(AppStateTest, FailedSaveKeepsTheChangeAndSaysSo) {
  StateServices s = fakes();
  s.save_settings = [](const Settings&) -> vexil_core::Result<void, SettingsIoError> {
    return vexil_core::Err{
        SettingsIoError{std::make_error_code(std::errc::no_space_on_device), {}}};
  };
  AppState state(s);
  ::testing::internal::CaptureStderr();
  state.set_bar_style(vexil_app::settings::RecordBarStyle::Labeled);
  state.flush_settings();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "write settings.json failed: No space left on device\n");
  EXPECT_EQ(state.settings.recording.bar_style, vexil_app::settings::RecordBarStyle::Labeled);
}

TEST_F(AppStateTest, LanguageChangeIsStoredSavedAndAnnounced) {
  AppState state(fakes());
  int announced = 0;
  QObject::connect(&state, &AppState::changed, [&] { ++announced; });
  vexil_ui::i18n::manager::apply(std::string("zh-CN"));
  EXPECT_EQ(state.settings.general.locale, std::optional<std::string>("zh-CN"));
  EXPECT_EQ(announced, 1);
  state.flush_settings();
  EXPECT_EQ(Settings::load().general.locale, std::optional<std::string>("zh-CN"));
  vexil_ui::i18n::manager::apply(std::string("en-US"));
}

}  // namespace
