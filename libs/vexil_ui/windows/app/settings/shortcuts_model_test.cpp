#include "vexil_ui/windows/app/settings/shortcuts_model.h"

#include <gtest/gtest.h>

#include "vexil_app/settings/shortcuts.h"

namespace vexil_ui::windows::app::settings {
namespace {

using vexil_app::settings::ShortcutSettings;
using namespace std::chrono_literals;

TEST(NormalizeBinding, CanonicalForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"shift-cmd-4", "cmd-shift-4"},
      {"cmd-shift-4", "cmd-shift-4"},
      {" Shift - Command - 4 ", "cmd-shift-4"},
      {"shift-alt-cmd-4", "alt-cmd-shift-4"},
      {"option-CONTROL-x", "ctrl-alt-x"},
      {"cmd-shift", ""},
      {"", ""},
      {"cmd--", ""},
      {"cmd-a-b", "cmd-b"},
      {"DOUBLE-Option", "double-alt"},
      {"double-caps", "double-caps_lock"},
      {"double-", ""},
      {"double-cmd-x", ""},
      {"win-f5", "cmd-f5"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_binding(in), out) << in;
}

TEST(NormalizeKeyName, Aliases) {
  const std::pair<const char*, const char*> cases[] = {
      {" CapsLock ", "caps_lock"},
      {"Win", "cmd"},
      {"platform", "cmd"},
      {"F5", "f5"},
      {"Control", "ctrl"},
      {"option", "alt"},
      {"", ""},
      {"caps", "caps_lock"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_key_name(in), out) << in;
}

TEST(SlotTable, EveryFieldOnce) {
  ShortcutSettings s;
  for (ShortcutSlot slot = 0; slot < kSlotCount; ++slot)
    set_app_shortcut(s, slot, "f" + std::to_string(slot));
  for (ShortcutSlot slot = 0; slot < kSlotCount; ++slot)
    EXPECT_EQ(app_shortcut(s, slot), "f" + std::to_string(slot)) << int(slot);
  EXPECT_EQ(s.editing.split_before, "f11");
  EXPECT_EQ(s.editing.split, "f12");
  EXPECT_EQ(s.editing.export_, "f18");
  EXPECT_EQ(s.screenshot.translate, "f26");
  EXPECT_EQ(s.screenshot.dwell_pin, "f28");
  EXPECT_STREQ(slot_info(20).key, "area");
  EXPECT_STREQ(slot_info(11).label, "common-split-before");
}

TEST(PhysicalChord, ContextDecidesWhatCmdMeans) {
  // In the program's windows cmd is Ctrl; global hotkeys read it as Super.
  EXPECT_EQ(physical_binding("cmd-shift-4", 14), "ctrl-shift-4");
  EXPECT_EQ(physical_binding("shift-cmd-4", 20), "cmd-shift-4");
  EXPECT_EQ(physical_binding("ctrl-shift-4", 14), "cmd-shift-4");
  EXPECT_EQ(physical_binding("fn-alt-ctrl-cmd-x", 3), "fn-ctrl-alt-cmd-x");
  EXPECT_TRUE(is_quit_chord("cmd-q", 14));
  EXPECT_TRUE(is_quit_chord("command-Q", 0));
  EXPECT_TRUE(is_quit_chord("ctrl-q", 20));
  EXPECT_FALSE(is_quit_chord("cmd-q", 20));  // Super+Q
  EXPECT_FALSE(is_quit_chord("cmd-shift-q", 14));
}

TEST(Keystroke, ModifiersBySlot) {
  EXPECT_EQ(keystroke_binding({.super = true, .shift = true}, "7", 20), "cmd-shift-7");
  EXPECT_EQ(keystroke_binding({.ctrl = true, .shift = true}, "z", 14), "cmd-shift-z");
  EXPECT_EQ(keystroke_binding({.ctrl = true, .alt = true, .super = true, .shift = true}, "a", 20),
            "ctrl-alt-cmd-shift-a");
  EXPECT_EQ(keystroke_binding({.super = true}, "a", 0), "ctrl-a");
  EXPECT_EQ(modifier_binding_name(ModifierKey::Super, 20), "cmd");
  EXPECT_EQ(modifier_binding_name(ModifierKey::Ctrl, 20), "ctrl");
  EXPECT_EQ(modifier_binding_name(ModifierKey::Ctrl, 14), "cmd");
}

// A recorder on a clock the test moves; every step's effects collected.
struct Rig {
  std::chrono::steady_clock::time_point now{};
  ShortcutRecorder recorder{[this] { return now; }};
  ShortcutSettings settings;
  int installs = 0;

  RecorderEffects apply(RecorderEffects e) {
    for (auto& [slot, text] : e.writes) set_app_shortcut(settings, slot, text);
    if (e.ended) ++installs;
    return e;
  }
  RecorderEffects tap(const char* name) { return apply(recorder.modifier(name, settings)); }
  RecorderEffects key(const char* binding) { return apply(recorder.commit(binding, settings)); }
};

TEST(Recorder, DoubleTapWithinTheWindow) {
  struct Case {
    std::vector<std::pair<const char*, std::chrono::milliseconds>> taps;  // name, time after start
    const char* stored;                                                   // null: still recording
  };
  const Case cases[] = {
      {{{"shift", 0ms}, {"shift", 400ms}}, "double-shift"},
      {{{"shift", 0ms}, {"shift", 500ms}}, "double-shift"},
      {{{"shift", 0ms}, {"shift", 600ms}}, nullptr},
      {{{"shift", 0ms}, {"cmd", 100ms}, {"cmd", 200ms}}, "double-cmd"},
      {{{"shift", 0ms}, {"shift", 600ms}, {"shift", 900ms}}, "double-shift"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.settings.screenshot.area = "shift-cmd-4";
    rig.recorder.begin(20);
    const auto start = rig.now;
    for (auto [name, at] : c.taps) {
      rig.now = start + at;
      rig.tap(name);
    }
    if (c.stored) {
      EXPECT_EQ(rig.settings.screenshot.area, c.stored);
      EXPECT_FALSE(rig.recorder.recording());
      EXPECT_EQ(rig.installs, 1);
    } else {
      EXPECT_EQ(rig.settings.screenshot.area, "shift-cmd-4");
      EXPECT_TRUE(rig.recorder.recording());
      EXPECT_EQ(rig.installs, 0);
    }
  }
}

TEST(Recorder, InAppSlotsIgnoreLoneModifiersAndQuit) {
  Rig rig;
  rig.recorder.begin(14);
  rig.tap("shift");
  rig.tap("shift");
  EXPECT_TRUE(rig.recorder.recording());
  rig.key("double-shift");  // a double tap reported for an in-app slot is no binding
  EXPECT_TRUE(rig.recorder.recording());
  rig.key("cmd-q");        // Ctrl+Q in the program
  rig.key("ctrl-alt-7x");  // no key of that name
  EXPECT_TRUE(rig.recorder.recording());
  EXPECT_EQ(rig.settings.editing.undo, "cmd-z");
  EXPECT_EQ(rig.installs, 0);
  // Ctrl+Shift+Z is Redo's: asked first.
  rig.key("cmd-shift-z");
  ASSERT_TRUE(rig.recorder.conflict());
  EXPECT_EQ(rig.recorder.conflict()->binding, "cmd-shift-z");
  EXPECT_EQ(rig.recorder.conflict()->owner, 15);
  rig.key("cmd-y");  // ignored while the question is open
  rig.apply(rig.recorder.escape());
  EXPECT_EQ(rig.settings.editing.undo, "cmd-z");
  EXPECT_EQ(rig.installs, 1);
  rig.settings.editing.redo.clear();
  rig.recorder.begin(14);
  rig.key("cmd-shift-z");
  EXPECT_EQ(rig.settings.editing.undo, "cmd-shift-z");
  EXPECT_FALSE(rig.recorder.recording());
  EXPECT_EQ(rig.installs, 2);
}

TEST(Recorder, ConflictsComparePhysicalChords) {
  // Super+Shift+3 on Capture Area belongs to Capture Full Screen ("shift-cmd-3").
  {
    Rig rig;
    rig.recorder.begin(20);
    rig.key("cmd-shift-3");
    ASSERT_TRUE(rig.recorder.conflict());
    EXPECT_EQ(rig.recorder.conflict()->owner, 21);
    EXPECT_EQ(rig.recorder.conflict()->target, 20);
    EXPECT_EQ(rig.recorder.slot(), 20);
    rig.apply(rig.recorder.use_here());
    EXPECT_EQ(rig.settings.screenshot.fullscreen, "");
    EXPECT_EQ(rig.settings.screenshot.area, "cmd-shift-3");
    EXPECT_EQ(rig.installs, 1);
    EXPECT_FALSE(rig.recorder.recording());
  }
  for (bool by_escape : {false, true}) {
    Rig rig;
    rig.recorder.begin(20);
    rig.key("cmd-shift-3");
    rig.apply(by_escape ? rig.recorder.escape() : rig.recorder.keep_owner());
    EXPECT_EQ(rig.settings, ShortcutSettings{});
    EXPECT_EQ(rig.installs, 1);
    EXPECT_FALSE(rig.recorder.conflict());
  }
  {
    // In-app Ctrl+Shift+4 is not the global Super+Shift+4; in-app Super+Shift+4 is.
    Rig rig;
    rig.recorder.begin(14);
    rig.key("cmd-shift-4");
    EXPECT_EQ(rig.settings.editing.undo, "cmd-shift-4");
    rig.recorder.begin(14);
    rig.key("ctrl-shift-4");
    ASSERT_TRUE(rig.recorder.conflict());
    EXPECT_EQ(rig.recorder.conflict()->owner, 20);
    // A click on another chip drops the question and records there.
    rig.recorder.begin(15);
    EXPECT_FALSE(rig.recorder.conflict());
    EXPECT_EQ(rig.recorder.slot(), 15);
    EXPECT_EQ(rig.installs, 1);
  }
  {
    // The defaults' one equal pair: split and dwell_pin are both Ctrl+2 in the program.
    ShortcutSettings s;
    EXPECT_EQ(find_owner(s, "cmd-2", 19), std::optional<ShortcutSlot>(12));
    EXPECT_EQ(find_owner(s, "cmd-2", 12), std::optional<ShortcutSlot>(28));
    EXPECT_EQ(find_owner(s, "cmd-", 0), std::nullopt);
  }
}

TEST(Recorder, ChordHeldByAnotherProgramAsksFirst) {
  Rig rig;
  std::vector<std::string> probed;
  rig.recorder.set_grab_probe([&](std::string_view b) {
    probed.emplace_back(b);
    return b == "cmd-shift-8";
  });
  rig.recorder.begin(20);
  rig.key("cmd-shift-8");
  ASSERT_TRUE(rig.recorder.conflict());
  EXPECT_EQ(rig.recorder.conflict()->owner, kNoSlot);
  rig.apply(rig.recorder.keep_owner());
  EXPECT_EQ(rig.settings.screenshot.area, "shift-cmd-4");
  rig.recorder.begin(20);
  rig.key("cmd-shift-8");
  rig.apply(rig.recorder.use_here());  // stored anyway; no slot emptied
  EXPECT_EQ(rig.settings.screenshot.area, "cmd-shift-8");
  // Not asked for double taps, in-app slots, or chords one of ours already uses.
  rig.recorder.begin(23);
  rig.apply(rig.recorder.commit("double-ctrl", rig.settings));
  EXPECT_EQ(rig.settings.screenshot.previous, "double-ctrl");
  rig.recorder.begin(14);
  rig.key("cmd-shift-8");
  rig.recorder.begin(22);
  rig.key("cmd-shift-3");
  EXPECT_EQ(probed, (std::vector<std::string>{"cmd-shift-8", "cmd-shift-8"}));
}

// Global slots (recording, screenshot hotkeys) take no bare key: Shift alone is not enough, a
// double tap is. In-app slots take any key. Backspace or Delete alone clears whatever the slot.
TEST(Recorder, GlobalSlotsRefuseBareKeysAndBackspaceOrDeleteClears) {
  struct Case {
    ShortcutSlot slot;
    const char* binding;
    const char* stored;  // nullptr: refused, the recording goes on
  };
  const Case cases[] = {
      {0, "r", nullptr},
      {0, "shift-r", nullptr},
      {0, "f5", nullptr},
      {7, "space", nullptr},
      {20, "shift-4", nullptr},
      {20, "backspace-x", nullptr},  // no key of that name
      {0, "alt-shift-9", "alt-shift-9"},
      {20, "cmd-7", "cmd-7"},
      {20, "ctrl-f9", "ctrl-f9"},
      {20, "double-alt", "double-alt"},
      {8, "k", "k"},               // in the editor
      {27, "shift-x", "shift-x"},  // a key of the dwell picker, not a global hotkey
      {20, "backspace", ""},
      {0, "Delete", ""},
      {20, "fwd_delete", ""},  // the recorder's name of the Delete key
      {8, "backspace", ""},
      {21, "alt-backspace", "alt-backspace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.binding) + " in slot " + std::to_string(c.slot));
    Rig rig;
    const std::string before = app_shortcut(rig.settings, c.slot);
    rig.recorder.begin(c.slot);
    rig.key(c.binding);
    if (c.stored == nullptr) {
      EXPECT_TRUE(rig.recorder.recording());
      EXPECT_EQ(rig.recorder.refused(),
                needs_chord_modifier(c.slot) && std::string_view(c.binding) != "backspace-x");
      EXPECT_EQ(app_shortcut(rig.settings, c.slot), before);
      EXPECT_EQ(rig.installs, 0);
      // A refusal is no end: a good chord after it is stored.
      rig.key("alt-ctrl-shift-f12");
      EXPECT_EQ(app_shortcut(rig.settings, c.slot), "alt-ctrl-shift-f12");
      EXPECT_FALSE(rig.recorder.refused());
    } else {
      EXPECT_FALSE(rig.recorder.recording());
      EXPECT_EQ(app_shortcut(rig.settings, c.slot), c.stored);
      EXPECT_EQ(rig.installs, 1);
    }
  }
}

// The clear control empties a slot whether or not it is recording, and the bindings go back in.
TEST(Recorder, ClearControlEmptiesTheSlot) {
  Rig rig;
  rig.apply(rig.recorder.clear(21));
  EXPECT_EQ(rig.settings.screenshot.fullscreen, "");
  EXPECT_EQ(rig.installs, 1);
  rig.recorder.begin(0);
  rig.apply(rig.recorder.clear(1));
  EXPECT_EQ(rig.settings.recording.stop, "");
  EXPECT_EQ(rig.settings.recording.start, "cmd-r");
  EXPECT_FALSE(rig.recorder.recording());
  EXPECT_EQ(rig.installs, 2);
}

TEST(Recorder, EndsOnlyOnce) {
  Rig rig;
  rig.apply(rig.recorder.escape());  // nothing to end
  EXPECT_EQ(rig.installs, 0);
  rig.recorder.begin(22);
  rig.apply(rig.recorder.commit("double-alt", rig.settings));  // from the hotkey listener
  rig.key("double-alt");  // the window's own events, a moment later
  rig.apply(rig.recorder.cancel());
  EXPECT_EQ(rig.settings.screenshot.window, "double-alt");
  EXPECT_EQ(rig.installs, 1);
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings
