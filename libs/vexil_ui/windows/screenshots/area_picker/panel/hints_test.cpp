// The picker's hint by mode and by what the user holds.
#include "vexil_ui/windows/screenshots/area_picker/panel/hints.h"

#include <gtest/gtest.h>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/annotation.h"
#include "vexil_ui/windows/screenshots/area_picker/panel/layout.h"

namespace vexil_ui::windows::screenshots::area_picker::panel {
namespace {

using Mode = state::ShotPickerMode;

TEST(PickerHint, EachModeSaysWhatADragDoes) {
  const std::pair<Mode, std::string_view> cases[] = {
      {Mode::Area, "shot-picker-hint"},
      {Mode::Ocr, "shot-picker-ocr-hint"},
      {Mode::CopyText, "shot-picker-ocr-hint"},
      {Mode::Translate, "shot-picker-translate-hint"},
      {Mode::Qr, "shot-picker-qr-hint"},
      {Mode::Scrolling, "shot-picker-scroll-hint"},
      {Mode::Append, "shot-picker-append-banner"},
  };
  for (const auto& [mode, key] : cases) {
    PickerState s;
    s.mode = mode;
    EXPECT_EQ(hint_key(s), key) << int(mode);
  }
  // Text recognition and area capture no longer look alike.
  PickerState area, ocr;
  ocr.mode = Mode::Ocr;
  constexpr auto kZhHans = vexil_app::settings::TranslateLang::ZhHans;
  EXPECT_NE(hint_text(area, kZhHans), hint_text(ocr, kZhHans));
  EXPECT_FALSE(hint_text(ocr, kZhHans).empty());
  // Translation names the target set, and none where the text read decides it.
  PickerState translate;
  translate.mode = Mode::Translate;
  const std::string follows = i18n::manager::lookup_message("shot-picker-translate-hint-auto");
  EXPECT_EQ(hint_text(translate, std::nullopt), follows);
  EXPECT_NE(hint_text(translate, kZhHans), follows);
  EXPECT_NE(
      hint_text(translate, kZhHans).find(i18n::manager::lookup_message("shot-lang-zh-hans-short")),
      std::string::npos);
}

TEST(PickerHint, WhatTheUserHoldsComesFirstAndSomeStatesShowNone) {
  struct Case {
    const char* name;
    void (*set)(PickerState&);
    std::string_view key;
  };
  const Case cases[] = {
      {"tool", [](PickerState& s) { s.annotate.tool = annotate::Tool::select; },
       "shot-picker-annotate-hint"},
      {"tool over edge",
       [](PickerState& s) {
         s.annotate.tool = annotate::Tool::select;
         s.edge = kLeft;
       },
       "shot-picker-annotate-hint"},
      {"edge", [](PickerState& s) { s.edge = kTop; }, "shot-picker-edge-hint"},
      {"fixed box", [](PickerState& s) { s.preset_selection = true; }, "shot-picker-fixed-hint"},
      {"area recording", [](PickerState& s) { s.region_recording = true; }, ""},
      {"scrolling has the area", [](PickerState& s) { s.scroll_locked = true; }, ""},
      {"closing", [](PickerState& s) { s.closing = true; }, ""},
  };
  for (const Case& c : cases) {
    PickerState s;
    s.mode = Mode::Ocr;
    c.set(s);
    EXPECT_EQ(hint_key(s), c.key) << c.name;
  }
}

TEST(PickerHint, TheLayoutShowsItAtTheTopLeftAndTheAppendBannerCentred) {
  PickerState s;
  s.mode = Mode::Qr;
  auto hint = [](const std::vector<Item>& items) -> const Item* {
    for (const Item& i : items)
      if (i.id == ItemId::ModeHint) return &i;
    return nullptr;
  };
  const auto items = layout(s, 1000, 800);
  const Item* pill = hint(items);
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(pill->text, i18n::manager::lookup_message("shot-picker-qr-hint"));
  EXPECT_EQ(pill->rect.x, 24);
  EXPECT_EQ(pill->rect.y, 24);
  s.mode = Mode::Append;
  const auto banner_items = layout(s, 1000, 800);
  const Item* banner = hint(banner_items);
  ASSERT_NE(banner, nullptr);
  EXPECT_FLOAT_EQ(banner->rect.x + banner->rect.width / 2, 500);
  s.region_recording = true;
  EXPECT_EQ(hint(layout(s, 1000, 800)), nullptr);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::panel
