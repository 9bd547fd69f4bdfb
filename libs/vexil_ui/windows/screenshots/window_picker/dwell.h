// The dwell menu on the window picker without Qt: resting the pointer on a framed window opens
// it, page changes and settings stay in the menu, and every other action closes it and becomes
// a step the panel runs on the window under the pointer (a capture, a timed shot, the area
// picker on the window's frame, text recognition, ...).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "vexil_app/settings/screenshot.h"
#include "vexil_capture/target.h"
#include "vexil_ui/state/flow_state.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/layout.h"

namespace vexil_ui::windows::screenshots::window_picker {

// The panel's dwell timer and open menu (window points).
struct WindowDwell {
  std::optional<area_picker::dwell_menu::DwellMenu> menu;
  float rest_x = 0, rest_y = 0;
  std::chrono::steady_clock::time_point rest_since;
  bool resting = false;
  // Where Escape closed the menu: it does not come back while the pointer stays there.
  std::optional<std::pair<float, float>> dismissed_at;
};

// One tick: with the dwell setting on (snapped as on the area picker) and a window framed, a
// pointer resting within 6 points for the dwell time opens the menu there; the setting off
// closes an open menu. True when the menu opened or closed.
bool dwell_tick(WindowDwell& d, std::optional<std::pair<float, float>> pointer, bool framed,
                uint32_t dwell_setting_ms, std::chrono::steady_clock::time_point now);

// The pointer moved over the panel with the menu open: more than 28 points from the anchor
// outside the menu closes it; the OCR row opens the flyout and leaving its zone closes it. True
// when something changed.
bool dwell_pointer_moved(WindowDwell& d, float x, float y, size_t preset_count, float view_width,
                         float view_height);

// What the panel does for a closing action, on the frame of the window under the pointer.
struct WindowDwellStep {
  enum class Run : uint8_t {
    None,          // nothing more (the menu changed, or an action without effect)
    Capture,       // the window captured at once with `intent`
    Timed,         // a timed shot of `area` (or of the window) after `delay_secs`
    AreaPicker,    // the area picker in `mode` on `area` (or the window's frame)
    FixedEditor,   // the area picker on the frame with its fixed-size editor open
    Manager,       // the fixed-size presets manager (no window needed)
    Ocr,           // text recognition of the window
    OcrClipboard,  // recognised text to the clipboard
    Qr,            // QR codes of the window
    Translate,     // translation of the window
  };
  Run run = Run::None;
  state::ShotIntent intent = state::ShotIntent::Default;
  uint32_t delay_secs = 0;
  state::ShotPickerMode mode = state::ShotPickerMode::Area;
  bool fixed = false;    // the area picker's box keeps its size
  bool confirm = false;  // the area picker starts on the frame (scrolling)
  // The frame to work on; none: the window's frame.
  std::optional<vexil_capture::CaptureTarget::Area> area;
  // Kinds 5 and 8: the preset `preset_step` places on the window once it is known.
  std::optional<vexil_app::settings::FixedSizePreset> with_preset;
  std::optional<vexil_app::settings::TranslateLang> lang;  // kind 20's choice
  bool remember = false;       // the window's frame becomes the last area
  bool save_settings = false;  // a setting changed
  bool repaint = false;
};

// Runs `action` on the menu: kinds 3, 4, 6, 7, 12, 19 and 21 change the page or a setting and
// keep it open; kind 8 with an index past the presets does nothing; every other kind closes the
// menu and answers the step to run.
WindowDwellStep apply_window_dwell(WindowDwell& d,
                                   const area_picker::dwell_menu::DwellAction& action,
                                   vexil_app::settings::ScreenshotSettings& settings);

// A preset's step against the window's frame: its size (each side at least 8) placed at its own
// position when it has both coordinates, else centred on the window; a preset with a delay gives
// a timed shot (1 to 60 s), else the area picker on that frame with a fixed box.
WindowDwellStep preset_step(const vexil_app::settings::FixedSizePreset& preset,
                            const vexil_capture::CaptureTarget::Area& window, WindowDwellStep step);

// A key with the menu open: the area picker's letters and shortcuts, where a sub-page takes only
// the kinds that keep the menu (of the letters, L); Escape closes the flyout, else goes back to
// the main page, else closes the menu. None for a key the menu has no use for.
std::optional<area_picker::dwell_menu::DwellAction> window_dwell_key(
    WindowDwell& d, const area_picker::dwell_menu::DwellKey& key,
    const area_picker::dwell_menu::DwellShortcuts& shortcuts);

}  // namespace vexil_ui::windows::screenshots::window_picker
