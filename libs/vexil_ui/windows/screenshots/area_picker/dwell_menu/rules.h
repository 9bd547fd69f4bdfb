// The dwell menu's rules that both screenshot pickers follow, without Qt: what a pointer move
// over an open menu changes, how Escape steps back, the actions answered with the menu left up,
// the capture intents and the input the menu is laid out from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "vexil_app/settings/screenshot.h"
#include "vexil_ui/state/flow_state.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/layout.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

// What a pointer move over a W × V panel changes on the open `menu`.
enum class PointerChange : uint8_t { None, CloseMenu, OpenFlyout, CloseFlyout };

// Outside the menu (with its flyout and the bridge) and more than 28 points from the anchor the
// menu closes; on the main page the flyout opens on the OCR row itself and closes once the
// pointer has left the OCR zone (the bridge to the flyout only keeps it open).
PointerChange pointer_change(const DwellMenu& menu, float x, float y, size_t preset_count,
                             float view_width, float view_height);

// Escape with the menu open steps back one level: the open flyout closes, else a sub-page goes
// back to the main page, else the menu closes.
enum class EscapeStep : uint8_t { CloseFlyout, MainPage, CloseMenu };
EscapeStep escape_step(DwellPage page, bool flyout);

// An action answered with the menu left up: a page to show (none: the page stays) and whether
// `settings` changed and is to be saved.
struct InMenuAnswer {
  std::optional<DwellPage> page;
  bool save_settings = false;
};

// The page kinds and the settings the menu writes (the delay and no default fixed size, both back
// to the main page; the scroll axis on its page), written to `settings`; none for every other
// kind.
std::optional<InMenuAnswer> answer_in_menu(const DwellAction& action,
                                           vexil_app::settings::ScreenshotSettings& settings);

// The shot intent of a capture kind (the default, annotate, pin); none for the others.
std::optional<state::ShotIntent> capture_intent(DwellKind kind);

// What the menu shows now: the open `menu` (none: closed), the settings' delay, scroll axis,
// default preset, preset names and translation target, on a W × V panel with the pointer there.
MenuInput menu_input(const std::optional<DwellMenu>& menu,
                     const vexil_app::settings::ScreenshotSettings& settings, float view_width,
                     float view_height, std::optional<std::pair<float, float>> pointer);

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
