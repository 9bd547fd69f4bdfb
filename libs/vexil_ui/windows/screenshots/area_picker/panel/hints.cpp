#include "vexil_ui/windows/screenshots/area_picker/panel/hints.h"

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/annotation.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"

namespace vexil_ui::windows::screenshots::area_picker::panel {

std::string_view hint_key(const PickerState& s) {
  if (s.closing || s.region_recording || s.scroll_locked) return {};
  if (s.annotate.tool) return "shot-picker-annotate-hint";
  if (s.edge) return "shot-picker-edge-hint";
  if (s.preset_selection) return "shot-picker-fixed-hint";
  switch (s.mode) {
    case state::ShotPickerMode::Area:
      return "shot-picker-hint";
    case state::ShotPickerMode::Ocr:
    case state::ShotPickerMode::CopyText:
      return "shot-picker-ocr-hint";
    case state::ShotPickerMode::Translate:
      return "shot-picker-translate-hint";
    case state::ShotPickerMode::Qr:
      return "shot-picker-qr-hint";
    case state::ShotPickerMode::Scrolling:
      return "shot-picker-scroll-hint";
    case state::ShotPickerMode::Append:
      break;
  }
  return "shot-picker-append-banner";
}

std::string hint_text(const PickerState& s,
                      std::optional<vexil_app::settings::TranslateLang> translate_lang) {
  const std::string_view key = hint_key(s);
  if (key.empty()) return {};
  if (key != "shot-picker-translate-hint") return i18n::manager::lookup_message(key);
  if (!translate_lang) return i18n::manager::lookup_message("shot-picker-translate-hint-auto");
  const std::string lang =
      i18n::manager::lookup_message(dwell_menu::translate_lang_short_key(*translate_lang));
  return i18n::manager::lookup_message(key, {{"lang", lang}});
}

}  // namespace vexil_ui::windows::screenshots::area_picker::panel
