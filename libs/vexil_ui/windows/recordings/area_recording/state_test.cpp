#include "vexil_ui/windows/recordings/area_recording/state.h"

#include <gtest/gtest.h>

#include <utility>

namespace vexil_ui::windows::recordings::area_recording {
namespace {

namespace rr = vexil_app::region_record;
using std::chrono::milliseconds;

class FakeInputs : public RegionInputs {
 public:
  std::optional<std::pair<double, double>> pointer() override { return at; }
  uint8_t buttons() override { return mask; }
  uint8_t presses() override { return std::exchange(fresh, uint8_t{0}); }
  std::vector<std::string> key_presses() override { return std::exchange(keys, {}); }

  std::optional<std::pair<double, double>> at;
  uint8_t mask = 0;
  uint8_t fresh = 0;  // presses reported for the next tick only
  std::vector<std::string> keys;
};

rr::RegionFrame small_frame(uint8_t shade = 90) {
  std::vector<uint8_t> px(8 * 6 * 4, shade);
  return rr::RegionFrame::from_bgra(0, px, 8, 6).value();
}

// Drives the tick every 50 ms and answers every capture at once with a small frame.
struct Rig {
  Instant t0 = Instant{} + std::chrono::hours(1);
  Instant now = t0;
  FakeInputs in;
  RegionRecordState s;
  int captures = 0;
  bool overlapping = false;

  explicit Rig(uint32_t delay = 0, uint32_t fps = 8) {
    vexil_app::settings::RegionRecordPrefs prefs;
    prefs.delay_secs = delay;
    prefs.fps = fps;
    s = make_region_record(100, 100, 200, 100, prefs, now);
  }
  // Ticks for `ms`; captures are answered `capture_ms` after they start.
  void run(int ms, int capture_ms = 0, bool answer = true) {
    bool pending = false;
    Instant pending_at{};
    for (int i = 0; i < ms / kRecordTickMs; ++i) {
      now += milliseconds(kRecordTickMs);
      if (pending && answer && now - pending_at >= milliseconds(capture_ms)) {
        apply_capture(s, now, {true, small_frame()});
        pending = false;
      }
      const auto fx = region_tick(s, now, in);
      if (fx.capture) {
        if (pending) overlapping = true;
        ++captures;
        pending = true;
        pending_at = now;
        if (answer && capture_ms == 0) {
          apply_capture(s, now, {true, small_frame()});
          pending = false;
        }
      }
    }
  }
};

TEST(RegionRecordTick, CountdownShowsEachSecondAndStartsAfterTheDelay) {
  Rig r;
  run_record_action(r.s, kRecordAgain, 0, r.now);
  run_record_action(r.s, kSetDelay, 3, r.now);
  ASSERT_EQ(r.s.delay_secs, 3u);
  run_record_action(r.s, kStartStop, 0, r.now);
  EXPECT_EQ(r.s.phase, RegionPhase::Countdown);
  EXPECT_EQ(record_clock_text(r.s), "00:03");
  std::vector<std::string> shown;
  Instant started{};
  for (int i = 0; i < 80 && r.s.phase == RegionPhase::Countdown; ++i) {
    if (shown.empty() || shown.back() != record_clock_text(r.s))
      shown.push_back(record_clock_text(r.s));
    r.run(50);
    started = r.now;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"00:03", "00:02", "00:01"}));
  EXPECT_EQ(r.s.phase, RegionPhase::Recording);
  EXPECT_EQ(r.s.countdown_left, 0u);
  EXPECT_EQ(started - r.t0, milliseconds(3000));
}

TEST(RegionRecordTick, StartDuringCountdownRestartsIt) {
  Rig r;
  run_record_action(r.s, kRecordAgain, 0, r.now);
  run_record_action(r.s, kSetDelay, 5, r.now);
  run_record_action(r.s, kStartStop, 0, r.now);
  r.run(2000);
  EXPECT_EQ(r.s.countdown_left, 3u);
  run_record_action(r.s, kStartStop, 0, r.now);
  EXPECT_EQ(r.s.countdown_left, 5u);
  r.run(4950);
  EXPECT_EQ(r.s.phase, RegionPhase::Countdown);
  r.run(50);
  EXPECT_EQ(r.s.phase, RegionPhase::Recording);
}

