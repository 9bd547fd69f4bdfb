// The editor's keys without Qt: what a key means in each situation, and what a press does to the
// record before the window carries out the rest (held modifiers, Space for panning, typing and
// the chords it leaves, the zoom keys, Escape, Delete, the crop and the overlay nudge).
#include "vexil_ui/windows/screenshots/editor/keys.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

AnnotateState fresh() {
  Shot shot;
  shot.width = 1000;
  shot.height = 500;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(1000) * 500 * 4, 0xF0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  s.canvas_bounds_slot = {0, 0, 1000, 500};
  s.preview_size = {1000, 500};
  return s;
}

KeyInput key(const char* name, const char* text = "", bool ctrl = false, bool shift = false) {
  KeyInput k;
  k.name = name;
  k.text = text;
  k.ctrl = ctrl;
  k.shift = shift;
  return k;
}

ShotLayer layer_of(OverlayMode mode) {
  ShotLayer l;
  l.mode = mode;
  l.layer = OverlayLayer::for_mode(mode);
  return l;
}

TEST(EditorKeys, WhatKeysDo) {
  AnnotateState s = fresh();
  const auto action = [&](const char* name, const char* text = "", bool ctrl = false,
                          bool shift = false) {
    KeyInput k;
    k.name = name;
    k.text = text;
    k.ctrl = ctrl;
    k.shift = shift;
    return key_action(s, k);
  };
  EXPECT_EQ(action("r", "r").action, KeyAction::SelectTool);
  EXPECT_EQ(action("r", "r").tool, Tool::rectangle);
  EXPECT_EQ(action("x", "x").action, KeyAction::None);
  EXPECT_EQ(action("z", "z", true).action, KeyAction::Undo);
  EXPECT_EQ(action("z", "z", true, true).action, KeyAction::Redo);
  EXPECT_EQ(action("c", "c", true, true).action, KeyAction::CopyLayers);
  EXPECT_EQ(action("v", "v", true).action, KeyAction::PasteLayers);
  EXPECT_EQ(action("w", "w", true).action, KeyAction::Close);
  EXPECT_EQ(action("c", "c", true).action, KeyAction::CopyPicture);
  EXPECT_EQ(action("s", "s", true).action, KeyAction::SavePackage);
  EXPECT_EQ(action("o", "o", true).action, KeyAction::OpenFile);
  EXPECT_EQ(action("return").action, KeyAction::None);
  EXPECT_EQ(action("escape").action, KeyAction::ClearSelection);
  s.variant_row = Tool::arrow;
  EXPECT_EQ(action("escape").action, KeyAction::CloseVariantRow);

  ShotLayer text;
  text.mode = OverlayMode::text;
  text.layer = OverlayLayer::for_mode(text.mode);
  s.doc.layers_mut() = {text};
  s.selected_layer = 0;
  EXPECT_EQ(action("return").action, KeyAction::EditText);
  layers::begin_text_edit(s, 0, false);
  EXPECT_EQ(action("r", "r").action, KeyAction::TextInsert);
  EXPECT_EQ(action("return").action, KeyAction::TextCommit);
  EXPECT_EQ(action("return", "", false, true).action, KeyAction::TextNewline);
  EXPECT_EQ(action("escape").action, KeyAction::TextCancel);
  EXPECT_EQ(action("z", "z", true).action, KeyAction::TextSwallow);
  EXPECT_EQ(action("w", "w", true).action, KeyAction::Close);
  EXPECT_EQ(action("backspace").action, KeyAction::TextBackspace);
}

