// The speaker notes stand above every window, but not over a window of ours the user works in:
// while one of those has the focus (Settings, an editor, a question), the notes step under it, and
// they stand above everything again once the focus goes to the notes, to our bars or to another
// program. Main thread.
#pragma once

class QWidget;

namespace vexil_ui::windows::recordings::speaker_notes {

// Makes `notes` follow the focus from now on, starting with the window that has it now.
void follow_focus(QWidget* notes);

}  // namespace vexil_ui::windows::recordings::speaker_notes