TEST(RegionRecordTick, PauseKeepsElapsedAndTheLimitCountsRecordedTimeOnly) {
  Rig r;
  r.run(2000);
  EXPECT_EQ(r.s.elapsed_ms, 2000u);
  run_record_action(r.s, kPauseResume, 0, r.now);
  const int frames = static_cast<int>(r.s.rec.frames.size());
  r.run(10000);
  EXPECT_EQ(r.s.elapsed_ms, 2000u);
  EXPECT_EQ(static_cast<int>(r.s.rec.frames.size()), frames);  // no grab while paused
  run_record_action(r.s, kPauseResume, 0, r.now);
  r.run(1000);
  EXPECT_EQ(r.s.elapsed_ms, 3000u);
  r.run(41950);
  EXPECT_EQ(r.s.phase, RegionPhase::Recording);
  r.run(50);
  EXPECT_EQ(r.s.phase, RegionPhase::Playback);
  EXPECT_EQ(r.s.options.trim_start_ms, 0u);
  EXPECT_EQ(r.s.options.trim_end_ms, 45000u);
  EXPECT_EQ(r.s.playhead_ms, 0u);
  EXPECT_TRUE(r.s.exp.playing);
  ASSERT_TRUE(r.s.composed);
  EXPECT_EQ(r.s.composed->width, 8u);
}

TEST(RegionRecordTick, NoGrabWhileADrawingToolCoversTheArea) {
  Rig r;
  r.s.covered = true;
  r.run(1000);
  EXPECT_EQ(r.captures, 0);
  EXPECT_EQ(r.s.elapsed_ms, 1000u);  // the clock runs on
  r.s.covered = false;
  r.run(50);
  EXPECT_EQ(r.captures, 1);
}

TEST(RegionRecordTick, LimitWithoutFramesReturnsToIdleSilently) {
  Rig r;
  r.run(45000, 0, /*answer=*/false);
  EXPECT_EQ(r.s.phase, RegionPhase::Idle);
  EXPECT_FALSE(r.s.started_at);
  EXPECT_EQ(r.captures, 1);  // the one capture never came back: none overlaps it
}

TEST(RegionRecordTick, StopWithoutFramesToastsAndStopWithOneFrameKeepsARange) {
  Rig r;
  auto fx = run_record_action(r.s, kStartStop, 0, r.now);
  EXPECT_EQ(r.s.phase, RegionPhase::Idle);
  EXPECT_EQ(fx.toast, "shot-region-empty");

  Rig one;
  one.s.rec.frames.push_back(small_frame());
  fx = run_record_action(one.s, kStartStop, 0, one.now);
  EXPECT_FALSE(fx.toast);
  EXPECT_EQ(one.s.phase, RegionPhase::Playback);
  EXPECT_EQ(one.s.options.trim_end_ms, 1u);
}

TEST(RegionRecordTick, FrameIntervalFollowsTheSnappedRate) {
  const std::pair<uint32_t, uint32_t> cases[] = {{24, 66}, {9, 125},  {13, 83}, {8, 125},
                                                 {15, 66}, {10, 100}, {0, 125}};
  for (auto [fps, ms] : cases) EXPECT_EQ(frame_interval_ms(fps), ms) << fps;
}

TEST(RegionRecordTick, GrabsNeverOverlapAndWaitAnIntervalFromTheLastOne) {
  Rig fast(0, 15);
  fast.run(1000);
  // 66 ms → every second tick of 50 ms.
  EXPECT_EQ(fast.captures, 10);
  EXPECT_FALSE(fast.overlapping);

  Rig slow(0, 15);
  slow.run(1000, /*capture_ms=*/200);
  EXPECT_FALSE(slow.overlapping);
  EXPECT_LT(slow.captures, 6);
  EXPECT_GT(slow.captures, 2);
}

TEST(RegionRecordTick, LateAndFailedCapturesAddNoFrame) {
  Rig r;
  r.run(50, 0, false);
  ASSERT_TRUE(r.s.capture_pending);
  apply_capture(r.s, r.now, {false, std::nullopt});
  EXPECT_FALSE(r.s.capture_pending);
  EXPECT_FALSE(r.s.last_capture_at);
  EXPECT_TRUE(r.s.rec.frames.empty());
  r.run(50, 0, false);
  ASSERT_TRUE(r.s.capture_pending);
  run_record_action(r.s, kPauseResume, 0, r.now);
  apply_capture(r.s, r.now, {true, small_frame()});
  EXPECT_TRUE(r.s.rec.frames.empty());
  EXPECT_TRUE(r.s.last_capture_at);
}

