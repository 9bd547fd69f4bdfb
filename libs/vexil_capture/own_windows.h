// The program's own windows by kind. Each carries its role (WM_WINDOW_ROLE on X11), by which the
// capture code, the sharing rules and the pickers know it; its title is for the user only and
// never decides anything. One table says what each kind is for the capture rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexil_capture::own_windows {

enum class Kind : uint8_t {
  PickerPanel,        // a picker over a screen ("Vexil Overlay", or followed by its display)
  Shot,               // a screenshot picker's panel or a window badge
  Camera,             // the camera bubble
  AreaGuide,          // the red frame around a recorded area
  ShotToast,          // a short notice
  ShotScroll,         // the scrolling capture's bar
  ShotOverlay,        // the result card after a screenshot
  ShotOverlayToast,   // a notice over the result card
  ShotScrollPreview,  // the scrolling capture's preview
  ShotOcr,            // the text recognition window
  ShotMenu,           // a pop-up menu of the screenshot windows
  ShotPin,            // a pinned screenshot
  RecordBar,          // the bar during a recording
  RegionMini,         // the small window that keeps an area clip
};

// The role a window of `kind` carries. A picker panel over one display: picker_panel_role(display).
std::string_view role(Kind kind);
std::string picker_panel_role(uint32_t display);

// The kind a role names ("Vexil Overlay 2" is a PickerPanel); white space at both ends ignored.
std::optional<Kind> kind_of_role(std::string_view role);

// What the capture rules do with each kind:
// - an overlay is left out of every window list, still and window pick (it stands over what is
//   captured, and lets the pointer through while a window is picked);
// - capture interface is hidden from screen sharing unless a recording or the user asks for it.
bool is_overlay(Kind kind);
bool is_capture_interface(Kind kind);
// Overlays the pointer passes through while the window under it is looked for.
bool ignores_pointer_when_picking(Kind kind);

// The role of the settings window, which the capture rules always let in (its title is in the
// user's language and names the program).
inline constexpr const char* kSettingsRole = "Settings";

// The role of the speaker notes, a prompter for the user that recordings leave out.
inline constexpr const char* kSpeakerNotesRole = "Vexil Speaker Notes";

// The title our windows show the user where no other title fits.
inline constexpr const char* kPlainTitle = "Glimmet";

}  // namespace vexil_capture::own_windows
