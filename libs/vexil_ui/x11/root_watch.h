// The root window's size as it changes: a framebuffer resized alone through RandR (no output
// given a mode of the new size) changes the root window but none of Qt's screens.
#pragma once

#include <functional>

class QObject;

namespace vexil_ui::x11 {

// Calls `changed` on the main thread each time the root window changes size, for as long as
// `context` lives. Without an X11 application, nothing.
void on_root_resized(QObject* context, std::function<void()> changed);

}  // namespace vexil_ui::x11
