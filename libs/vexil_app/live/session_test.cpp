#include "vexil_app/live/session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "native/video_writer_testing.h"
#include "vexil_app/live/capture_thread.h"
#include "vexil_app/session_store/session.h"
#include "vexil_app/testing/live_services.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/log_capture.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_core/testing/threads.h"

namespace vexil_app::live {
namespace {

namespace fs = std::filesystem;
namespace vc = vexil_capture;
using session_store::TrackKind;
using namespace std::chrono_literals;
using testing::FakeCapture;
using vexil_core::testing::poll_until;
using vexil_core::testing::TempDir;

session_store::SessionManifest manifest_of(const fs::path& bundle) {
  auto text = vexil_core::fs::read_file(bundle / "session.json");
  EXPECT_TRUE(text.ok());
  auto m = session_store::manifest_from_json(text.ok() ? text.value() : "");
  EXPECT_TRUE(m.ok());
  return m.ok() ? m.value() : session_store::SessionManifest{};
}

std::vector<TrackKind> kinds(const session_store::SessionManifest& m) {
  std::vector<TrackKind> out;
  for (const auto& t : m.tracks) out.push_back(t.kind);
  return out;
}

LiveConfig display_config(const fs::path& bundle) {
  LiveConfig c;
  c.bundle = bundle;
  c.target = vc::CaptureTarget::Display{0};
  c.screen = true;
  c.system_audio = true;
  return c;
}

// Sends `command` while the fake's clock stands still and returns once the thread has acted on
// it. The thread looks at the clock when it takes a command and again before it publishes its
// statistics; a look under way at the send comes first, so the second look after the send is at
// the latest the one the command was timed by.
void send_and_settle(const LiveSession& session, const FakeCapture& fake, LiveCommand command) {
  const uint64_t before = fake.clock_reads.load();
  session.send(std::move(command));
  ASSERT_TRUE(poll_until([&] { return fake.clock_reads.load() >= before + 2; }));
}

// The step names of the "live::start" lines, in order.
std::vector<std::string> steps() {
  std::vector<std::string> out;
  for (const auto& line : vexil_core::testing::captured_log()) {
    const std::string prefix = "live::start: ";
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string rest = line.substr(prefix.size());
    const size_t cut = rest.rfind(' ', rest.find("ms ("));
    out.push_back(rest.substr(0, cut));
  }
  return out;
}

TEST(BundlePath, StampThenNumbered) {
  TempDir tmp("live");
  const std::string stamp = "2026-03-01-09-05-07";
  const fs::path first = next_bundle_path_in(tmp.path(), stamp);
  EXPECT_EQ(first, tmp / "Glimmet-2026-03-01-09-05-07.quorrel");
  fs::create_directory(first);
  EXPECT_EQ(next_bundle_path_in(tmp.path(), stamp), tmp / "Glimmet-2026-03-01-09-05-07-2.quorrel");
  fs::create_directory(tmp / "Glimmet-2026-03-01-09-05-07-2.quorrel");
  EXPECT_EQ(next_bundle_path_in(tmp.path(), stamp), tmp / "Glimmet-2026-03-01-09-05-07-3.quorrel");
}

TEST(DiskNeed, FollowsTheMovieRateOfTheChosenSources) {
  constexpr uint64_t kReserve = 8u << 20;
  struct Case {
    std::optional<std::pair<uint32_t, uint32_t>> screen;
    unsigned audio;
    std::optional<std::chrono::milliseconds> planned;
    uint64_t per_second, need;
  };
  for (const Case& c : {
           // 1080p60: 10 Mbit/s; 180 s without a planned length, a quarter more for margin.
           Case{std::pair{1920u, 1080u}, 0, std::nullopt, 1'250'000, 281'250'000 + kReserve},
           Case{std::pair{1920u, 1080u}, 2, std::nullopt, 1'634'000, 367'650'000 + kReserve},
           // 4K hits the 36 Mbit/s ceiling; a planned minute.
           Case{std::pair{3840u, 2160u}, 0, std::chrono::minutes(1), 4'500'000,
                337'500'000 + kReserve},
           // Sound only.
           Case{std::nullopt, 1, std::nullopt, 192'000, 43'200'000 + kReserve},
       }) {
    const uint64_t rate = recording_bytes_per_second(c.screen, c.audio);
    EXPECT_EQ(rate, c.per_second) << c.audio;
    EXPECT_EQ(required_disk_bytes(rate, c.planned), c.need) << c.audio;
  }
}

TEST(SessionStart, ThreeGigabytesFreeIsEnoughForAnHdTake) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  fake->free_bytes = 3'000'000'000ull;
  LiveConfig c = display_config(tmp / "hd.quorrel");
  c.mic = true;
  auto started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_TRUE(started.ok()) << started.error().message();
  LiveSession session = std::move(started.value());
  poll_until([&] { return session.telemetry().screen_frames >= 10; });
  auto summary = std::move(session).stop();
  ASSERT_TRUE(summary.ok()) << summary.error().message();
  EXPECT_FALSE(summary.value().ended_by);
  EXPECT_GE(summary.value().screen_frames, 10u);
  EXPECT_TRUE(fs::exists(tmp / "hd.quorrel" / "session.json"));
}

TEST(SessionStart, RefusedStartsLeaveNoHandle) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  fake->free_bytes = 1000;
  LiveConfig c = display_config(tmp / "a.quorrel");
  c.mic = true;
  auto started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message(),
            "not enough disk space: need 376038608 bytes, 1000 available");
  EXPECT_FALSE(fs::exists(tmp / "a.quorrel"));
  EXPECT_EQ(fake->noted(), std::vector<std::string>{"restore_stage"});

