#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/rules.h"

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

namespace {

constexpr float kCloseDistanceSquared = 28 * 28;

}  // namespace

PointerChange pointer_change(const DwellMenu& menu, float x, float y, size_t preset_count, float vw,
                             float vh) {
  if (!point_in_dwell_menu(menu, preset_count, x, y, vw, vh)) {
    const float dx = x - menu.x, dy = y - menu.y;
    if (dx * dx + dy * dy > kCloseDistanceSquared) return PointerChange::CloseMenu;
  }
  if (menu.page != kPageMain) return PointerChange::None;
  if (!menu.flyout) {
    const Placement place = place_menu(menu, preset_count, vw, vh);
    const Box row{place.panel.x, place.panel.y + kInset + 4 * kRowHeight, kMenuWidth, kRowHeight};
    return row.contains(x, y) ? PointerChange::OpenFlyout : PointerChange::None;
  }
  return point_in_ocr_zone(menu, x, y, vw, vh) ? PointerChange::None : PointerChange::CloseFlyout;
}

EscapeStep escape_step(DwellPage page, bool flyout) {
  if (flyout) return EscapeStep::CloseFlyout;
  return page != kPageMain ? EscapeStep::MainPage : EscapeStep::CloseMenu;
}

std::optional<InMenuAnswer> answer_in_menu(const DwellAction& a,
                                           vexil_app::settings::ScreenshotSettings& settings) {
  switch (a.kind) {
    case kDelayPage:
      return InMenuAnswer{kPageDelay, false};
    case kFixedPage:
      return InMenuAnswer{kPageFixed, false};
    case kTranslatePage:
      return InMenuAnswer{kPageTranslate, false};
    case kMainPage:
      return InMenuAnswer{kPageMain, false};
    case kSetDelay:
      settings.timed_delay_secs = a.secs;
      return InMenuAnswer{kPageMain, true};
    case kClearDefaultFixed:
      settings.set_default_fixed_size_preset(std::nullopt);
      return InMenuAnswer{kPageMain, true};
    case kToggleScrollAxis:
      settings.scroll_horizontal = !settings.scroll_horizontal;
      return InMenuAnswer{std::nullopt, true};
    default:
      return std::nullopt;
  }
}

std::optional<state::ShotIntent> capture_intent(DwellKind kind) {
  switch (kind) {
    case kCaptureDefault:
      return state::ShotIntent::Default;
    case kCaptureAnnotate:
      return state::ShotIntent::Annotate;
    case kCapturePin:
      return state::ShotIntent::Pin;
    default:
      return std::nullopt;
  }
}

MenuInput menu_input(const std::optional<DwellMenu>& menu,
                     const vexil_app::settings::ScreenshotSettings& settings, float vw, float vh,
                     std::optional<std::pair<float, float>> pointer) {
  MenuInput in;
  if (menu) in.menu = *menu;
  in.delay_secs = shown_delay_secs(settings.timed_delay_secs);
  in.scroll_horizontal = settings.scroll_horizontal;
  const vexil_app::settings::FixedSizePreset* preset = settings.default_fixed_size_preset();
  in.fixed_label =
      preset ? short_label(preset->name) : i18n::manager::lookup_message("shot-fixed-none");
  for (const vexil_app::settings::FixedSizePreset& p : settings.fixed_size_presets)
    in.preset_names.push_back(p.name);
  in.translate_lang = resolve_translate_target(settings.translate_target_lang,
                                               i18n::manager::current_locale().tag());
  // Without a chosen target the language follows the text read, as the chip says.
  in.translate_follows_text = !settings.translate_target_lang;
  in.view_width = vw;
  in.view_height = vh;
  in.pointer = pointer;
  return in;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
