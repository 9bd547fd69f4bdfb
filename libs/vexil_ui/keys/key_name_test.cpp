#include "vexil_ui/keys/key_name.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::keys {
namespace {

TEST(KeyName, OneNameForEachQtKey) {
  testing::qt_app();
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;  // what Qt says the key types
    const char* name;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                              ctrl = Qt::ControlModifier, super = Qt::MetaModifier;
  const Case cases[] = {
      // The named keys, whatever the modifiers and the text.
      {Qt::Key_Up, none, "", "up"},
      {Qt::Key_Down, shift, "", "down"},
      {Qt::Key_Left, none, "", "left"},
      {Qt::Key_Right, ctrl, "", "right"},
      {Qt::Key_Home, none, "", "home"},
      {Qt::Key_End, none, "", "end"},
      {Qt::Key_PageUp, none, "", "pageup"},
      {Qt::Key_PageDown, none, "", "pagedown"},
      {Qt::Key_Tab, none, "\t", "tab"},
      {Qt::Key_Backtab, shift, "\t", "tab"},
      {Qt::Key_Return, none, "\r", "return"},
      {Qt::Key_Return, shift, "\r", "return"},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", "enter"},
      {Qt::Key_Escape, none, "\x1b", "escape"},
      {Qt::Key_Delete, none, "\x7f", "delete"},
      {Qt::Key_Backspace, none, "\b", "backspace"},
      {Qt::Key_Space, none, " ", "space"},
      {Qt::Key_Space, ctrl, " ", "space"},
      // Characters as typed, case kept.
      {Qt::Key_A, none, "a", "a"},
      {Qt::Key_A, shift, "A", "A"},
      {Qt::Key_C, none, "C", "C"},  // Caps Lock
      {Qt::Key_7, none, "7", "7"},
      {Qt::Key_Period, none, ".", "."},
      {Qt::Key_At, shift, "@", "@"},
      {Qt::Key_Eacute, none, "é", "é"},
      {Qt::Key_A, Qt::AltModifier, "a", "a"},
      // With Ctrl or Super: the key's own character, letters in lower case, whatever the text.
      {Qt::Key_A, ctrl, "\x01", "a"},
      {Qt::Key_Z, ctrl | shift, "\x1a", "z"},
      {Qt::Key_Z, ctrl | shift, "Z", "z"},  // a synthesized event carries the letter
      {Qt::Key_V, super, "v", "v"},
      {Qt::Key_2, ctrl, "", "2"},
      {Qt::Key_BracketLeft, ctrl, "\x1b", "["},
      // A key that typed no text: its character when it has one.
      {Qt::Key_B, none, "", "b"},
      // No name.
      {Qt::Key_Shift, shift, "", ""},
      {Qt::Key_Control, ctrl, "", ""},
      {Qt::Key_Alt, none, "", ""},
      {Qt::Key_Meta, none, "", ""},
      {Qt::Key_F5, none, "", ""},
      {Qt::Key_unknown, none, "", ""},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, QString::fromUtf8(c.text));
    EXPECT_EQ(key_name(event), c.name)
        << "key " << std::hex << c.key << " text \"" << c.text << '"';
  }
}

}  // namespace
}  // namespace vexil_ui::keys