  fake->throw_on_disk_check = true;
  started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message(), "failed to start capture thread");
}

TEST(SessionStart, FailedMicrophoneEmptiesOrRemovesTheBundle) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  fake->mic_error = "no microphone device is available";
  LiveConfig c = display_config(tmp / "new.quorrel");
  c.mic = true;
  auto started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message(), "no microphone device is available");
  EXPECT_FALSE(fs::exists(tmp / "new.quorrel"));

  fs::create_directory(tmp / "Reused.quorrel");
  std::ofstream(tmp / "Reused.quorrel" / "name.json") << "{\"name\":\"Demo\"}";
  c.bundle = tmp / "Reused.quorrel";
  c.keep_title = true;
  started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_FALSE(started.ok());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp / "Reused.quorrel"))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"name.json"});
}

TEST(Session, DisplayTakeWithSoundAndClicks) {
  TempDir tmp("live");
  vexil_core::testing::start_log_capture();
  auto fake = std::make_shared<FakeCapture>();
  fake->manual_clock = true;
  fake->events = {vc::CursorMove{1, 5, 5}, vc::Click{2, 200, 300, vc::MouseButton::Left},
                  vc::KeyPress{3, "a"}, vc::Click{4, 800, 500, vc::MouseButton::Left}};
  auto started =
      LiveSession::start(display_config(tmp / "T.quorrel"), testing::fake_services(fake));
  ASSERT_TRUE(started.ok()) << started.error().message();
  LiveSession session = std::move(started.value());
  EXPECT_TRUE(fs::exists(tmp / "T.quorrel" / ".recording"));
  EXPECT_TRUE(poll_until([&] { return session.telemetry().screen_frames > 20; }));
  fake->advance(1234ms);
  auto summary = std::move(session).stop();
  ASSERT_TRUE(summary.ok()) << summary.error().message();
  EXPECT_EQ(summary.value().bundle, tmp / "T.quorrel");
  EXPECT_EQ(summary.value().events, 3u);  // no key press without record_keystrokes
  EXPECT_EQ(summary.value().duration, 1234ms);
  EXPECT_GT(summary.value().screen_frames, 20u);
  EXPECT_GT(summary.value().bundle_bytes, 0u);
  const auto m = manifest_of(tmp / "T.quorrel");
  EXPECT_EQ(kinds(m), (std::vector<TrackKind>{TrackKind::Screen, TrackKind::SystemAudio}));
  EXPECT_EQ(m.canvas, (session_store::CanvasSize{64, 48}));
  EXPECT_TRUE(fs::exists(tmp / "T.quorrel" / "audio_sys.wav"));
  EXPECT_FALSE(fs::exists(tmp / "T.quorrel" / ".recording"));
  EXPECT_EQ(steps(), (std::vector<std::string>{"writer", "camera", "screen warmup", "stage apply",
                                               "attach events", "mic", "sys audio", "capture start",
                                               "ready"}));
  const auto calls = fake->noted();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "restore_stage");
}

TEST(Session, ATakenNameMovesOnAndTheFolderIsPrivate) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  fs::create_directory(tmp / "Glimmet-x.quorrel");
  LiveConfig c = display_config(tmp / "Glimmet-x.quorrel");
  c.system_audio = false;
  auto started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_TRUE(started.ok());
  auto summary = std::move(started.value()).stop();
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary.value().bundle, tmp / "Glimmet-x-2.quorrel");
  EXPECT_EQ(fs::status(summary.value().bundle).permissions() & fs::perms::all,
            fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(tmp / "Glimmet-x.quorrel"));
}

