// The capture layer's points are the points Qt draws in: it is told the pixels per point of each
// screen as Qt has them, at once and again whenever a screen comes, goes or changes.
#pragma once

namespace vexil_ui::x11 {

// Hands Qt's screen scales to the capture layer and keeps them current (once per application;
// without an application, nothing).
void follow_screen_scales();

}  // namespace vexil_ui::x11
