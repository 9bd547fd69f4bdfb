// The dwell menu's actions without Qt: the action value its rows, chips and keys send, the key
// letters and shortcuts that reach an open menu, and the translation target a one-off choice
// falls back to. Both screenshot pickers run these actions; only the area picker opens the menu.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_app/settings/enums.h"
#include "vexil_ui/windows/shared/pickers/dwell_kind.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

using vexil_app::settings::TranslateLang;

using dwell_kinds::DwellKind;
using enum dwell_kinds::DwellKind;

// The menu's pages.
enum class DwellPage : uint8_t { kPageMain, kPageTranslate, kPageDelay, kPageFixed };
using enum DwellPage;

// One action with its payload: the language of kTranslateInto, the preset index of
// kApplyFixedPreset, the seconds of kSetDelay.
struct DwellAction {
  DwellKind kind = kNone;
  TranslateLang lang = TranslateLang::ZhHans;
  uint16_t index = 0;
  uint32_t secs = 0;

  static DwellAction of(DwellKind kind) { return DwellAction{kind, {}, 0, 0}; }
  static DwellAction set_delay(uint32_t secs) { return DwellAction{kSetDelay, {}, 0, secs}; }
  static DwellAction preset(uint16_t index) { return DwellAction{kApplyFixedPreset, {}, index, 0}; }
  static DwellAction translate_into(TranslateLang lang) {
    return DwellAction{kTranslateInto, lang, 0, 0};
  }
  friend bool operator==(const DwellAction&, const DwellAction&) = default;
};

// A key press as the menu reads it: the key's text ("t", "T", "2", "escape", "tab") and the
// modifiers; `cmd` is Ctrl, `ctrl` the Super key.
struct DwellKey {
  std::string text;
  bool shift = false;
  bool cmd = false;
  bool ctrl = false;
  bool alt = false;
};

// The letter map of an open menu (dwell_kind_for_letter), case folded; any other key (and any
// text of more than one character) gives kNone.
DwellKind dwell_action_for_key(std::string_view text);

// Whether the key press is the shortcut `binding` ("shift-cmd-2"), read by the one chord parser;
// an empty, unparsable or double-tap binding never matches.
bool key_matches_binding(const DwellKey& key, std::string_view binding);

// The shortcuts of the settings an open menu answers besides the letters.
struct DwellShortcuts {
  std::string ocr_copy = "shift-c";
  std::string pin = "cmd-2";
};

// What a key does on the area picker's open menu, or kNone: with the flyout open R, B, M, H
// recognise text; then the copy-text and pin shortcuts; then plain letters (Shift allowed). The
// flyout letters and the shortcuts act on the main page only.
DwellAction menu_key_action(const DwellKey& key, DwellPage page, bool flyout,
                            const DwellShortcuts& shortcuts);

// A chosen target stays; none follows the interface locale ("zh-CN" gives ZhHans, anything else
// En).
TranslateLang resolve_translate_target(std::optional<TranslateLang> chosen,
                                       std::string_view locale_tag);

// The catalogue key of a language's name, and of its short form.
std::string_view translate_lang_key(TranslateLang lang);
std::string_view translate_lang_short_key(TranslateLang lang);

// The delay the menu shows and a timed capture waits: 0 taken as 1, at most 60 seconds.
uint32_t shown_delay_secs(uint32_t timed_delay_secs);

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