TEST(Session, WindowTakeHasNoStageAndPassesTheOwner) {
  TempDir tmp("live");
  vexil_core::testing::start_log_capture();
  auto fake = std::make_shared<FakeCapture>();
  LiveConfig c = display_config(tmp / "W.quorrel");
  c.target = vc::CaptureTarget::Window{77};
  c.system_audio = false;
  auto started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_TRUE(started.ok());
  ASSERT_TRUE(std::move(started.value()).stop().ok());
  const auto s = steps();
  EXPECT_EQ(std::count(s.begin(), s.end(), "stage apply"), 0);
  EXPECT_EQ(fake->owner_given, 4242);
  const auto calls = fake->noted();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "apply_stage"), 0);
}

TEST(Session, MicrophoneOnlyHasNoScreen) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  LiveConfig c;
  c.bundle = tmp / "M.quorrel";
  c.screen = false;
  c.mic = true;
  auto started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_TRUE(started.ok()) << started.error().message();
  ASSERT_TRUE(std::move(started.value()).stop().ok());
  const auto m = manifest_of(tmp / "M.quorrel");
  EXPECT_EQ(m.canvas, (session_store::CanvasSize{1920, 1080}));
  EXPECT_EQ(m.capture_rect, (session_store::CaptureRect{0, 0, 1920, 1080}));
  EXPECT_EQ(kinds(m), std::vector<TrackKind>{TrackKind::MicAudio});
  EXPECT_FALSE(fs::exists(tmp / "M.quorrel" / "screen.mov"));
}

TEST(Session, CameraRefusingWarnsAndRecordsOn) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  fake->camera_error = "no camera";
  LiveConfig c = display_config(tmp / "C.quorrel");
  c.camera = true;
  auto started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_TRUE(started.ok());
  const LiveTelemetry t = started.value().telemetry();
  ASSERT_TRUE(t.warning);
  EXPECT_EQ(t.warning->rfind("camera did not open: ", 0), 0u);
  EXPECT_TRUE(t.camera_failed);
  ASSERT_TRUE(std::move(started.value()).stop().ok());
  const auto k = kinds(manifest_of(tmp / "C.quorrel"));
  EXPECT_EQ(std::count(k.begin(), k.end(), TrackKind::Camera), 0);
}

// The computer's sound that cannot be had (no sound server) leaves the other tracks recording and
// says why; alone it fails the start. A sound file without samples is not listed.
TEST(Session, MissingSoundIsLeftOutAndTold) {
  struct Case {
    const char* name;
    bool screen, mic, mic_hears, sys;
    bool sys_refused;
    bool starts;
    std::vector<TrackKind> tracks;
  };
  const std::vector<Case> cases = {
      {"screen, refused sound", true, false, true, true, true, true, {TrackKind::Screen}},
      {"microphone, refused sound", false, true, true, true, true, true, {TrackKind::MicAudio}},
      {"refused sound alone", false, false, true, true, true, false, {}},
      {"silent microphone", true, true, false, false, false, true, {TrackKind::Screen}},
      {"screen and sound",
       true,
       false,
       true,
       true,
       false,
       true,
       {TrackKind::Screen, TrackKind::SystemAudio}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp("live");
    auto fake = std::make_shared<FakeCapture>();
    fake->mic_hears = c.mic_hears;
    if (c.sys_refused) fake->system_audio_error = "Connection refused";
    LiveConfig config = display_config(tmp / "S.quorrel");
    config.screen = c.screen;
    config.mic = c.mic;
    config.system_audio = c.sys;
    auto started = LiveSession::start(config, testing::fake_services(fake));
    if (!c.starts) {
      ASSERT_FALSE(started.ok());
      EXPECT_NE(started.error().message().find("Connection refused"), std::string::npos);
      EXPECT_FALSE(fs::exists(tmp / "S.quorrel"));
      continue;
    }
    ASSERT_TRUE(started.ok()) << started.error().message();
    const auto told = started.value().telemetry().system_audio_error;
    EXPECT_EQ(told.has_value(), c.sys_refused);
    if (told) {
      EXPECT_NE(told->find("Connection refused"), std::string::npos);
    }
    if (c.screen) poll_until([&] { return started.value().telemetry().screen_frames >= 3; });
    auto summary = std::move(started.value()).stop();
    ASSERT_TRUE(summary.ok()) << summary.error().message();
    EXPECT_EQ(summary.value().system_audio_error.has_value(), c.sys_refused);
    EXPECT_FALSE(summary.value().ended_by);
    EXPECT_EQ(kinds(manifest_of(tmp / "S.quorrel")), c.tracks);
    if (c.sys_refused) {
      EXPECT_FALSE(fs::exists(tmp / "S.quorrel" / "audio_sys.wav"));
    }
  }
}

TEST(Session, PausesAreListedAndLeftOutOfTheDuration) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  fake->manual_clock = true;
  auto started =
      LiveSession::start(display_config(tmp / "P.quorrel"), testing::fake_services(fake));
  ASSERT_TRUE(started.ok());
  LiveSession s = std::move(started.value());
  fake->advance(500ms);
  send_and_settle(s, *fake, {LiveCommand::Pause{}});
  fake->advance(500ms);
  send_and_settle(s, *fake, {LiveCommand::Resume{}});
  EXPECT_TRUE(poll_until([&] { return s.telemetry().recorded_ms == 500; }));
  fake->advance(500ms);
  send_and_settle(s, *fake, {LiveCommand::Pause{}});  // still open at the stop
  fake->advance(300ms);
  EXPECT_TRUE(poll_until([&] { return s.telemetry().recorded_ms == 1000; }));
  auto summary = std::move(s).stop();
  ASSERT_TRUE(summary.ok());
  const auto m = manifest_of(tmp / "P.quorrel");
  using Span = std::pair<uint64_t, uint64_t>;
  EXPECT_EQ(m.pauses, (std::vector<Span>{{500, 1000}, {1500, 1800}}));
  EXPECT_EQ(summary.value().duration, 1000ms);
}

