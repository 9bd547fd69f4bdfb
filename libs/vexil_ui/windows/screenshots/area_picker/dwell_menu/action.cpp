#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"

#include <algorithm>

#include "vexil_core/ascii.h"
#include "vexil_ui/keys/key_chord.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

DwellKind dwell_action_for_key(std::string_view text) {
  if (text.size() != 1) return kNone;
  return dwell_kinds::dwell_kind_for_letter(char32_t(vexil_core::ascii::lower(text[0])))
      .value_or(kNone);
}

bool key_matches_binding(const DwellKey& key, std::string_view binding) {
  binding = vexil_core::ascii::trim(binding);
  if (binding.empty() || binding.starts_with("double-")) return false;
  const auto chord = keys::parse_chord(binding);
  if (!chord || chord->double_tap) return false;
  return chord->cmd == key.cmd && chord->shift == key.shift && chord->alt == key.alt &&
         chord->ctrl == key.ctrl && vexil_core::ascii::equal_ignoring_case(chord->key, key.text);
}

DwellAction menu_key_action(const DwellKey& key, DwellPage page, bool flyout,
                            const DwellShortcuts& shortcuts) {
  const bool plain = !key.cmd && !key.ctrl && !key.alt;
  if (flyout && plain && key.text.size() == 1 && page == kPageMain) {
    switch (vexil_core::ascii::lower(key.text[0])) {
      case 'r':
        return DwellAction::of(kRecognizeRemote);
      case 'b':
        return DwellAction::of(kRecognizeTable);
      case 'm':
        return DwellAction::of(kRecognizeMath);
      case 'h':
        return DwellAction::of(kRecognizeChem);
      default:
        break;
    }
  }
  if (key_matches_binding(key, shortcuts.ocr_copy))
    return DwellAction::of(page == kPageMain ? kCopyText : kNone);
  if (key_matches_binding(key, shortcuts.pin))
    return DwellAction::of(page == kPageMain ? kCapturePin : kNone);
  if (!plain) return DwellAction{};
  return DwellAction::of(dwell_action_for_key(key.text));
}

TranslateLang resolve_translate_target(std::optional<TranslateLang> chosen,
                                       std::string_view locale_tag) {
  if (chosen) return *chosen;
  const bool chinese = locale_tag.size() >= 2 && vexil_core::ascii::lower(locale_tag[0]) == 'z' &&
                       vexil_core::ascii::lower(locale_tag[1]) == 'h';
  return chinese ? TranslateLang::ZhHans : TranslateLang::En;
}

std::string_view translate_lang_key(TranslateLang lang) {
  static constexpr std::string_view kKeys[] = {"shot-lang-zh-hans", "shot-lang-en", "shot-lang-ja",
                                               "shot-lang-ko", "shot-lang-zh-hant"};
  return kKeys[std::min<uint8_t>(static_cast<uint8_t>(lang), 4)];
}

std::string_view translate_lang_short_key(TranslateLang lang) {
  static constexpr std::string_view kKeys[] = {"shot-lang-zh-hans-short", "shot-lang-en-short",
                                               "shot-lang-ja-short", "shot-lang-ko-short",
                                               "shot-lang-zh-hant-short"};
  return kKeys[std::min<uint8_t>(static_cast<uint8_t>(lang), 4)];
}

uint32_t shown_delay_secs(uint32_t timed_delay_secs) {
  return std::clamp<uint32_t>(timed_delay_secs, 1, 60);
}

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
