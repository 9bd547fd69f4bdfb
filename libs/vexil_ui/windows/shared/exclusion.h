// Keeping the program's own windows out of its screenshots. X11 has no per-window sharing type:
// each top-level window is marked shown or excluded, and a still is taken while the excluded
// windows are off the screen (`hide_excluded_for_still`), except windows a tiling manager lays out.
// Pins stay on the screen where the still can paint them out of its picture from the other
// windows' own (vexil_capture/x11/still_compose.h).
// Recordings read the screen continuously: their stream paints our windows out of each frame
// (vexil_capture/x11/paint_out.h).
#pragma once

#include <QRect>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "vexil_capture/own_windows.h"

class QWidget;

namespace vexil_app::settings {
enum class RecordSource : uint8_t;
}  // namespace vexil_app::settings

namespace vexil_ui::state {
enum class RecordPhase : uint8_t;
class AppState;
struct CaptureSharing;
}  // namespace vexil_ui::state

namespace vexil_ui::windows {

enum class SharingType : uint8_t { None = 0, ReadOnly = 1 };

// A role of the capture interface (own_windows::is_capture_interface), white space at both ends
// ignored.
bool is_capture_ui_title(const QString& title);

struct SharingFlags {
  bool recording_active = false;
  bool bar_shareable = false;
  bool include_own_windows = false;
  int64_t bar_window_number = 0;
};

// What a recording lets into captures: the capture UI while its phase is active (Countdown to
// Saving), the bar unless `hide_vexil` keeps it out or the recorded window is the bar itself.
struct CaptureExclusion {
  bool recording_active = false;
  bool bar_shareable = false;
};
CaptureExclusion capture_exclusion(state::RecordPhase phase,
                                   vexil_app::settings::RecordSource last_source,
                                   std::optional<uint64_t> last_window, int64_t bar_window,
                                   bool hide_vexil);

// Computes the flags from the state, stores them in its `sharing` and marks the windows again.
// Main thread.
void sync_capture_exclusion(state::AppState& app);

// The flags as `sharing` holds them now (include_own_windows from the screenshot setting's copy).
SharingFlags sharing_flags(const state::CaptureSharing& sharing);
// The sharing the windows are marked by: the application context installs its state's as it
// starts and clears it as it goes.
void install_sharing(const state::CaptureSharing* sharing);
// The flags of the installed sharing; all off without one.
SharingFlags current_sharing_flags();
// Records `window` in `sharing` as the bar window (the last one styled as a bar).
void note_bar_window(state::CaptureSharing& sharing, int64_t window);

// Whether `title` is the Settings window's title in either catalogue language ("Settings",
// looked up again whenever the catalogues change).
bool is_settings_title(const QString& title);

// The rule for one window, known by `name`, its role (`window_role`): settings always shown; with
// "Capture Glimmet" off (and no recording running) every other window kept out; else the bar (by
// id), the record bar, the area guide and untitled windows under 400 × 400 follow the bar flag;
// other non-capture-UI windows are shown; the OCR window follows the recording or the
// include-own-windows flag; the rest of the capture UI follows the recording flag.
SharingType sharing_for(const QString& name, QSizeF size, int64_t window_id,
                        const SharingFlags& flags);

// The name a window of the capture UI is known by (one of the names `is_capture_ui_title`
// knows), kept apart from the title the user sees in the window manager's lists; also set as the
// window's WM_WINDOW_ROLE, by which the capture code tells our windows apart.
void set_window_role(QWidget* window, const char* role);
// Marks `window` as one of ours of `kind` (its role); an untitled window is titled "Glimmet".
void set_window_kind(QWidget* window, vexil_capture::own_windows::Kind kind);
// The same for a picker's panel over the display `display`.
void set_picker_panel_window(QWidget* window, uint32_t display);
// The window's role, else its title.
QString window_role(const QWidget* window);

// The mark a top-level window carries (a dynamic property); windows never marked count as shown.
SharingType window_sharing(const QWidget* window);
void set_window_sharing(QWidget* window, SharingType type);

// Marks every top-level window of the application by `sharing_for`; the tray icon (embedded in
// the panel's tray, never over the screen's content) always shows. Main thread only.
void apply_window_sharing();
// Qt's tray icon window (its class QSystemTrayIconSys): a window embedded in the panel's tray.
bool is_tray_icon_window(const QWidget* w);

// A window holding the keyboard grab carries this property set to true: unmapping it for a still
// ends its grab on the server, so the grab is taken again when the window is mapped back.
inline constexpr char kHoldsKeyboardGrab[] = "vexil_holds_keyboard_grab";

// While alive, the excluded windows that were mapped are unmapped; releasing it maps exactly
// those again, without activating them, and shows the windows opened meanwhile through
// `show_unless_held`. Guards nest.
class StillExclusion;
// A still only needs our windows out of its pixels; a run of frames (a scrolling capture, an area
// take) also needs the pointer and the wheel to reach what lies under them while it lasts.
enum class OffScreenFor { Still, Run };
StillExclusion hide_excluded_for_still();
StillExclusion hide_excluded_over(const std::optional<QRect>& area,
                                  const std::function<bool(const QWidget*)>& stays,
                                  OffScreenFor purpose);

class StillExclusion {
 public:
  StillExclusion();
  ~StillExclusion();
  StillExclusion(StillExclusion&&) noexcept;
  StillExclusion& operator=(StillExclusion&&) noexcept;
  StillExclusion(const StillExclusion&) = delete;
  StillExclusion& operator=(const StillExclusion&) = delete;

  // Maps the windows again now (the destructor then does nothing).
  void release();
  // How many windows were kept out of the still: taken off the screen, or left on it and
  // painted out of the still's picture.
  int hidden_count() const;

  struct State;

 private:
  friend StillExclusion hide_excluded_over(const std::optional<QRect>& area,
                                           const std::function<bool(const QWidget*)>& stays,
                                           OffScreenFor purpose);
  std::unique_ptr<State> state_;
};

// Marks the windows (`apply_window_sharing`), unmaps the excluded ones (keeping their window
// manager state) and waits one X round trip; those whose map still waits for the window manager
// are left to the grab. The grab of the still then waits, on its own thread, until they and
// their managers' frames are off the screen (taking off the pending ones once mapped) and what
// lay under them is drawn again. Never waits for the manager itself. Main thread only; off it,
// or without an X11 display, the guard holds nothing.
[[nodiscard]] StillExclusion hide_excluded_for_still();
// The same for the excluded windows over `area` (global coordinates; every one without it) that
// `stays` does not keep: a scrolling capture holds it over its area for the whole run.
[[nodiscard]] StillExclusion hide_excluded_over(const std::optional<QRect>& area,
                                                const std::function<bool(const QWidget*)>& stays,
                                                OffScreenFor purpose = OffScreenFor::Still);

// Whether `window` holds a tile of a tiling window manager (i3): the manager would give its room
// to other programs' windows while it is off the screen, and they would lay themselves out again
// for every capture, so it stays on the screen (and in the still). Main thread.
bool keeps_its_tile(const QWidget* window);

// True while a `StillExclusion` holds the screen.
bool still_exclusion_active();

// Shows `window`, or, while a still is being taken and the window is to stay out of it, keeps it
// for the release of the guard.
void show_unless_held(QWidget* window);

}  // namespace vexil_ui::windows
