#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/menu.h"

#include <algorithm>

#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/rules.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/presets.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

namespace {

Effects commit(PickerState& s) {
  close_dwell_menu(s);
  s.edge = s.grabbed_edge = std::nullopt;
  Effects out;
  out.finish = out.taken = true;
  return out;
}

Effects commit_in(PickerState& s, state::ShotPickerMode mode) {
  s.mode = mode;
  return commit(s);
}

std::optional<Area> last_area_of(const vexil_app::settings::ScreenshotSettings& settings) {
  if (const auto& a = settings.last_area) return Area{a->x, a->y, a->width, a->height};
  return std::nullopt;
}

// The fixed-size editor on the selection, remembering the menu it came from.
Effects open_editor(PickerState& s, float vw, float vh) {
  const auto area = selection_on_screen(s, vw, vh);
  if (!area) return {};
  fixed_size::FixedEditor editor = fixed_size::editor_from_selection(
      fixed_size::Rect{area->x, area->y, area->width, area->height});
  if (s.dwell_menu_at) {
    editor.reopen_dwell_menu = true;
    editor.dwell_x = s.dwell_menu_at->x;
    editor.dwell_y = s.dwell_menu_at->y;
  }
  close_dwell_menu(s);
  s.edge = s.grabbed_edge = std::nullopt;
  s.dragging = s.moving = false;
  s.settled = true;
  s.fixed = std::move(editor);
  return Effects::redraw();
}

}  // namespace

std::optional<DwellMenu> open_dwell_menu(const PickerState& s, float vw, float vh) {
  if (!s.dwell_menu_at) return std::nullopt;
  DwellMenu menu{s.dwell_menu_at->x, s.dwell_menu_at->y, s.dwell_page, s.dwell_flyout};
  // The drawing bar shows beside the selection once the button is up: the menu stays off it.
  if (const auto rect = selection_rect(s); rect && can_annotate(s)) {
    const RectF room = annotate::bar_room(s, vw, vh);
    const bool folded = annotate::bar_folded(room);
    const PointF bar = annotate::place_annotate_bar(*rect, room);
    menu.keep_clear = dwell_menu::Box{bar.x, bar.y, annotate::annotate_bar_width(folded),
                                      annotate::annotate_bar_height(folded)};
  }
  return menu;
}

