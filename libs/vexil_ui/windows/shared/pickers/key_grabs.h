// The pickers' keys taken from other programs. While a picker holds the screen, Escape and the
// other keys of the key chain (key_chain.h) pressed with another program's window focused must
// not reach that window as well: the application's own connection grabs them passively on the
// root window. Keys meant for a window of ours still reach it, so only the keys headed for other
// programs are swallowed; the global watch (global_monitor.h) still sees them and raises their
// requests.
#pragma once

namespace vexil_ui::windows::picker_monitors {

// Which keys a grab takes: every picker key, or Escape alone (a scrolling capture, whose
// target window still takes the arrows and letters the user types). `EscapeAlone` also leaves
// every other key to the program's own windows (a take's countdown, while the user may be typing
// into the speaker notes).
enum class KeyGrab { PickerKeys, EscapeOnly, EscapeAlone };

// Grabs the keys of `keys` (released first when some are held). Nothing without an X display.
// Main thread.
void grab_picker_keys(KeyGrab keys);
// The last grab again, after a release for a pause (nothing when no grab was asked since the
// last `end_picker_key_grab`).
void resume_picker_keys();
// Gives the keys back for a pause; `resume_picker_keys` takes them again.
void pause_picker_keys();
// Gives the keys back for good (the monitors are removed).
void end_picker_key_grab();

}  // namespace vexil_ui::windows::picker_monitors