// A busy main thread can run one tick late: a click pressed right after the tick that took the
// one before is a click of its own, and a press reported after its held state was seen is not.
TEST(RegionRecordTick, ClicksInConsecutiveTicksAreEachAClickAndALateReportIsNoSecond) {
  Rig r;
  run_record_action(r.s, kToggleRecordInput, 0, r.now);
  r.in.at = std::pair{200.0, 125.0};
  struct Tick {
    uint8_t down, fresh;
    size_t clicks;  // after the tick
  };
  const Tick ticks[] = {
      {1, 1, 1},  // a short click between two ticks
      {1, 1, 2},  // the next one before the tick after it: still down at the last look
      {0, 0, 2},  // released
      {1, 0, 3},  // held, its press not reported yet
      {1, 1, 3},  // the late report of that press
      {0, 0, 3},  // released
      {1, 0, 4},  // held again, through several ticks without a report
      {1, 0, 4},
  };
  for (size_t i = 0; i < std::size(ticks); ++i) {
    r.in.mask = ticks[i].down;
    r.in.fresh = ticks[i].fresh;
    r.run(kRecordTickMs);
    EXPECT_EQ(r.s.rec.clicks.size(), ticks[i].clicks) << "tick " << i;
  }
}

TEST(RegionRecordTick, PointerOutsideTakesNoSamplesAndKeysCountOnce) {
  Rig r;
  run_record_action(r.s, kToggleRecordInput, 0, r.now);
  EXPECT_TRUE(r.s.options.show_keys);
  r.in.at = std::pair{50.0, 50.0};
  r.in.mask = 1;
  r.in.keys = {"a"};
  r.run(200);
  EXPECT_TRUE(r.s.rec.cursor.empty());
  EXPECT_TRUE(r.s.rec.clicks.empty());
  ASSERT_EQ(r.s.rec.keys.size(), 1u);  // pressed once, counted once over four ticks
  EXPECT_EQ(r.s.rec.keys[0].key, "a");

  r.in.at = std::pair{200.0, 125.0};
  r.run(100);  // the button was seen outside only: its press inside is new
  ASSERT_EQ(r.s.rec.cursor.size(), 2u);
  EXPECT_FLOAT_EQ(r.s.rec.cursor[0].x, 0.5f);
  EXPECT_FLOAT_EQ(r.s.rec.cursor[0].y, 0.25f);
  ASSERT_EQ(r.s.rec.clicks.size(), 1u);
  EXPECT_EQ(r.s.rec.clicks[0].kind, rr::RegionClickKind::Left);
  r.in.mask = 2 | 4;
  r.in.keys = {"a", "shift"};
  r.run(50);
  ASSERT_EQ(r.s.rec.clicks.size(), 3u);
  EXPECT_EQ(r.s.rec.clicks[1].kind, rr::RegionClickKind::Right);
  EXPECT_EQ(r.s.rec.clicks[2].kind, rr::RegionClickKind::Wheel);
  // Two taps between ticks (a pressed again, then shift): both kept, in order.
  ASSERT_EQ(r.s.rec.keys.size(), 3u);
  EXPECT_EQ(r.s.rec.keys[1].key, "a");
  EXPECT_EQ(r.s.rec.keys[2].key, "shift");

  // Without the switch only the pointer is kept.
  Rig quiet;
  quiet.in.at = std::pair{150.0, 150.0};
  quiet.in.mask = 1;
  quiet.in.keys = {"b"};
  quiet.run(100);
  EXPECT_EQ(quiet.s.rec.cursor.size(), 2u);
  EXPECT_TRUE(quiet.s.rec.clicks.empty());
  EXPECT_TRUE(quiet.s.rec.keys.empty());
  EXPECT_TRUE(quiet.in.keys.empty()) << "taken and dropped, not left to flood a later tick";

  // Presses during a pause are not the clip's, nor kept for after it.
  Rig paused;
  run_record_action(paused.s, kToggleRecordInput, 0, paused.now);
  run_record_action(paused.s, kPauseResume, 0, paused.now);
  paused.in.keys = {"c"};
  paused.run(100);
  run_record_action(paused.s, kPauseResume, 0, paused.now);
  paused.run(100);
  EXPECT_TRUE(paused.s.rec.keys.empty());
}

