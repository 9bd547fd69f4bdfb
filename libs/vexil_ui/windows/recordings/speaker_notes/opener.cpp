#include "vexil_ui/windows/recordings/speaker_notes/opener.h"

#include <cstdio>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/speaker_notes/view.h"

namespace vexil_ui::windows::recordings::speaker_notes {

namespace {

NotesFactory& factory() {
  static NotesFactory f;
  return f;
}

}  // namespace

void set_notes_factory(NotesFactory f) { factory() = std::move(f); }

bool open(state::AppState& app) {
  // A live window is brought forward; a handle whose window is gone counts as none.
  if (QWidget* live = app.speaker_notes_window.data()) {
    live->show();
    live->raise();
    live->activateWindow();
    return false;
  }
  app.speaker_notes_window.clear();
  auto made = factory() ? factory()(app)
                        : vexil_core::Result<QWidget*, std::string>(
                              static_cast<QWidget*>(new SpeakerNotesView(app)));
  if (!made.ok() || made.value() == nullptr) {
    const std::string why = made.ok() ? std::string("no window") : made.error();
    std::fprintf(stderr, "open speaker notes failed: %s\n", why.c_str());
    return false;
  }
  QWidget* window = made.value();
  window->show();
  app.speaker_notes_window = window;
  return true;
}

void close(state::AppState& app) {
  if (QWidget* live = app.speaker_notes_window.data()) live->close();
  app.speaker_notes_window.clear();
}

}  // namespace vexil_ui::windows::recordings::speaker_notes