namespace {

using vexil_app::settings::ScreenshotSettings;

// The kinds answered with the menu left up (a page, a stored choice) or handed to a window of
// their own (the fixed-size editor and manager); none for the kinds that end the menu.
std::optional<Effects> answer_keeping_menu(PickerState& s, const DwellAction& a,
                                           ScreenshotSettings& settings, float vw, float vh) {
  if (const std::optional<InMenuAnswer> kept = dwell_menu::answer_in_menu(a, settings)) {
    // A page of a menu already closed changes nothing.
    if (!s.dwell_menu_at && !kept->save_settings) return Effects{};
    if (kept->page && s.dwell_menu_at) {
      s.dwell_page = *kept->page;
      s.dwell_flyout = false;
    }
    Effects out = Effects::redraw();
    out.save_settings = kept->save_settings;
    return out;
  }
  Effects out = Effects::redraw();
  switch (a.kind) {
    case kApplyFixedPreset: {
      if (a.index >= settings.fixed_size_presets.size()) return Effects{};
      const fixed_size::FixedSizePreset preset = settings.fixed_size_presets[a.index];
      settings.set_default_fixed_size_preset(preset.id);
      close_dwell_menu(s);
      s.edge = s.grabbed_edge = std::nullopt;
      out = fixed_size::apply_fixed_preset(s, preset, last_area_of(settings), vw, vh);
      out.save_settings = out.taken = true;
      return out;
    }
    case kOpenFixedEditor:
      return open_editor(s, vw, vh);
    case kOpenFixedManager:
      close_dwell_menu(s);
      s.preset_manager = true;
      out.open_preset_manager = out.repaint = out.taken = true;
      return out;
    default:
      return std::nullopt;
  }
}

// The kinds that end the menu (closed by the caller): a capture in one of the modes, the default
// fixed size, a timed capture.
Effects answer_closing(PickerState& s, const DwellAction& a, ScreenshotSettings& settings, float vw,
                       float vh) {
  Effects out = Effects::redraw();
  switch (a.kind) {
    case kCaptureDefault:
    case kCaptureAnnotate:
      out = commit(s);
      out.intent = capture_intent(a.kind);
      return out;
    case kCapturePin:
      out = commit_in(s, state::ShotPickerMode::Area);
      out.intent = capture_intent(a.kind);
      return out;
    case kScrollCapture:
      return commit_in(s, state::ShotPickerMode::Scrolling);
    case kScanQr:
      return commit_in(s, state::ShotPickerMode::Qr);
    case kCopyText:
      return commit_in(s, state::ShotPickerMode::CopyText);
    case kTranslateConfigured:
    case kTranslateInto:
      out = commit_in(s, state::ShotPickerMode::Translate);
      out.translate_lang =
          Effects::TranslateChoice{a.kind == kTranslateInto ? std::optional(a.lang) : std::nullopt};
      return out;
    case kRecognizeText:
    case kRecognizeRemote:
    case kRecognizeTable:
    case kRecognizeMath:
    case kRecognizeChem:
      out = commit_in(s, state::ShotPickerMode::Ocr);
      out.intent = state::ShotIntent::Default;
      return out;
    case kApplyDefaultFixed: {
      Effects applied = fixed_size::apply_default_fixed_preset(s, settings, vw, vh);
      applied.repaint = applied.taken = true;
      return applied;
    }
    case kTimedCapture: {
      const auto area = selection_on_screen(s, vw, vh);
      if (!area || float(area->width) < kMinSelection || float(area->height) < kMinSelection)
        return out;
      out.remember_area = *area;
      out.timed_area = TimedArea{shown_delay_secs(settings.timed_delay_secs), *area};
      s.dragging = s.moving = false;
      s.closing = true;
      return out;
    }
    default:
      return out;
  }
}

}  // namespace

Effects apply_dwell(PickerState& s, const DwellAction& a, ScreenshotSettings& settings, float vw,
                    float vh) {
  if (s.closing) return {};
  if (std::optional<Effects> kept = answer_keeping_menu(s, a, settings, vw, vh)) return *kept;
  // Every other kind closes the menu and lets go of the active edge first.
  close_dwell_menu(s);
  s.edge = s.grabbed_edge = std::nullopt;
  return answer_closing(s, a, settings, vw, vh);
}

Effects dwell_key(PickerState& s, const DwellKey& key,
                  vexil_app::settings::ScreenshotSettings& settings,
                  const DwellShortcuts& shortcuts, float vw, float vh) {
  if (!s.dwell_menu_at) return {};
  const DwellAction action = menu_key_action(key, s.dwell_page, s.dwell_flyout, shortcuts);
  if (action.kind == kNone) return {};
  Effects out = apply_dwell(s, action, settings, vw, vh);
  out.taken = true;
  return out;
}

bool dwell_pointer_moved(PickerState& s, PointF at, size_t preset_count, float vw, float vh) {
  const auto menu = open_dwell_menu(s, vw, vh);
  if (!menu) return false;
  switch (pointer_change(*menu, at.x, at.y, preset_count, vw, vh)) {
    case PointerChange::CloseMenu:
      close_dwell_menu(s);
      return true;
    case PointerChange::OpenFlyout:
      s.dwell_flyout = true;
      return true;
    case PointerChange::CloseFlyout:
      s.dwell_flyout = false;
      return true;
    case PointerChange::None:
      break;
  }
  return false;
}

MenuInput dwell_menu_input(const PickerState& s,
                           const vexil_app::settings::ScreenshotSettings& settings, float vw,
                           float vh) {
  std::optional<std::pair<float, float>> pointer;
  if (s.pointer) pointer = std::pair{s.pointer->x, s.pointer->y};
  return menu_input(open_dwell_menu(s, vw, vh), settings, vw, vh, pointer);
}

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