// The shot at 1000 x 500 in a 500 x 250 canvas: fitted at 0.404 (a 24 px margin).
TEST(EditorKeys, ZoomKeysStepFitAndShowTheShotAtItsSize) {
  const auto shown = [](const AnnotateState& s) {
    return canvas::image_rect(s)->width / float(s.image.width);
  };
  struct Case {
    const char* keys;  // pressed with Ctrl, in order
    float zoom;        // 0: the shot shown at its own size
    bool panned;
  };
  const Case cases[] = {
      {"=", 1.25f, false}, {"+", 1.25f, false}, {"-", 0.8f, false}, {"==", 1.5625f, false},
      {"=0", 1, false},    {"1", 0, false},     {"10", 1, false},   {"-----", 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    AnnotateState s = fresh();
    s.canvas_bounds_slot = {0, 0, 500, 250};
    s.pan = {30, 0};
    const float fitted = shown(s);
    for (const char* k = c.keys; *k != 0; ++k) {
      const std::string name(1, *k);
      const KeyEffects e = press_key(s, key(name.c_str(), name.c_str(), true));
      EXPECT_TRUE(e.redraw);
      EXPECT_FALSE(e.pass);
    }
    if (c.zoom == 0) {
      EXPECT_NEAR(shown(s), 1.0f, 1e-3f);
    } else {
      EXPECT_NEAR(s.zoom, c.zoom, 1e-4f);
      if (c.zoom == 1) {
        EXPECT_NEAR(shown(s), fitted, 1e-4f);
      }
    }
  }
  // The fitted view is back with no pan.
  AnnotateState s = fresh();
  s.zoom = 3;
  s.pan = {40, -20};
  press_key(s, key("0", "0", true));
  EXPECT_EQ(s.zoom, 1);
  EXPECT_EQ(s.pan.x, 0);
  EXPECT_EQ(s.pan.y, 0);
}

// While a text layer is typed the keys the edit uses are its own (the window keeps the
// application's shortcuts from them); other chords, Quit's among them, stay the application's.
TEST(EditorKeys, TypingLeavesTheApplicationsChords) {
  AnnotateState s = fresh();
  ShotLayer text = layer_of(OverlayMode::text);
  s.doc.layers_mut() = {text};
  EXPECT_FALSE(typing_takes_key(s, key("q", "q", true))) << "not typing";
  layers::begin_text_edit(s, 0, false);
  struct Case {
    KeyInput key;
    bool taken;
  };
  const Case cases[] = {
      {key("q", "q", true), false}, {key("n", "n", true), false}, {key("=", "=", true), false},
      {key("z", "z", true), true},  {key("a", "a", true), true},  {key("w", "w", true), true},
      {key("s", "s", true), true},  {key("e", "e", true), true},  {key("q", "q"), true},
      {key("escape"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.name + (c.key.ctrl ? " with Ctrl" : ""));
    EXPECT_EQ(typing_takes_key(s, c.key), c.taken);
  }
  // A chord the edit leaves types nothing.
  const std::string typed = s.text_edit->buffer;
  const KeyEffects e = press_key(s, key("q", "q", true));
  EXPECT_TRUE(e.pass);
  EXPECT_EQ(s.text_edit->buffer, typed);
}

TEST(EditorKeys, PressesHoldModifiersAndSpaceOutsideTyping) {
  AnnotateState s = fresh();
  KeyInput space = key("space", " ");
  space.alt = true;
  KeyEffects e = press_key(s, space);
  EXPECT_FALSE(e.pass);
  EXPECT_TRUE(s.space_held);
  EXPECT_TRUE(s.alt_held);
  EXPECT_FALSE(s.control_held);
  // A repeat of a held Space is not a new press; the release lets it go.
  space.repeat = true;
  e = press_key(s, space);
  EXPECT_TRUE(e.pass);
  release_key(s, key("space"));
  EXPECT_FALSE(s.space_held);
  EXPECT_FALSE(s.alt_held);
  // An unknown key is the widget's; a letter chooses its tool through the window.
  EXPECT_TRUE(press_key(s, key("x", "x")).pass);
  e = press_key(s, key("r", "r"));
  EXPECT_EQ(e.command, KeyCommand::ChooseTool);
  EXPECT_EQ(e.tool, Tool::rectangle);
  EXPECT_EQ(press_key(s, key("z", "z", true)).command, KeyCommand::Undo);
  EXPECT_EQ(press_key(s, key("v", "v", true)).command, KeyCommand::Paste);
}

TEST(EditorKeys, TypingChangesTheTextHereAndLeavesComposingToTheWindow) {
  AnnotateState s = fresh();
  s.doc.layers_mut() = {layer_of(OverlayMode::text)};
  s.doc.layers_mut()[0].layer.content_mut().text.clear();
  s.selected_layer = 0;
  KeyEffects e = press_key(s, key("return"));
  ASSERT_TRUE(s.text_edit);
  EXPECT_TRUE(e.text_changed);
  e = press_key(s, key("a", "a"));
  EXPECT_TRUE(e.text_changed);
  press_key(s, key("b", "b"));
  EXPECT_EQ(s.text_edit->buffer, "ab");
  press_key(s, key("left"));
  press_key(s, key("delete"));
  EXPECT_EQ(s.text_edit->buffer, "a");
  press_key(s, key("backspace"));
  EXPECT_EQ(s.text_edit->buffer, "");
  EXPECT_EQ(press_key(s, key("v", "v", true)).command, KeyCommand::PasteText);
  paste_text(s, "hello");
  EXPECT_EQ(s.text_edit->buffer, "hello");
  // Space types while typing.
  e = press_key(s, key("space", " "));
  EXPECT_TRUE(e.text_changed);
  EXPECT_FALSE(s.space_held);
  EXPECT_EQ(s.text_edit->buffer, "hello ");
  e = press_key(s, key("escape"));
  EXPECT_TRUE(e.text_changed);
  EXPECT_FALSE(s.text_edit);
}

TEST(EditorKeys, SelectAllCopyCutHomeAndEndWhileTyping) {
  AnnotateState s = fresh();
  s.doc.layers_mut() = {layer_of(OverlayMode::text)};
  s.selected_layer = 0;
  press_key(s, key("return"));
  ASSERT_TRUE(s.text_edit);
  s.text_edit->buffer.clear();
  s.text_edit->sel = {};
  paste_text(s, "Jane Doe");
  // Without a selection nothing is copied.
  EXPECT_EQ(take_selected_text(s, false), "");
  // Home, then typing, goes in front; End goes back to the end.
  EXPECT_TRUE(press_key(s, key("home")).text_changed);
  press_key(s, key("m", ">"));
  press_key(s, key("end"));
  press_key(s, key("m", "<"));
  EXPECT_EQ(s.text_edit->buffer, ">Jane Doe<");
  // Shift+Home selects to the start.
  press_key(s, key("home", "", false, true));
  EXPECT_EQ(take_selected_text(s, false), ">Jane Doe<");
  // Ctrl+A, then typing, replaces everything.
  press_key(s, key("end"));
  EXPECT_TRUE(press_key(s, key("a", "a", true)).text_changed);
  press_key(s, key("x", "X"));
  EXPECT_EQ(s.text_edit->buffer, "X");
  // Copy and cut are the window's (the clipboard); the cut leaves the rest.
  paste_text(s, " 212-555-0199");
  press_key(s, key("a", "a", true));
  EXPECT_EQ(press_key(s, key("c", "c", true)).command, KeyCommand::CopyText);
  EXPECT_EQ(take_selected_text(s, false), "X 212-555-0199");
  EXPECT_EQ(s.text_edit->buffer, "X 212-555-0199");
  EXPECT_EQ(press_key(s, key("x", "x", true)).command, KeyCommand::CutText);
  EXPECT_EQ(take_selected_text(s, true), "X 212-555-0199");
  EXPECT_EQ(s.text_edit->buffer, "");
  // No tool letter and no editor shortcut escapes the edit meanwhile.
  EXPECT_TRUE(s.text_edit);
}

TEST(EditorKeys, EscapeAndDeleteChangeTheRecordAndAskForADraw) {
  AnnotateState s = fresh();
  s.variant_row = Tool::arrow;
  KeyEffects e = press_key(s, key("escape"));
  EXPECT_TRUE(e.redraw);
  EXPECT_EQ(s.variant_row, std::nullopt);
  s.popover = Popover::Font;
  s.open_menu = true;
  press_key(s, key("escape"));
  EXPECT_EQ(s.popover, std::nullopt);
  EXPECT_FALSE(s.open_menu);

  s.doc.layers_mut() = {layer_of(OverlayMode::box)};
  s.selected_layer = 0;
  e = press_key(s, key("delete"));
  EXPECT_TRUE(e.layers_changed);
  EXPECT_TRUE(e.redraw);
  EXPECT_EQ(e.command, KeyCommand::None);
  EXPECT_TRUE(s.doc.layers().empty());
  // Nothing selected: only a draw.
  e = press_key(s, key("delete"));
  EXPECT_FALSE(e.layers_changed);
  EXPECT_TRUE(e.redraw);
}

TEST(EditorKeys, CropKeysCommitOrDropTheRectangle) {
  AnnotateState s = fresh();
  tools::select_tool(s, Tool::crop, nullptr);
  s.pending_crop = Rect{0.1f, 0.1f, 0.5f, 0.5f};
  KeyEffects e = press_key(s, key("return"));
  ASSERT_TRUE(e.effects);
  EXPECT_TRUE(e.redraw);
  EXPECT_EQ(s.image.width, 500u);
  s.tool = Tool::crop;
  s.pending_crop = Rect{0.1f, 0.1f, 0.5f, 0.5f};
  e = press_key(s, key("escape"));
  EXPECT_FALSE(e.effects);
  EXPECT_TRUE(e.redraw);
  EXPECT_FALSE(s.pending_crop);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
