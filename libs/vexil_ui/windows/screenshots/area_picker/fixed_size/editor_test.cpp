// The fixed-size editor's fields: what typed text stores (a table per field), the aspect lock
// through commits and steps, half-second delay steps, Escape against commit, presets loaded,
// the rectangle it resolves and applies, and the draft preset's id and keys.
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/editor.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {
namespace {

// Types `text` into `field` of a fresh 100 × 100 editor with a 5 s delay and commits it.
FixedSizeEditor typed(Field field, std::string_view text) {
  FixedSizeEditor e = editor_from_selection(Rect{10, 20, 100, 100});
  e.delay_secs = 5;
  begin_field(e, field);
  e.text = std::string(text);
  commit_field(e);
  return e;
}

TEST(FixedEditorFields, WhatTypedTextStores) {
  struct Case {
    Field field;
    const char* text;
    double value;  // the field's value afterwards
  };
  const Case cases[] = {
      {kWidth, "0", 1},
      {kWidth, "-5", 100},
      {kWidth, "+640", 640},
      {kWidth, "-0", 100},
      {kWidth, " 320 ", 320},
      {kWidth, "", 100},
      {kWidth, "4294967296", 100},
      {kX, "-12", -12},
      {kX, "+7", 7},
      {kX, "-", 10},
      {kX, "2147483648", 10},
      {kY, "-2147483648", -2147483648.0},
      {kDelay, "75", 60},
      {kDelay, "-3", 0},
      {kDelay, "2.5", 2.5},
      {kDelay, ".5", 0.5},
      {kDelay, "3.", 3},
      {kDelay, "1e1", 10},
      {kDelay, "1.2.3", 5},
      {kDelay, ".", 5},
      {kDelay, "inf", 5},
      {kDelay, "nan", 5},
      {kDelay, "0x1p3", 5},
      {kDelay, "1e", 5},
      {kDelay, "1e999", 60},
  };
  for (const Case& c : cases) {
    const FixedSizeEditor e = typed(c.field, c.text);
    double value = 0;
    switch (c.field) {
      case kX:
        value = e.x;
        break;
      case kY:
        value = e.y;
        break;
      case kWidth:
        value = e.width;
        break;
      case kHeight:
        value = e.height;
        break;
      default:
        value = e.delay_secs;
        break;
    }
    EXPECT_EQ(value, c.value) << int(c.field) << " \"" << c.text << "\"";
    EXPECT_FALSE(e.active);
  }
}

TEST(FixedEditorFields, FieldTextIsTheShortestForm) {
  FixedSizeEditor e = editor_from_selection(Rect{-12, 0, 640, 480});
  e.delay_secs = 3;
  EXPECT_EQ(field_text(e, kDelay), "3");
  e.delay_secs = 2.5f;
  EXPECT_EQ(field_text(e, kDelay), "2.5");
  EXPECT_EQ(field_text(e, kX), "-12");
  begin_field(e, kWidth);
  EXPECT_EQ(e.text, "640");
}

TEST(FixedEditorFields, LockedAspectFollowsThroughCommitsAndSteps) {
  FixedSizeEditor e = editor_from_selection(Rect{0, 0, 1600, 900});
  e.lock_aspect = true;
  e.aspect = 16.0f / 9.0f;
  begin_field(e, kWidth);
  e.text = "1600";
  EXPECT_TRUE(handle_key(e, "enter", false, false, false));
  EXPECT_EQ(e.height, 900u);
  begin_field(e, kWidth);
  EXPECT_TRUE(handle_key(e, "down", false, false, false));
  EXPECT_EQ(e.width, 1599u);
  EXPECT_EQ(e.height, 899u);
  EXPECT_FALSE(e.active);
  begin_field(e, kHeight);
  e.text = "90";
  commit_field(e);
  EXPECT_EQ(e.width, 160u);
}

TEST(FixedEditorFields, DelayStepsHalfSecondsWithinLimits) {
  FixedSizeEditor e;
  for (int i = 0; i < 8; ++i) step_field(e, kDelay, 1);
  EXPECT_EQ(e.delay_secs, 4.0f);
  step_field(e, kDelay, -1);
  EXPECT_EQ(e.delay_secs, 3.5f);
  for (int i = 0; i < 20; ++i) step_field(e, kDelay, -1);
  EXPECT_EQ(e.delay_secs, 0.0f);
  e.delay_secs = 59.8f;
  step_field(e, kDelay, 1);
  EXPECT_EQ(e.delay_secs, 60.0f);
  e.width = 1;
  step_field(e, kWidth, -1);
  EXPECT_EQ(e.width, 1u);
  e.x = INT32_MAX;
  step_field(e, kX, 1);
  EXPECT_EQ(e.x, INT32_MAX);
}

TEST(FixedEditorKeys, TypingEscapeAndModifiers) {
  FixedSizeEditor e = editor_from_selection(Rect{0, 0, 100, 100});
  EXPECT_FALSE(handle_key(e, "1", false, false, false));  // no active field
  begin_field(e, kWidth);
  e.text.clear();
  EXPECT_TRUE(handle_key(e, "1", false, false, false));
  EXPECT_TRUE(handle_key(e, "2", false, false, false));
  EXPECT_FALSE(handle_key(e, "a", false, false, false));
  EXPECT_FALSE(handle_key(e, "3", true, false, false));
  EXPECT_TRUE(handle_key(e, "delete", false, false, false));  // nothing after the caret
  EXPECT_EQ(e.text, "12");
  EXPECT_TRUE(handle_key(e, "escape", false, false, false));
  EXPECT_EQ(e.width, 100u) << "Escape keeps the value";
  EXPECT_FALSE(e.active);
  // "12", then a click on Height commits Width.
  begin_field(e, kWidth);
  e.text = "12";
  begin_field(e, kHeight);
  EXPECT_EQ(e.width, 12u);
  EXPECT_EQ(e.active, kHeight);
  EXPECT_TRUE(handle_key(e, "backspace", false, false, false));
  EXPECT_EQ(e.text, "10");
}

TEST(FixedEditorKeys, TheCaretMovesSelectsAndTypingReplacesTheSelection) {
  FixedSizeEditor e = editor_from_selection(Rect{0, 0, 1280, 100});
  begin_field(e, kWidth);
  EXPECT_EQ(e.caret, 4u);  // at the end of "1280"
  EXPECT_EQ(e.anchor, 4u);
  handle_key(e, "home", false, false, false);
  handle_key(e, "right", false, false, false);
  handle_key(e, "9", false, false, false);
  EXPECT_EQ(e.text, "19280");
  // Shift extends; a plain arrow collapses the selection to its side.
  handle_key(e, "right", false, false, false, true);
  handle_key(e, "right", false, false, false, true);
  EXPECT_EQ(e.anchor, 2u);
  EXPECT_EQ(e.caret, 4u);
  handle_key(e, "left", false, false, false);
  EXPECT_EQ(e.caret, 2u);
  EXPECT_EQ(e.anchor, 2u);
  handle_key(e, "end", false, false, false, true);
  handle_key(e, "backspace", false, false, false);
  EXPECT_EQ(e.text, "19");
  handle_key(e, "left", false, false, false);
  handle_key(e, "delete", false, false, false);
  EXPECT_EQ(e.text, "1");
  // Ctrl+A selects all; the next digit replaces it. The caret never passes the ends.
  EXPECT_TRUE(handle_key(e, "a", true, false, false));
  handle_key(e, "7", false, false, false);
  EXPECT_EQ(e.text, "7");
  handle_key(e, "left", false, false, false);
  handle_key(e, "left", false, false, false);
  handle_key(e, "backspace", false, false, false);
  EXPECT_EQ(e.text, "7");
  place_field_caret(e, 99, false);
  EXPECT_EQ(e.caret, 1u);
}

TEST(FixedEditorApply, DelayRoundsAndNeedsASelection) {
  for (auto [delay, secs] : {std::pair{0.4f, 1u}, {2.5f, 3u}, {59.6f, 60u}}) {
    FixedSizeEditor e = editor_from_selection(Rect{0, 0, 200, 100});
    e.use_delay = true;
    e.delay_secs = delay;
    const auto applied = apply_editor(e, Rect{0, 0, 200, 100});
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->delay_secs, secs) << delay;
  }
  FixedSizeEditor e;
  EXPECT_FALSE(apply_editor(e, std::nullopt));
  e.use_delay = false;
  e.delay_secs = 5;
  e.width = 50;
  e.height = 40;
  const auto applied = apply_editor(e, Rect{100, 100, 200, 100});
  EXPECT_EQ(applied, (Applied{Rect{175, 130, 50, 40}, std::nullopt}));
}

TEST(FixedEditorPresets, LoadingFillsAndResolves) {
  FixedSizePreset preset{"p", "Shelf", 800, 600, {}, {}, 75.0f, true};
  FixedSizeEditor e;
  load_preset_into_editor(e, preset, 0, 0);
  EXPECT_EQ(e.delay_secs, 60.0f);
  EXPECT_TRUE(e.use_delay && e.lock_aspect && !e.use_position);
  EXPECT_EQ(e.preset_id, "p");
  EXPECT_EQ(resolve_rect(e, std::nullopt, true), (Rect{-150, -50, 800, 600}));
  EXPECT_FALSE(resolve_rect(e, std::nullopt, false));
  preset.x = 5;
  preset.y = 6;
  preset.delay_secs.reset();
  begin_field(e, kX);
  e.text = "99";
  load_preset_into_editor(e, preset, 0, 0);
  EXPECT_EQ(e.x, 5);
  EXPECT_TRUE(e.use_position);
  EXPECT_FALSE(e.use_delay);
  EXPECT_FALSE(e.active);
  EXPECT_TRUE(e.text.empty());
}

TEST(FixedEditorPresets, DraftKeysAndFreshIds) {
  FixedSizeEditor e = editor_from_selection(Rect{3, 4, 640, 480});
  FixedSizePreset p = draft_preset(e, 0x18c5f, "Untitled", {});
  EXPECT_EQ(p.id, "fs-18c5f");
  EXPECT_EQ(p.name, "Untitled");
  EXPECT_FALSE(p.x || p.y || p.delay_secs);
  e.use_position = e.use_delay = true;
  e.delay_secs = 2;
  const FixedSizePreset second = draft_preset(e, 0x18c5f, "Untitled", {p});
  EXPECT_EQ(second.id, "fs-18c60");
  EXPECT_EQ(second.x, 3);
  EXPECT_EQ(second.delay_secs, 2.0f);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
