// The keys an open dwell menu answers: the letter map, the flyout letters, the two shortcuts of
// the settings, and the translation target that follows the interface language.
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {
namespace {

DwellKey key(std::string text, bool shift = false, bool cmd = false, bool ctrl = false,
             bool alt = false) {
  return DwellKey{std::move(text), shift, cmd, ctrl, alt};
}

TEST(DwellKeys, LetterMapFoldsCaseAndRejectsLongerTexts) {
  const std::pair<const char*, DwellKind> cases[] = {
      {"a", kCaptureAnnotate},
      {"C", kCaptureDefault},
      {"d", kTimedCapture},
      {"f", kApplyDefaultFixed},
      {"L", kTranslateConfigured},
      {"q", kScanQr},
      {"s", kScrollCapture},
      {"T", kRecognizeText},
      {"r", kNone},
      {"tab", kNone},
      {"", kNone},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(dwell_action_for_key(text), kind) << text;
}

TEST(DwellKeys, ModifiersAndFlyoutDecideWhatALetterDoes) {
  const DwellShortcuts shortcuts;
  struct Case {
    DwellKey key;
    DwellPage page;
    bool flyout;
    DwellKind kind;
  };
  const Case cases[] = {
      {key("t"), kPageMain, false, kRecognizeText},
      {key("T", true), kPageMain, false, kRecognizeText},
      {key("t", false, true), kPageMain, false, kNone},  // Ctrl+T
      {key("t", false, false, true), kPageMain, false, kNone},
      {key("t", false, false, false, true), kPageMain, false, kNone},
      {key("r"), kPageMain, true, kRecognizeRemote},
      {key("B"), kPageMain, true, kRecognizeTable},
      {key("m"), kPageMain, true, kRecognizeMath},
      {key("h"), kPageMain, true, kRecognizeChem},
      {key("r"), kPageMain, false, kNone},  // without the flyout R is no letter of the menu
      {key("h"), kPageMain, false, kNone},
      {key("c"), kPageDelay, false, kCaptureDefault},  // letters act on every page here
      {key("l"), kPageDelay, false, kTranslateConfigured},
      {key("c", true), kPageMain, false, kCopyText},  // "shift-c"
      {key("c", true), kPageDelay, false, kNone},
      {key("2", false, true), kPageMain, false, kCapturePin},  // "cmd-2"
      {key("2"), kPageMain, false, kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(menu_key_action(c.key, c.page, c.flyout, shortcuts).kind, c.kind)
        << c.key.text << " shift " << c.key.shift << " cmd " << c.key.cmd << " page " << int(c.page)
        << " flyout " << c.flyout;
}

TEST(DwellKeys, BindingsAreTrimmedAndNeedEveryModifierExactly) {
  EXPECT_TRUE(key_matches_binding(key("2", true, true), " shift-cmd-2 "));
  EXPECT_FALSE(key_matches_binding(key("2", false, true), "shift-cmd-2"));
  EXPECT_FALSE(key_matches_binding(key("2", true, true, true), "shift-cmd-2"));
  EXPECT_TRUE(key_matches_binding(key("C", true), "shift-c"));
  EXPECT_FALSE(key_matches_binding(key("shift", true), "double-shift"));
  EXPECT_FALSE(key_matches_binding(key("a"), ""));
  EXPECT_FALSE(key_matches_binding(key("a"), "   "));
  EXPECT_FALSE(key_matches_binding(key("a"), "cmd-nosuchkey"));
}

TEST(DwellTranslate, NoChoiceFollowsTheInterfaceLanguage) {
  EXPECT_EQ(resolve_translate_target(std::nullopt, "zh-CN"), TranslateLang::ZhHans);
  EXPECT_EQ(resolve_translate_target(std::nullopt, "ZH-tw"), TranslateLang::ZhHans);
  EXPECT_EQ(resolve_translate_target(std::nullopt, "en-US"), TranslateLang::En);
  EXPECT_EQ(resolve_translate_target(std::nullopt, "z"), TranslateLang::En);
  EXPECT_EQ(resolve_translate_target(std::nullopt, ""), TranslateLang::En);
  for (uint8_t code = 0; code < 5; ++code) {
    const auto lang = static_cast<TranslateLang>(code);
    EXPECT_EQ(resolve_translate_target(lang, "zh-CN"), lang);
  }
}

TEST(DwellDelay, ShownDelayIsOneToSixtySeconds) {
  EXPECT_EQ(shown_delay_secs(0), 1u);
  EXPECT_EQ(shown_delay_secs(10), 10u);
  EXPECT_EQ(shown_delay_secs(90), 60u);
  EXPECT_EQ(shown_delay_secs(120), 60u);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