// A key our bars took (the record-input switch's "i", a record-again "n") is no key of the
// recorded content, whether the watch reports its press before the bars take it or after; the
// user's own press of the same letter later is kept.
TEST(RegionRecordTick, KeysOurBarsTookAreNotTheClips) {
  for (const bool watch_first : {true, false}) {
    SCOPED_TRACE(watch_first ? "watch first" : "bars first");
    Rig r;
    run_record_action(r.s, kToggleRecordInput, 0, r.now);
    r.run(100);
    if (watch_first) {
      r.in.keys = {"i", "a"};
      r.run(50);
      note_own_key(r.s, "i");
    } else {
      note_own_key(r.s, "i");
      r.in.keys = {"i", "a"};
      r.run(50);
    }
    ASSERT_EQ(r.s.rec.keys.size(), 1u);
    EXPECT_EQ(r.s.rec.keys[0].key, "a");
    // A press the watch never reports stops waiting: a later "i" of the user's is kept.
    note_own_key(r.s, "space");
    r.run(1500);
    r.in.keys = {"i", "space"};
    r.run(50);
    ASSERT_EQ(r.s.rec.keys.size(), 3u);
    EXPECT_EQ(r.s.rec.keys[1].key, "i");
    EXPECT_EQ(r.s.rec.keys[2].key, "space");
  }
}

TEST(RegionRecordTick, PlaybackAdvancesBySpeedAndWrapsAtTheTrimEnd) {
  Rig r;
  r.run(1000);
  run_record_action(r.s, kStartStop, 0, r.now);
  ASSERT_EQ(r.s.phase, RegionPhase::Playback);
  const int grabs = r.captures;
  r.s.options.speed = 2;
  r.s.options.trim_start_ms = 200;
  r.s.options.trim_end_ms = 600;
  r.s.playhead_ms = 200;
  r.run(50);
  EXPECT_EQ(r.s.playhead_ms, 300u);
  r.run(100);
  EXPECT_EQ(r.s.playhead_ms, 500u);
  r.run(50);  // 600 reaches the end: back to the start
  EXPECT_EQ(r.s.playhead_ms, 200u);
  r.s.exp.exporting = true;
  r.run(200);
  EXPECT_EQ(r.s.playhead_ms, 200u);
  EXPECT_EQ(r.captures, grabs);  // no grabs after the stop
}

