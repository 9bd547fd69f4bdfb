#include "vexil_ui/keys/shortcut_label.h"

#include <gtest/gtest.h>

namespace vexil_ui::keys {
namespace {

TEST(ShortcutLabel, TextNotSymbols) {
  struct Case {
    const char* binding;
    ShortcutContext context;
    const char* label;
  };
  constexpr auto app = ShortcutContext::InApp;
  constexpr auto global = ShortcutContext::Global;
  const Case cases[] = {
      {" Shift-CMD-a ", app, "Ctrl+Shift+A"},
      {"shift-cmd-4", global, "Super+Shift+4"},
      {"cmd-shift-4", app, "Ctrl+Shift+4"},
      {"ctrl-cmd-x", app, "Super+Ctrl+X"},  // fixed order, whatever the binding's order
      {"ctrl-alt-space", global, "Ctrl+Alt+Space"},
      {"option-command-return", app, "Ctrl+Alt+Return"},
      {"cmd", app, "Ctrl"},
      {"a-b", app, "B"},  // the last key wins
      {"cmd--", app, "Ctrl"},
      {"-", app, "-"},
      {"", app, ""},
      {"   ", app, ""},
      {"double-", app, "×2"},
      {"Double-Shift", app, "Shift×2"},
      {"double-alt", global, "Alt×2"},
      {"double-caps_lock", global, "CapsLock×2"},
      {"fn-up", app, "Up"},  // fn is a key name: the later "up" replaces it
      {"cmd-fn", app, "Ctrl+Fn"},
      {"cmd-escape", app, "Ctrl+Esc"},
      {"ctrl-shift-p", app, "Super+Shift+P"},
      {"f5", app, "F5"},
      {"cmd-ä", app, "Ctrl+Ä"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcut_label(c.binding, c.context), QString::fromUtf8(c.label)) << c.binding;
  }
}

}  // namespace
}  // namespace vexil_ui::keys
