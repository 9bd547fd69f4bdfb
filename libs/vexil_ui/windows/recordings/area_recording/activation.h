// What the area pickers do when the program loses or regains the active state while a recording
// plays back in one of them: a plain plan over what each picker holds, carried out by the picker
// code. Losing the active state holds every picker (monitors paused, popovers closed, playback
// goes on); regaining it releases the hold, or brings the pickers back from the mini window.
#pragma once

#include <cstdint>
#include <vector>

namespace vexil_ui::windows::recordings::area_recording {

// What one picker holds, as the plan reads it.
struct PickerHoldView {
  bool held = false;       // put on hold by an earlier loss of the active state
  bool mini_open = false;  // its recording stands behind the mini window
};

enum class ActivationStep : uint8_t {
  Nothing = 0,
  // Only the monitors pause (no picker is left).
  PauseMonitors = 1,
  // Monitors paused; every picker held, its popover closed, redrawn.
  Hold = 2,
  // Every hold cleared, monitors resumed, every picker redrawn.
  Release = 3,
  // The mini window closes and the pickers come back.
  RestoreFromMini = 4,
};

// `region_playback`: some picker holds a recording in playback; `active`: the program became
// active (else it resigned).
ActivationStep plan_activation(bool region_playback, bool active,
                               const std::vector<PickerHoldView>& pickers);

// The mini window's bounds on a display (x, y, w, h in points): centred across it, its bottom 96
// above the display's bottom; (820, 940) without a display. `width` is the window's width.
struct MiniBounds {
  int32_t x = 820;
  int32_t y = 940;
  int32_t width = 280;
  int32_t height = 44;
  friend bool operator==(const MiniBounds&, const MiniBounds&) = default;
};
struct DisplayRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// The first display holding the pointer (edges included), else `primary`, else none.
const DisplayRect* mini_display(const std::vector<DisplayRect>& displays, int32_t px, int32_t py,
                                const DisplayRect* primary);
MiniBounds mini_bounds(const DisplayRect* display, int32_t width = 280);

}  // namespace vexil_ui::windows::recordings::area_recording