TEST(RegionRecordTick, RunsAndRedrawsOnlyWhileSomethingMoves) {
  Rig r;
  run_record_action(r.s, kRecordAgain, 0, r.now);
  ASSERT_EQ(r.s.phase, RegionPhase::Idle);
  EXPECT_FALSE(region_tick_needed(r.s));  // before the start nothing moves
  r.now += milliseconds(kRecordTickMs);
  EXPECT_FALSE(region_tick(r.s, r.now, r.in).redraw);
  run_record_action(r.s, kSetDelay, 3, r.now);
  run_record_action(r.s, kStartStop, 0, r.now);
  ASSERT_EQ(r.s.phase, RegionPhase::Countdown);
  EXPECT_TRUE(region_tick_needed(r.s));
  r.run(3000);
  ASSERT_EQ(r.s.phase, RegionPhase::Recording);
  EXPECT_TRUE(region_tick_needed(r.s));
  r.now += milliseconds(kRecordTickMs);
  EXPECT_TRUE(region_tick(r.s, r.now, r.in).redraw);  // the clock runs
  run_record_action(r.s, kPauseResume, 0, r.now);
  EXPECT_FALSE(region_tick_needed(r.s));
  r.now += milliseconds(kRecordTickMs);
  EXPECT_FALSE(region_tick(r.s, r.now, r.in).redraw);
  run_record_action(r.s, kPauseResume, 0, r.now);
  r.run(500);
  run_record_action(r.s, kStartStop, 0, r.now);
  ASSERT_EQ(r.s.phase, RegionPhase::Playback);
  EXPECT_TRUE(region_tick_needed(r.s));
  r.now += milliseconds(kRecordTickMs);
  EXPECT_TRUE(region_tick(r.s, r.now, r.in).redraw);  // the playhead moves
  // A paused playback, one behind the mini window and one held by an export are at rest.
  struct Case {
    const char* what;
    void (*set)(RegionRecordState&);
  };
  const Case cases[] = {
      {"paused", [](RegionRecordState& s) { s.exp.playing = false; }},
      {"mini window", [](RegionRecordState& s) { s.mini_open = true; }},
      {"exporting", [](RegionRecordState& s) { s.exp.exporting = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegionRecordState s = r.s;
    c.set(s);
    EXPECT_FALSE(region_tick_needed(s));
    if (s.mini_open) continue;  // the mini window's record is never ticked
    EXPECT_FALSE(region_tick(s, r.now + milliseconds(kRecordTickMs), r.in).redraw);
  }
}

TEST(RegionRecordTick, DiscardAndRecordAgainKeepTheSwitchAndSelection) {
  Rig r;
  run_record_action(r.s, kToggleRecordInput, 0, r.now);
  r.run(500);
  auto fx = run_record_action(r.s, kRecordAgain, 0, r.now);
  EXPECT_TRUE(fx.reset_annotation);
  EXPECT_EQ(r.s.phase, RegionPhase::Idle);
  EXPECT_TRUE(r.s.rec.frames.empty());
  EXPECT_EQ(r.s.elapsed_ms, 0u);
  EXPECT_TRUE(r.s.record_input);
  EXPECT_EQ(r.s.capture_rect, (CaptureRect{100, 100, 200, 100}));
  EXPECT_EQ(record_clock_text(r.s), "00:00");
}

TEST(RegionRecordTick, MenusOpenOnlyBeforeTheStart) {
  Rig r;
  run_record_action(r.s, kToggleDelayMenu, 0, r.now);
  EXPECT_EQ(r.s.open_menu, RegionMenu::None);  // recording
  run_record_action(r.s, kRecordAgain, 0, r.now);
  run_record_action(r.s, kToggleDelayMenu, 0, r.now);
  EXPECT_EQ(r.s.open_menu, RegionMenu::Delay);
  run_record_action(r.s, kToggleFpsMenu, 0, r.now);
  EXPECT_EQ(r.s.open_menu, RegionMenu::Fps);
  auto fx = run_record_action(r.s, kSetFps, 24, r.now);
  EXPECT_TRUE(fx.persist);
  EXPECT_EQ(r.s.options.fps, 15u);
  EXPECT_EQ(r.s.open_menu, RegionMenu::None);
}

TEST(RegionRecordState, MakeRecordRoundsTheAreaAndCopiesOptions) {
  vexil_app::settings::RegionRecordPrefs prefs;
  prefs.fps = 12;
  prefs.delay_secs = 5;
  prefs.show_cursor = false;
  prefs.last_dir = "/tmp/x";
  const Instant now{};
  auto s = make_region_record(10.6, 20.4, 0.2, -30.5, prefs, now);
  EXPECT_EQ(s.capture_rect, (CaptureRect{11, -10, 1, 31}));
  EXPECT_EQ(s.phase, RegionPhase::Recording);  // the first start skips the delay
  EXPECT_EQ(s.delay_secs, 5u);
  EXPECT_FALSE(s.options.show_cursor);
  vexil_app::settings::RegionRecordPrefs back;
  store_region_prefs(s, back);
  EXPECT_EQ(back, prefs);
}

TEST(RegionRecordState, PreviewDecodesOnlyANewFrameAndReusesTheBlank) {
  RegionRecordState s;
  EXPECT_FALSE(latest_frame_bgra(s, 0, 4));
  auto blank = latest_frame_bgra(s, 4, 3);
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->bgra->size(), 48u);
  const auto* buf = blank->bgra->data();
  EXPECT_EQ(latest_frame_bgra(s, 4, 3)->bgra->data(), buf);
  s.rec.frames.push_back(small_frame(200));
  auto got = latest_frame_bgra(s, 4, 3);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, 8u);
  EXPECT_TRUE(s.preview.from_frame);
  EXPECT_NEAR((*got->bgra)[0], 200, 3);
  s.rec.frames.push_back(small_frame(20));
  EXPECT_NEAR((*latest_frame_bgra(s, 4, 3)->bgra)[0], 20, 3);
  // A frame that does not decode falls back to the blank.
  s.rec.frames.push_back(small_frame(20));
  s.rec.frames.back().jpeg = {1, 2, 3};
  got = latest_frame_bgra(s, 4, 3);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, 4u);
  EXPECT_FALSE(s.preview.from_frame);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording
