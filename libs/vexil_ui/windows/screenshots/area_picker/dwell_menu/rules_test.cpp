// The dwell menu's rules both pickers follow: the actions answered in the menu, Escape's steps,
// the kinds a sub-page takes, the pointer rules found on the laid-out rows, and the input the
// menu is laid out from.
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {
namespace {

TEST(DwellRules, ActionsAnsweredInTheMenuWriteTheSettingAndNameThePage) {
  struct Case {
    DwellAction action;
    std::optional<DwellPage> page;
    bool save;
  };
  const Case cases[] = {
      {DwellAction::of(kDelayPage), kPageDelay, false},
      {DwellAction::of(kFixedPage), kPageFixed, false},
      {DwellAction::of(kTranslatePage), kPageTranslate, false},
      {DwellAction::of(kMainPage), kPageMain, false},
      {DwellAction::set_delay(7), kPageMain, true},
      {DwellAction::of(kClearDefaultFixed), kPageMain, true},
      {DwellAction::of(kToggleScrollAxis), std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.action.kind));
    vexil_app::settings::ScreenshotSettings settings;
    const auto answer = answer_in_menu(c.action, settings);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->page, c.page);
    EXPECT_EQ(answer->save_settings, c.save);
  }

  vexil_app::settings::ScreenshotSettings settings;
  vexil_app::settings::FixedSizePreset preset;
  preset.id = "p1";
  settings.fixed_size_presets.push_back(preset);
  settings.set_default_fixed_size_preset("p1");
  answer_in_menu(DwellAction::set_delay(7), settings);
  answer_in_menu(DwellAction::of(kClearDefaultFixed), settings);
  answer_in_menu(DwellAction::of(kToggleScrollAxis), settings);
  EXPECT_EQ(settings.timed_delay_secs, 7u);
  EXPECT_EQ(settings.default_fixed_size_preset(), nullptr);
  EXPECT_TRUE(settings.scroll_horizontal);

  // Every other kind is the picker's own to answer, and leaves the settings alone.
  const vexil_app::settings::ScreenshotSettings before = settings;
  for (DwellKind kind : {kCaptureDefault, kTimedCapture, kApplyDefaultFixed, kApplyFixedPreset,
                         kOpenFixedEditor, kOpenFixedManager, kScrollCapture, kRecognizeText,
                         kTranslateInto, kScanQr, kCopyText, kCapturePin, kNone}) {
    EXPECT_FALSE(answer_in_menu(DwellAction::of(kind), settings)) << int(kind);
    EXPECT_EQ(settings, before);
  }
}

TEST(DwellRules, EscapeStepsBackOneLevel) {
  EXPECT_EQ(escape_step(kPageMain, true), EscapeStep::CloseFlyout);
  EXPECT_EQ(escape_step(kPageDelay, false), EscapeStep::MainPage);
  EXPECT_EQ(escape_step(kPageTranslate, false), EscapeStep::MainPage);
  EXPECT_EQ(escape_step(kPageMain, false), EscapeStep::CloseMenu);
}

TEST(DwellRules, OfTheLettersOnlyLActsOnASubPage) {
  std::string acting;
  for (char c = 'a'; c <= 'z'; ++c)
    if (dwell_kinds::works_in_sub_page(dwell_action_for_key(std::string(1, c)))) acting += c;
  EXPECT_EQ(acting, "l");
  for (DwellKind kind : {kSetDelay, kApplyFixedPreset, kOpenFixedEditor, kOpenFixedManager,
                         kToggleScrollAxis, kTranslateInto, kMainPage})
    EXPECT_TRUE(dwell_kinds::works_in_sub_page(kind)) << int(kind);
  for (DwellKind kind : {kCopyText, kCapturePin, kRecognizeRemote, kNone})
    EXPECT_FALSE(dwell_kinds::works_in_sub_page(kind)) << int(kind);
}

TEST(DwellRules, CaptureKindsCarryTheirIntent) {
  EXPECT_EQ(capture_intent(kCaptureDefault), state::ShotIntent::Default);
  EXPECT_EQ(capture_intent(kCaptureAnnotate), state::ShotIntent::Annotate);
  EXPECT_EQ(capture_intent(kCapturePin), state::ShotIntent::Pin);
  EXPECT_FALSE(capture_intent(kTimedCapture));
  EXPECT_FALSE(capture_intent(kRecognizeText));
}

// The centre of the first laid-out item running `kind`.
std::pair<float, float> centre_of(const std::vector<MenuItem>& items, DwellKind kind) {
  const auto it = std::find_if(items.begin(), items.end(),
                               [&](const MenuItem& i) { return i.action.kind == kind; });
  EXPECT_NE(it, items.end()) << int(kind);
  if (it == items.end()) return {0, 0};
  return {it->rect.x + it->rect.width / 2, it->rect.y + it->rect.height / 2};
}

TEST(DwellRules, ThePointerOpensTheFlyoutOnTheOcrRowAndClosesTheMenuFarAway) {
  constexpr float kW = 1920, kH = 1080;
  const vexil_app::settings::ScreenshotSettings settings;
  DwellMenu menu{600, 400, kPageMain, false};
  const auto items = menu_items(menu_input(menu, settings, kW, kH, std::nullopt));
  const auto [ocr_x, ocr_y] = centre_of(items, kRecognizeText);
  const auto [copy_x, copy_y] = centre_of(items, kCaptureDefault);

  EXPECT_EQ(pointer_change(menu, ocr_x, ocr_y, 0, kW, kH), PointerChange::OpenFlyout);
  EXPECT_EQ(pointer_change(menu, copy_x, copy_y, 0, kW, kH), PointerChange::None);
  // Outside the menu: within 28 points of the anchor it stays, past them it closes.
  EXPECT_EQ(pointer_change(menu, 600 - 27, 400, 0, kW, kH), PointerChange::None);
  EXPECT_EQ(pointer_change(menu, 600 - 29, 400, 0, kW, kH), PointerChange::CloseMenu);
  EXPECT_EQ(pointer_change(menu, 1800, 1000, 0, kW, kH), PointerChange::CloseMenu);

  menu.flyout = true;
  EXPECT_EQ(pointer_change(menu, ocr_x, ocr_y, 0, kW, kH), PointerChange::None);
  EXPECT_EQ(pointer_change(menu, copy_x, copy_y, 0, kW, kH), PointerChange::CloseFlyout);

  // A sub-page has no flyout: its rows change nothing.
  menu = DwellMenu{600, 400, kPageDelay, false};
  const auto delay_items = menu_items(menu_input(menu, settings, kW, kH, std::nullopt));
  const auto [delay_x, delay_y] = centre_of(delay_items, kSetDelay);
  EXPECT_EQ(pointer_change(menu, delay_x, delay_y, 0, kW, kH), PointerChange::None);
}

TEST(DwellRules, TheMenuInputFollowsTheSettings) {
  vexil_app::settings::ScreenshotSettings settings;
  settings.timed_delay_secs = 0;  // shown as 1
  settings.scroll_horizontal = true;
  settings.translate_target_lang = TranslateLang::Ja;
  vexil_app::settings::FixedSizePreset preset;
  preset.id = "p";
  preset.name = "Square";
  settings.fixed_size_presets.push_back(preset);
  const DwellMenu menu{5, 6, kPageFixed, false};
  const MenuInput in = menu_input(menu, settings, 800, 600, std::pair{7.0f, 8.0f});
  EXPECT_EQ(in.menu, menu);
  EXPECT_EQ(in.delay_secs, 1u);
  EXPECT_TRUE(in.scroll_horizontal);
  EXPECT_EQ(in.preset_names, std::vector<std::string>{"Square"});
  EXPECT_EQ(in.translate_lang, TranslateLang::Ja);
  EXPECT_FALSE(in.translate_follows_text);
  EXPECT_EQ(in.view_width, 800);
  EXPECT_EQ(in.pointer, (std::pair{7.0f, 8.0f}));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