TEST(Session, StopFailuresStillFinishTheBundle) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  fake->screen_stop_error = "stream would not stop";
  auto started =
      LiveSession::start(display_config(tmp / "F.quorrel"), testing::fake_services(fake));
  ASSERT_TRUE(started.ok());
  EXPECT_TRUE(poll_until([&] { return fake->frames_sent.load() >= 3; }));
  auto summary = std::move(started.value()).stop();
  ASSERT_TRUE(summary.ok());
  EXPECT_TRUE(fs::exists(tmp / "F.quorrel" / "session.json"));
}

// Threads of this process with `name`.
int threads_named(const std::string& name) {
  int n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++n;
  }
  return n;
}

TEST(Session, AFailingMovieWriterEndsTheTakeAndKeepsIt) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  LiveConfig c = display_config(tmp / "Full.quorrel");
  c.mic = true;
  // The header fits; the first fragment (two seconds in) finds the disk full.
  vexil_vt_encoder_fail_writes_after(4096);
  ::testing::internal::CaptureStderr();
  auto started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_TRUE(started.ok()) << started.error().message();
  LiveSession session = std::move(started.value());
  // No Stop: the take ends by itself and says why.
  poll_until([&] { return session.telemetry().finished; }, 30s);
  const LiveTelemetry t = session.telemetry();
  auto summary = std::move(session).stop();
  vexil_vt_encoder_fail_writes_after(-1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(t.finished);
  ASSERT_TRUE(t.fatal_error);
  EXPECT_EQ(t.fatal_error->kind(), vexil_capture::CaptureError::Kind::DiskFull)
      << t.fatal_error->message();
  EXPECT_NE(t.fatal_error->message().find("No space left on device"), std::string::npos)
      << t.fatal_error->message();
  ASSERT_TRUE(summary.ok()) << summary.error().message();
  ASSERT_TRUE(summary.value().ended_by);
  EXPECT_EQ(summary.value().ended_by->kind(), vexil_capture::CaptureError::Kind::DiskFull);
  EXPECT_NE(summary.value().ended_by->message().find("No space left on device"), std::string::npos);
  // One line for the failure, however many frames came after it.
  size_t lines = 0;
  for (size_t at = err.find("the recording ends"); at != std::string::npos;
       at = err.find("the recording ends", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << err;
  // Closed and listed: the manifest is there, the marker and the reserve are gone.
  const auto m = manifest_of(tmp / "Full.quorrel");
  EXPECT_EQ(kinds(m), (std::vector<TrackKind>{TrackKind::Screen, TrackKind::MicAudio,
                                              TrackKind::SystemAudio}));
  EXPECT_FALSE(fs::exists(tmp / "Full.quorrel" / ".recording"));
  EXPECT_FALSE(fs::exists(tmp / "Full.quorrel" / ".reserve"));
  EXPECT_TRUE(fs::exists(tmp / "Full.quorrel" / "events.sqlite"));
  // Nothing of the take keeps running.
  EXPECT_EQ(threads_named("vexil-venc"), 0);
  EXPECT_EQ(threads_named("vexil-live"), 0);
}

TEST(Session, DroppedHandleFinishesOnItsOwn) {
  TempDir tmp("live");
  auto fake = std::make_shared<FakeCapture>();
  {
    auto started =
        LiveSession::start(display_config(tmp / "D.quorrel"), testing::fake_services(fake));
    ASSERT_TRUE(started.ok());
    ASSERT_TRUE(poll_until([&] { return fake->frames_sent.load() >= 3; }));
  }
  EXPECT_TRUE(poll_until([&] { return fs::exists(tmp / "D.quorrel" / "session.json"); }));
  // The thread still has to let go of the folder before the temporary folder goes.
  EXPECT_TRUE(poll_until([] { return vexil_core::testing::threads_named("vexil-live") == 0; }));
}

}  // namespace
}  // namespace vexil_app::live
