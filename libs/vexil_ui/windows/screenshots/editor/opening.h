// A picture on its way to a new editor: a large file or package takes seconds to read and decode
// before the editor can be built. When it is not there after a moment, a window stands where the
// editor will open, saying the picture is opening, with a running bar. The editor built next takes
// that window's place and it goes as the editor shows; a picture that is refused takes it away.
// Main thread only.
#pragma once

#include <QPointer>
#include <cstdint>

class QWidget;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::editor {

// A picture is on its way to an editor: the window shows after kOpeningShownAfterMs unless it
// arrived or was refused first. Answers the picture's token.
inline constexpr int kOpeningShownAfterMs = 150;
uint64_t begin_opening(state::AppState& app);
// The picture arrived and goes to the editor opened next.
void hand_opening_to_next_editor(uint64_t token);
// The picture was refused (or went elsewhere): its window goes.
void end_opening(uint64_t token);

// For the editor being built: the window of the oldest picture handed on, which it replaces (none
// when no window was shown). The caller closes it once the editor shows.
QPointer<QWidget> take_opening_window();
// An open that ends without an editor: the windows handed on go.
void drop_handed_openings();

}  // namespace vexil_ui::windows::screenshots::editor
