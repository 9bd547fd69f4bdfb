// The dwell menu on the area picker: arming on a rest, what each action does to the picker and
// the settings, the keys the open menu takes before the bar's, and the pointer rules that open
// the flyout or close the menu.
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/menu.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/keys.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {
namespace {
namespace dwell_test {

using namespace screenshots::area_picker::dwell_menu;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr float kW = 1440, kH = 900;

// A settled 300 × 200 selection at (100, 100) with the menu open at (400, 300).
PickerState with_menu() {
  PickerState s;
  s.anchor = PointF{100, 100};
  s.cursor = PointF{400, 300};
  s.pointer = PointF{400, 300};
  s.settled = true;
  s.dwell_menu_at = PointF{400, 300};
  return s;
}

vexil_app::settings::ScreenshotSettings with_presets() {
  vexil_app::settings::ScreenshotSettings settings;
  settings.fixed_size_presets = {{"a", "Square", 100, 100, {}, {}, {}, false},
                                 {"b", "Portrait", 90, 160, {}, {}, {}, true}};
  settings.default_fixed_size_preset_id = "b";
  return settings;
}

TEST(DwellArming, SnapAndRestWithinSixPoints) {
  const std::pair<uint32_t, uint32_t> snaps[] = {{250, 0},     {750, 500},   {1250, 1000},
                                                 {5000, 2000}, {1500, 1500}, {0, 0}};
  for (const auto& [ms, snapped] : snaps) EXPECT_EQ(snap_dwell_ms(ms), snapped) << ms;

  const Clock::time_point t0{};
  PickerState s;
  EXPECT_EQ(dwell_elapsed_ms(s, PointF{100, 100}, t0), 0);
  EXPECT_EQ(dwell_elapsed_ms(s, PointF{106, 100}, t0 + milliseconds(400)), 400);  // exactly 6
  EXPECT_EQ(dwell_elapsed_ms(s, PointF{104.3f, 104.3f}, t0 + milliseconds(500)),
            0);  // 6.08 diagonal
  EXPECT_EQ(dwell_elapsed_ms(s, PointF{110.31f, 104.3f}, t0 + milliseconds(700)), 0);  // 6.01 away
  EXPECT_EQ(dwell_elapsed_ms(s, PointF{110.31f, 104.3f}, t0 + milliseconds(900)), 200);
}

TEST(DwellArming, ARestDuringTheDragOpensTheMenuAtThePointer) {
  const Clock::time_point t0{};
  PickerState s;
  s.anchor = PointF{100, 100};
  s.cursor = PointF{500, 400};
  s.pointer = PointF{500, 400};
  s.dragging = true;
  EXPECT_EQ(tick(s, t0, false, 1000, kW, kH), Outcome::Nothing);
  EXPECT_EQ(tick(s, t0 + milliseconds(999), false, 1000, kW, kH), Outcome::Nothing);
  EXPECT_EQ(tick(s, t0 + milliseconds(1000), false, 1000, kW, kH), Outcome::Repaint);
  ASSERT_TRUE(s.dwell_menu_at);
  EXPECT_EQ(s.dwell_menu_at->x, 500);
  // Off closes it.
  EXPECT_EQ(tick(s, t0 + milliseconds(1100), false, 250, kW, kH), Outcome::Repaint);
  EXPECT_FALSE(s.dwell_menu_at);
}

// A rest on the annotate bar is the user reading its buttons: the menu never covers them. A rest
// on the selection beside it opens the menu as ever.
TEST(DwellArming, ARestOnTheAnnotateBarOpensNoMenu) {
  const Clock::time_point t0{};
  PickerState s;
  s.anchor = PointF{100, 100};
  s.cursor = PointF{900, 500};
  s.settled = true;
  s.annotation_on = true;
  const auto rect = selection_rect(s);
  ASSERT_TRUE(rect);
  ASSERT_TRUE(annotate::annotate_bar_visible(s));
  const PointF bar = annotate::place_annotate_bar(*rect, kW, kH);
  for (const PointF rest :
       {PointF{bar.x + 100, bar.y + 20}, PointF{bar.x + 5, bar.y + 5},
        PointF{bar.x + annotate::kBarWidth - 5, bar.y + annotate::kBarHeight - 5}}) {
    s.pointer = rest;
    s.dwell_menu_at.reset();
    tick(s, t0, false, 1000, kW, kH);
    EXPECT_EQ(tick(s, t0 + milliseconds(3000), false, 1000, kW, kH), Outcome::Nothing);
    EXPECT_FALSE(s.dwell_menu_at) << rest.x << "," << rest.y;
  }
  // Off the bar, inside the selection.
  s.pointer = PointF{300, 300};
  tick(s, t0 + milliseconds(4000), false, 1000, kW, kH);
  EXPECT_EQ(tick(s, t0 + milliseconds(5000), false, 1000, kW, kH), Outcome::Repaint);
  EXPECT_TRUE(s.dwell_menu_at);
}

// Escape closes the menu, a next Escape the picker: the menu must not come back on its own while
// the pointer rests, or a user pressing Escape once a second never gets out.
TEST(DwellArming, AMenuClosedByEscapeStaysClosedUntilThePointerMoves) {
  const Clock::time_point t0{};
  PickerState s;
  s.anchor = PointF{100, 100};
  s.cursor = PointF{500, 400};
  s.pointer = PointF{500, 400};
  s.settled = true;
  tick(s, t0, false, 1000, kW, kH);
  ASSERT_EQ(tick(s, t0 + milliseconds(1000), false, 1000, kW, kH), Outcome::Repaint);
  ASSERT_TRUE(s.dwell_menu_at);
  escape_chain(s, true, t0 + milliseconds(1200));
  EXPECT_FALSE(s.dwell_menu_at);
  for (int ms : {1300, 2500, 5000}) tick(s, t0 + milliseconds(ms), false, 1000, kW, kH);
  EXPECT_FALSE(s.dwell_menu_at);
  EXPECT_TRUE(escape_chain(s, true, t0 + milliseconds(5000)).cancel_request);
  // Once the pointer has left the spot, a new rest opens it again (inside the selection: below
  // it is the drawing bar, where a rest opens nothing).
  s.pointer = PointF{480, 380};
  tick(s, t0 + milliseconds(5100), false, 1000, kW, kH);
  tick(s, t0 + milliseconds(6100), false, 1000, kW, kH);
  EXPECT_TRUE(s.dwell_menu_at);
}

TEST(DwellActions, PageSettingAndPresetKinds) {
  auto settings = with_presets();
  PickerState s = with_menu();

  Effects out = apply_dwell(s, DwellAction::of(kDelayPage), settings, kW, kH);
  EXPECT_EQ(s.dwell_page, kPageDelay);
  out = apply_dwell(s, DwellAction::set_delay(10), settings, kW, kH);
  EXPECT_EQ(settings.timed_delay_secs, 10u);
  EXPECT_TRUE(out.save_settings);
  EXPECT_FALSE(out.finish || out.timed_area);
  EXPECT_EQ(s.dwell_page, kPageMain);
  EXPECT_TRUE(s.dwell_menu_at);

  // The axis twice: back where it was, saved twice, the menu stays.
  int saves = 0;
  for (int i = 0; i < 2; ++i)
    saves += apply_dwell(s, DwellAction::of(kToggleScrollAxis), settings, kW, kH).save_settings;
  EXPECT_FALSE(settings.scroll_horizontal);
  EXPECT_EQ(saves, 2);
  EXPECT_TRUE(s.dwell_menu_at);

  // An index past the list does nothing and the menu stays.
  out = apply_dwell(s, DwellAction::preset(2), settings, kW, kH);
  EXPECT_FALSE(out.repaint || out.save_settings);
  EXPECT_TRUE(s.dwell_menu_at);

  // 5 applies the default without rewriting it.
  PickerState five = with_menu();
  apply_dwell(five, DwellAction::of(kApplyDefaultFixed), settings, kW, kH);
  EXPECT_EQ(settings.default_fixed_size_preset_id, "b");
  EXPECT_FALSE(five.dwell_menu_at);
  EXPECT_TRUE(five.preset_selection);
  EXPECT_EQ(selection_on_screen(five, kW, kH)->width, 90u);

  // 8 makes preset 0 the default, then applies it centred on the selection.
  out = apply_dwell(s, DwellAction::preset(0), settings, kW, kH);
  EXPECT_EQ(settings.default_fixed_size_preset_id, "a");
  EXPECT_TRUE(out.save_settings);
  EXPECT_FALSE(s.dwell_menu_at);
  EXPECT_EQ(selection_on_screen(s, kW, kH), (Area{200, 150, 100, 100}));

  // 7 clears the default and returns to the main page.
  PickerState seven = with_menu();
  seven.dwell_page = kPageFixed;
  apply_dwell(seven, DwellAction::of(kClearDefaultFixed), settings, kW, kH);
  EXPECT_FALSE(settings.default_fixed_size_preset_id);
  EXPECT_EQ(seven.dwell_page, kPageMain);
  EXPECT_TRUE(seven.dwell_menu_at);
}

TEST(DwellActions, TimedCaptureWaitsTheShownDelay) {
  struct Case {
    uint32_t setting;
    uint32_t waited;
  };
  for (const Case c : {Case{0, 1}, Case{10, 10}, Case{90, 60}}) {
    vexil_app::settings::ScreenshotSettings settings;
    settings.timed_delay_secs = c.setting;
    PickerState s = with_menu();
    const Effects out = apply_dwell(s, DwellAction::of(kTimedCapture), settings, kW, kH);
    ASSERT_TRUE(out.timed_area) << c.setting;
    EXPECT_EQ(out.timed_area->delay_secs, c.waited);
    EXPECT_EQ(out.timed_area->area, (Area{100, 100, 300, 200}));
    EXPECT_EQ(out.remember_area, out.timed_area->area);
  }
  // A 7 × 7 selection times nothing (the menu has closed).
  vexil_app::settings::ScreenshotSettings settings;
  PickerState s = with_menu();
  s.cursor = PointF{107, 107};
  const Effects out = apply_dwell(s, DwellAction::of(kTimedCapture), settings, kW, kH);
  EXPECT_FALSE(out.timed_area || out.remember_area || out.finish);
  EXPECT_FALSE(s.dwell_menu_at);
}

TEST(DwellActions, CaptureKindsSetIntentAndMode) {
  struct Case {
    DwellAction action;
    std::optional<state::ShotIntent> intent;
    state::ShotPickerMode mode;
  };
  const Case cases[] = {
      {DwellAction::of(kCaptureDefault), state::ShotIntent::Default, state::ShotPickerMode::Area},
      {DwellAction::of(kCaptureAnnotate), state::ShotIntent::Annotate, state::ShotPickerMode::Area},
      {DwellAction::of(kCapturePin), state::ShotIntent::Pin, state::ShotPickerMode::Area},
      {DwellAction::of(kScrollCapture), std::nullopt, state::ShotPickerMode::Scrolling},
      {DwellAction::of(kScanQr), std::nullopt, state::ShotPickerMode::Qr},
      {DwellAction::of(kCopyText), std::nullopt, state::ShotPickerMode::CopyText},
      {DwellAction::of(kTranslateConfigured), std::nullopt, state::ShotPickerMode::Translate},
      {DwellAction::of(kRecognizeText), state::ShotIntent::Default, state::ShotPickerMode::Ocr},
      {DwellAction::of(kRecognizeMath), state::ShotIntent::Default, state::ShotPickerMode::Ocr},
  };
  for (const Case& c : cases) {
    vexil_app::settings::ScreenshotSettings settings;
    PickerState s = with_menu();
    s.grabbed_edge = kLeft;
    const Effects out = apply_dwell(s, c.action, settings, kW, kH);
    EXPECT_TRUE(out.finish) << int(c.action.kind);
    EXPECT_EQ(out.intent, c.intent) << int(c.action.kind);
    EXPECT_EQ(s.mode, c.mode) << int(c.action.kind);
    EXPECT_FALSE(s.dwell_menu_at);
    EXPECT_FALSE(s.grabbed_edge);
  }
  vexil_app::settings::ScreenshotSettings settings;
  PickerState s = with_menu();
  using Choice = Effects::TranslateChoice;
  EXPECT_EQ(apply_dwell(s, DwellAction::translate_into(TranslateLang::Ja), settings, kW, kH)
                .translate_lang,
            Choice{TranslateLang::Ja});
  // The configured target: the run chooses no language of its own, so the settings decide.
  PickerState l = with_menu();
  EXPECT_EQ(apply_dwell(l, DwellAction::of(kTranslateConfigured), settings, kW, kH).translate_lang,
            Choice{std::nullopt});
}

TEST(DwellActions, EditorOpensOnTheSelectionAndEscapeBringsTheMenuBack) {
  vexil_app::settings::ScreenshotSettings settings;
  PickerState none;
  none.dwell_menu_at = PointF{50, 50};
  apply_dwell(none, DwellAction::of(kOpenFixedEditor), settings, kW, kH);
  EXPECT_TRUE(none.dwell_menu_at);  // no selection: the menu stays
  EXPECT_FALSE(none.fixed);

  PickerState s = with_menu();
  apply_dwell(s, DwellAction::of(kOpenFixedEditor), settings, kW, kH);
  ASSERT_TRUE(s.fixed);
  EXPECT_FALSE(s.dwell_menu_at);
  EXPECT_EQ(s.fixed->width, 300u);
  EXPECT_EQ(s.fixed->height, 200u);
  escape_chain(s, false, Clock::time_point{});
  EXPECT_FALSE(s.fixed);
  ASSERT_TRUE(s.dwell_menu_at);
  EXPECT_EQ(s.dwell_menu_at->x, 400);
  EXPECT_EQ(s.dwell_page, kPageMain);
}

// The manage entry opens the presets manager window; the picker leaves the mouse to it until
// it closes (or Escape).
TEST(DwellActions, ManageOpensThePresetsManager) {
  vexil_app::settings::ScreenshotSettings settings = with_presets();
  PickerState s = with_menu();
  const Effects out = apply_dwell(s, DwellAction::of(kOpenFixedManager), settings, kW, kH);
  EXPECT_FALSE(s.dwell_menu_at);
  EXPECT_TRUE(s.preset_manager);
  EXPECT_TRUE(out.open_preset_manager);
  EXPECT_FALSE(out.save_settings);
  escape_chain(s, false, Clock::time_point{});
  EXPECT_FALSE(s.preset_manager);
}

TEST(DwellKeysOnPicker, MenuLettersComeBeforeTheBar) {
  vexil_app::settings::ScreenshotSettings settings;
  const DwellShortcuts shortcuts;
  // The tick armed annotation: C would copy and S save without the menu first.
  PickerState s = with_menu();
  s.annotation_on = true;
  Effects out =
      dwell_key(s, DwellKey{"s", false, false, false, false}, settings, shortcuts, kW, kH);
  EXPECT_TRUE(out.taken && out.finish);
  EXPECT_EQ(s.mode, state::ShotPickerMode::Scrolling);

  PickerState ctrl = with_menu();
  out = dwell_key(ctrl, DwellKey{"t", false, true, false, false}, settings, shortcuts, kW, kH);
  EXPECT_FALSE(out.taken);
  EXPECT_TRUE(ctrl.dwell_menu_at);

  // On the delay page "c" still captures here; "l" translates.
  PickerState page = with_menu();
  page.dwell_page = kPageDelay;
  out = dwell_key(page, DwellKey{"l", false, false, false, false}, settings, shortcuts, kW, kH);
  EXPECT_EQ(page.mode, state::ShotPickerMode::Translate);

  PickerState closed;
  EXPECT_FALSE(
      dwell_key(closed, DwellKey{"c", false, false, false, false}, settings, shortcuts, kW, kH)
          .taken);
}

TEST(DwellPointer, FlyoutAndTheClosingDistance) {
  PickerState s = with_menu();  // anchor (400, 300): panel 416–684 × 316–552, OCR row y 450–482
  EXPECT_FALSE(dwell_pointer_moved(s, PointF{420, 350}, 0, kW, kH));
  EXPECT_TRUE(dwell_pointer_moved(s, PointF{500, 460}, 0, kW, kH));
  EXPECT_TRUE(s.dwell_flyout);
  // Across the bridge into the flyout (688–924 × 450–622): it stays.
  EXPECT_FALSE(dwell_pointer_moved(s, PointF{686, 470}, 0, kW, kH));
  EXPECT_FALSE(dwell_pointer_moved(s, PointF{800, 600}, 0, kW, kH));
  EXPECT_TRUE(s.dwell_flyout);
  // Back up to the scroll row: the flyout closes, the menu stays.
  EXPECT_TRUE(dwell_pointer_moved(s, PointF{500, 430}, 0, kW, kH));
  EXPECT_FALSE(s.dwell_flyout);
  EXPECT_TRUE(s.dwell_menu_at);
  // 28 points away outside the menu keeps it, 29 closes it.
  EXPECT_FALSE(dwell_pointer_moved(s, PointF{372, 300}, 0, kW, kH));
  EXPECT_TRUE(s.dwell_menu_at);
  EXPECT_TRUE(dwell_pointer_moved(s, PointF{371, 300}, 0, kW, kH));
  EXPECT_FALSE(s.dwell_menu_at);
}

TEST(DwellPointer, ADragGoesOnAfterTheMenuClosed) {
  PickerState s = with_menu();
  s.settled = false;
  s.dragging = true;
  EXPECT_TRUE(dwell_pointer_moved(s, PointF{400, 329}, 0, kW, kH));
  EXPECT_FALSE(s.dwell_menu_at);
  move(s, PointF{400, 329}, false, kW, kH);
  EXPECT_TRUE(s.dragging);
  EXPECT_EQ(s.cursor->y, 329);
}

}  // namespace dwell_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
