// The record bar's arithmetic: sizes by style and clock, the meter and its tones, the frame-rate
// text, the controls of each phase and the watch's schedule.
#include "vexil_ui/windows/recordings/record_bar/state.h"

#include <gtest/gtest.h>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::recordings::record_bar {
namespace {

constexpr const char* kPreparing = "Preparing\u2026";

TEST(RecordBarSize, FollowsTheStyleTheClockAndTheWarningRow) {
  struct Case {
    const char* clock;
    bool warning;
    bool labeled;
    BarSize size;
  };
  const Case cases[] = {
      {"00:00:00", false, false, {490, 56}},  // as the window opens
      {"00:00:00", false, true, {402, 72}},  {"00:05", false, false, {470, 56}},
      {"1:00:00", false, false, {480, 56}},  {"00:05", true, false, {470, 82}},
      {"00:05", true, true, {402, 98}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(estimate_record_bar_size(c.clock, c.warning, c.labeled, kPreparing), c.size)
        << c.clock << " " << c.warning << " " << c.labeled;
  // Only a long "Preparing…" widens the bar: 30 wide characters need 30 × 12 + 32 + 266.
  std::string long_label;
  for (int i = 0; i < 30; ++i) long_label += "\u51c6";
  EXPECT_EQ(estimate_record_bar_size("00:05", false, false, long_label).width, 658);
  EXPECT_FLOAT_EQ(text_units("a\u00e9\U0001F600"), 2.7f);
}

TEST(RecordBarMeter, FractionAndTone) {
  EXPECT_FLOAT_EQ(meter_fraction(123456, 0), 0.15f);  // no estimate
  EXPECT_FLOAT_EQ(meter_fraction(0, 10), 0.02f);      // never below 0.02
  EXPECT_FLOAT_EQ(meter_fraction(5 * 60000, 10), 0.5f);
  EXPECT_FLOAT_EQ(meter_fraction(50 * 60000, 10), 1.0f);  // capped
  EXPECT_EQ(meter_tone(0.8f), MeterTone::Accent);
  EXPECT_EQ(meter_tone(0.81f), MeterTone::Warning);
  EXPECT_EQ(meter_tone(0.95f), MeterTone::Warning);
  EXPECT_EQ(meter_tone(0.96f), MeterTone::Recording);
  EXPECT_EQ(meter_tone(meter_fraction(123456, 0)), MeterTone::Accent);
}

TEST(RecordBarFps, ShortestFormAndWarningBelow36) {
  EXPECT_EQ(fps_text(35.9f), "35.9 fps");
  EXPECT_TRUE(fps_low(35.9f));
  EXPECT_EQ(fps_text(36.0f), "36 fps");
  EXPECT_FALSE(fps_low(36.0f));
  EXPECT_EQ(fps_text(60.0f), "60 fps");
  EXPECT_EQ(fps_text(3.8394575f), "3.84 fps") << "a measured rate, cut to two decimals";
  i18n::manager::init(std::string("en-US"));
  EXPECT_EQ(fps_line(60.0f, 0), "60 fps");
  EXPECT_EQ(fps_line(58.5f, 14), "58.5 fps \u00B7 14 dropped");
  // A rate lowered on purpose says so, and its tooltip says why; none while it is not lowered.
  EXPECT_EQ(fps_line(29.9f, 0, 60u), "29.9 fps \u00B7 lowered from 60 fps");
  EXPECT_EQ(fps_line(19.5f, 3, 60u), "19.5 fps \u00B7 3 dropped \u00B7 lowered from 60 fps");
  EXPECT_EQ(fps_tip(std::nullopt, 60), "");
  EXPECT_NE(fps_tip(30u, 60).find("30 a second"), std::string::npos);
  EXPECT_EQ(fps_text(59.94f), "59.94 fps");
}

TEST(RecordBarControls, PerPhase) {
  using P = BarPhase;
  struct Case {
    P phase;
    BarControls controls;  // hide, cancel-start, take controls, continue
    bool disk_row;         // with a warning present
    bool meter;
  };
  const Case cases[] = {
      {P::Idle, {false, false, true, false}, false, false},
      {P::Countdown, {false, true, false, false}, false, false},
      {P::Starting, {false, true, false, false}, true, false},
      {P::Recording, {true, false, true, false}, true, true},
      {P::Paused, {true, false, true, true}, true, true},
      {P::Saving, {false, false, true, false}, false, false},
      {P::Review, {false, false, true, false}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controls_for(c.phase), c.controls) << bar_phase_name(c.phase);
    EXPECT_EQ(disk_row_shown(c.phase, true), c.disk_row) << bar_phase_name(c.phase);
    EXPECT_FALSE(disk_row_shown(c.phase, false));
    EXPECT_EQ(meter_shown(c.phase), c.meter) << bar_phase_name(c.phase);
  }
  EXPECT_EQ(place_log_line(490, 56, 490, 56, P::Recording, true),
            "record_bar: place size=490x56 viewport=490x56 phase=Recording settled=true");
}

TEST(RecordBarWatch, TicksTheRecordingEveryTickInCountdownElseOnceASecond) {
  RecordBarWatch watch;
  int countdown_ticks = 0;
  for (int i = 0; i < 40; ++i)
    if (watch.tick({BarPhase::Countdown}).tick_recording) ++countdown_ticks;
  EXPECT_EQ(countdown_ticks, 40);
  for (BarPhase phase : {BarPhase::Starting, BarPhase::Recording, BarPhase::Paused}) {
    RecordBarWatch w;
    int ticks = 0;
    int guides = 0;
    for (int i = 0; i < 60; ++i) {
      const WatchEffects e = w.tick({phase});
      ticks += e.tick_recording;
      guides += e.sync_area_guide;
      EXPECT_TRUE(e.rerender);
      EXPECT_FALSE(e.hand_over);
    }
    EXPECT_EQ(ticks, 3) << bar_phase_name(phase);
    EXPECT_EQ(guides, 3) << bar_phase_name(phase);
  }
}

TEST(RecordBarWatch, ClosesTheHelpersOnceAtSavingAndHandsOverOncePerIdle) {
  RecordBarWatch watch;
  // Idle at the first tick: one hand-over, then nothing until a recording passed.
  EXPECT_TRUE(watch.tick({BarPhase::Idle}).hand_over);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(watch.tick({BarPhase::Idle}).hand_over);
  EXPECT_EQ(watch.tick({BarPhase::Review}), WatchEffects{});
  int closes = 0;
  int notes_closed = 0;
  for (int i = 0; i < 60; ++i) {
    const WatchEffects e = watch.tick({BarPhase::Saving, true});
    closes += e.close_helpers;
    notes_closed += e.close_speaker_notes;
    EXPECT_FALSE(e.open_speaker_notes) << "saving: the notes stay closed";
  }
  EXPECT_EQ(closes, 1);
  EXPECT_GE(notes_closed, 2) << "later seconds close the notes again";
  EXPECT_TRUE(watch.tick({BarPhase::Idle}).hand_over);
  EXPECT_FALSE(watch.tick({BarPhase::Idle}).hand_over);
  // A second take in the same bar does not close the helpers again.
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(watch.tick({BarPhase::Saving}).close_helpers);
}

TEST(RecordBarWatch, SpeakerNotesAndCameraRulesOnceASecond) {
  struct Case {
    BarPhase phase;
    WatchInput in;
    bool notes_open, notes_close, pip_open, pip_close;
  };
  using P = BarPhase;
  const Case cases[] = {
      // notes on while recording: opened; off: closed
      {P::Recording, {P::Recording, true, false, false, false}, true, false, false, false},
      {P::Countdown, {P::Countdown, false, false, false, false}, false, true, false, false},
      // camera live and not hidden: opened when not open
      {P::Recording, {P::Recording, false, true, false, false}, false, true, true, false},
      {P::Paused, {P::Paused, false, true, false, true}, false, true, false, false},
      // hidden preview: an open window closes, in any phase
      {P::Recording, {P::Recording, false, true, true, true}, false, true, false, true},
      {P::Starting, {P::Starting, false, false, true, true}, false, true, false, true},
      // not hidden: an open window is never closed by the watch
      {P::Starting, {P::Starting, false, false, false, true}, false, true, false, false},
      {P::Starting, {P::Starting, false, true, false, false}, false, true, false, false},
  };
  for (const Case& c : cases) {
    RecordBarWatch w;
    for (int i = 0; i < 19; ++i) {
      const WatchEffects e = w.tick(c.in);
      EXPECT_FALSE(e.open_speaker_notes || e.close_speaker_notes || e.open_camera_pip ||
                   e.close_camera_pip);
    }
    const WatchEffects e = w.tick(c.in);
    EXPECT_EQ(e.open_speaker_notes, c.notes_open) << bar_phase_name(c.phase);
    EXPECT_EQ(e.close_speaker_notes, c.notes_close) << bar_phase_name(c.phase);
    EXPECT_EQ(e.open_camera_pip, c.pip_open) << bar_phase_name(c.phase);
    EXPECT_EQ(e.close_camera_pip, c.pip_close) << bar_phase_name(c.phase);
  }
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::record_bar
