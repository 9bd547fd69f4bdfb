// The keyboard focus given back when the window of ours that had it goes: with no window manager,
// or one that leaves the focus nowhere, it would fall to the pointer's root, and keys would reach
// only the window under the pointer.
#pragma once

namespace vexil_ui::windows {

// From now on, a window of ours that hides with the focus, leaving it nowhere, hands it to the
// window of ours that had it before (the last one active that still shows), else to the topmost
// one shown. Another program that took the focus keeps it, and a window that had no focus leaves
// it where it is. Once is enough; later calls do nothing.
void give_focus_back_when_windows_go();

}  // namespace vexil_ui::windows
