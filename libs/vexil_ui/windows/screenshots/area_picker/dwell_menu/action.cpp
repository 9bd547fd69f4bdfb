#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"

#include <algorithm>

#include "vexil_ui/keys/key_chord.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return fold(x) == fold(y); });
}

bool is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text with white space cut from both ends.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_blank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

DwellKind dwell_action_for_key(std::string_view text) {
  if (text.size() != 1) return kNone;
  return dwell_kinds::dwell_kind_for_letter(char32_t(fold(text[0]))).value_or(kNone);
}

bool key_matches_binding(const DwellKey& key, std::string_view binding) {
  binding = trimmed(binding);
  if (binding.empty() || binding.starts_with("double-")) return false;
  const auto chord = keys::parse_chord(binding);
  if (!chord || chord->double_tap) return false;
  return chord->cmd == key.cmd && chord->shift == key.shift && chord->alt == key.alt &&
         chord->ctrl == key.ctrl && equal_ignoring_case(chord->key, key.text);
}

DwellAction menu_key_action(const DwellKey& key, DwellPage page, bool flyout,
                            const DwellShortcuts& shortcuts) {
  const bool plain = !key.cmd && !key.ctrl && !key.alt;
  if (flyout && plain && key.text.size() == 1 && page == kPageMain) {
    switch (fold(key.text[0])) {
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
  const bool chinese =
      locale_tag.size() >= 2 && fold(locale_tag[0]) == 'z' && fold(locale_tag[1]) == 'h';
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
