#include "vexil_ui/windows/screenshots/window_picker/dwell.h"

#include <algorithm>
#include <cmath>

#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/rules.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"

namespace vexil_ui::windows::screenshots::window_picker {

namespace {

constexpr float kRestRadiusSquared = 6 * 6;

float squared(float dx, float dy) { return dx * dx + dy * dy; }

void close_menu(WindowDwell& d) {
  d.menu.reset();
  d.resting = false;
}

WindowDwellStep picker_on_frame(state::ShotPickerMode mode, bool fixed, bool confirm) {
  WindowDwellStep s;
  s.run = WindowDwellStep::Run::AreaPicker;
  s.mode = mode;
  s.fixed = fixed;
  s.confirm = confirm;
  return s;
}

}  // namespace

bool dwell_tick(WindowDwell& d, std::optional<std::pair<float, float>> pointer, bool framed,
                uint32_t dwell_setting_ms, std::chrono::steady_clock::time_point now) {
  using namespace screenshots::area_picker::dwell_menu;
  const uint32_t delay = area_picker::snap_dwell_ms(dwell_setting_ms);
  if (delay == 0) {
    const bool was_open = d.menu.has_value();
    close_menu(d);
    return was_open;
  }
  if (d.menu || !pointer) return false;
  const auto [x, y] = *pointer;
  if (d.dismissed_at) {
    if (squared(x - d.dismissed_at->first, y - d.dismissed_at->second) <= kRestRadiusSquared)
      return false;
    d.dismissed_at.reset();
  }
  if (!framed) {
    d.resting = false;
    return false;
  }
  if (!d.resting || squared(x - d.rest_x, y - d.rest_y) > kRestRadiusSquared) {
    d.rest_x = x;
    d.rest_y = y;
    d.rest_since = now;
    d.resting = true;
    return false;
  }
  if (now - d.rest_since < std::chrono::milliseconds(delay)) return false;
  d.menu = DwellMenu{x, y, kPageMain, false};
  d.rest_since = now;
  return true;
}

bool dwell_pointer_moved(WindowDwell& d, float x, float y, size_t preset_count, float vw,
                         float vh) {
  using namespace screenshots::area_picker::dwell_menu;
  if (!d.menu) return false;
  switch (pointer_change(*d.menu, x, y, preset_count, vw, vh)) {
    case PointerChange::CloseMenu:
      close_menu(d);
      return true;
    case PointerChange::OpenFlyout:
      d.menu->flyout = true;
      return true;
    case PointerChange::CloseFlyout:
      d.menu->flyout = false;
      return true;
    case PointerChange::None:
      break;
  }
  return false;
}

WindowDwellStep apply_window_dwell(WindowDwell& d, const area_picker::dwell_menu::DwellAction& a,
                                   vexil_app::settings::ScreenshotSettings& settings) {
  using namespace screenshots::area_picker::dwell_menu;
  WindowDwellStep out;
  out.repaint = true;
  if (const std::optional<InMenuAnswer> kept = answer_in_menu(a, settings)) {
    out.save_settings = kept->save_settings;
    if (!kept->page) return out;
    // A page of a menu already closed changes nothing; a changed setting is still saved.
    if (!d.menu) return kept->save_settings ? out : WindowDwellStep{};
    d.menu->page = *kept->page;
    d.menu->flyout = false;
    return out;
  }
  if (a.kind == kApplyFixedPreset) {
    if (a.index >= settings.fixed_size_presets.size()) return {};
    out.with_preset = settings.fixed_size_presets[a.index];
    settings.set_default_fixed_size_preset(out.with_preset->id);
    out.save_settings = true;
  }
  close_menu(d);
  switch (a.kind) {
    case kApplyFixedPreset:
      return out;
    case kCaptureDefault:
    case kCaptureAnnotate:
    case kCapturePin:
      out.run = WindowDwellStep::Run::Capture;
      out.intent = *capture_intent(a.kind);
      break;
    case kTimedCapture:
      out.run = WindowDwellStep::Run::Timed;
      out.delay_secs = shown_delay_secs(settings.timed_delay_secs);
      break;
    case kApplyDefaultFixed:
      if (const auto* preset = settings.default_fixed_size_preset())
        out.with_preset = *preset;
      else
        out = picker_on_frame(state::ShotPickerMode::Area, true, false);
      break;
    case kOpenFixedEditor:
      out = picker_on_frame(state::ShotPickerMode::Area, false, false);
      out.run = WindowDwellStep::Run::FixedEditor;
      return out;
    case kOpenFixedManager:
      out.run = WindowDwellStep::Run::Manager;
      return out;
    case kScrollCapture:
      out = picker_on_frame(state::ShotPickerMode::Scrolling, false, true);
      break;
    case kRecognizeText:
    case kRecognizeRemote:
    case kRecognizeTable:
    case kRecognizeMath:
    case kRecognizeChem:
      out.run = WindowDwellStep::Run::Ocr;
      break;
    case kTranslateConfigured:
    case kTranslateInto:
      out.run = WindowDwellStep::Run::Translate;
      if (a.kind == kTranslateInto) out.lang = a.lang;
      return out;
    case kScanQr:
      out.run = WindowDwellStep::Run::Qr;
      break;
    case kCopyText:
      out.run = WindowDwellStep::Run::OcrClipboard;
      break;
    default:
      return out;
  }
  out.repaint = true;
  out.remember = true;
  return out;
}

WindowDwellStep preset_step(const vexil_app::settings::FixedSizePreset& preset,
                            const vexil_capture::CaptureTarget::Area& window,
                            WindowDwellStep step) {
  using namespace screenshots::area_picker::dwell_menu;
  const uint32_t w = std::max<uint32_t>(preset.width, 8), h = std::max<uint32_t>(preset.height, 8);
  vexil_capture::CaptureTarget::Area area{0, 0, w, h};
  if (preset.x && preset.y) {
    area.x = *preset.x;
    area.y = *preset.y;
  } else {
    area.x = int32_t(int64_t(window.x) + int64_t(window.width / 2) - int64_t(w / 2));
    area.y = int32_t(int64_t(window.y) + int64_t(window.height / 2) - int64_t(h / 2));
  }
  step.area = area;
  step.with_preset.reset();
  if (preset.delay_secs && *preset.delay_secs > 0) {
    step.run = WindowDwellStep::Run::Timed;
    step.delay_secs = uint32_t(std::clamp(std::round(*preset.delay_secs), 1.0f, 60.0f));
    return step;
  }
  step.run = WindowDwellStep::Run::AreaPicker;
  step.mode = state::ShotPickerMode::Area;
  step.fixed = true;
  return step;
}

std::optional<area_picker::dwell_menu::DwellAction> window_dwell_key(
    WindowDwell& d, const area_picker::dwell_menu::DwellKey& key,
    const area_picker::dwell_menu::DwellShortcuts& shortcuts) {
  using namespace screenshots::area_picker::dwell_menu;
  if (!d.menu) return std::nullopt;
  if (key.text == "escape") {
    switch (escape_step(d.menu->page, d.menu->flyout)) {
      case EscapeStep::CloseFlyout:
        d.menu->flyout = false;
        break;
      case EscapeStep::MainPage:
        d.menu->page = kPageMain;
        break;
      case EscapeStep::CloseMenu:
        d.dismissed_at = std::pair{d.menu->x, d.menu->y};
        close_menu(d);
        break;
    }
    return DwellAction{};
  }
  const DwellAction action = menu_key_action(key, d.menu->page, d.menu->flyout, shortcuts);
  if (action.kind == kNone) return std::nullopt;
  if (d.menu->page != kPageMain && !dwell_kinds::works_in_sub_page(action.kind))
    return std::nullopt;
  return action;
}

}  // namespace vexil_ui::windows::screenshots::window_picker
