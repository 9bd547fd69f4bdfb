#include "vexil_ui/windows/recordings/speaker_notes/opener.h"

#include <QPointer>
#include <QWidget>
#include <cstdio>

#include "vexil_capture/own_windows.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/speaker_notes/speaker_notes_view.h"
#include "vexil_ui/windows/recordings/speaker_notes/stacking.h"
#include "vexil_ui/windows/shared/exclusion.h"

namespace vexil_ui::windows::recordings::speaker_notes {

namespace {

NotesFactory& factory() {
  static NotesFactory f;
  return f;
}

struct NotesHold {
  QPointer<QObject> holder;
  QPointer<QWidget> hidden;  // the window the hold took off the screen
};

NotesHold& notes_hold() {
  static NotesHold h;
  return h;
}

}  // namespace

void hold(state::AppState& app, QObject* holder) {
  NotesHold& h = notes_hold();
  h.holder = holder;
  QWidget* live = app.speaker_notes_window.data();
  if (live == nullptr || !live->isVisible()) return;
  h.hidden = live;
  live->hide();
}

void release_hold() {
  NotesHold& h = notes_hold();
  h.holder.clear();
  if (!h.hidden.isNull()) h.hidden->show();
  h.hidden.clear();
}

bool held() { return !notes_hold().holder.isNull(); }

void set_notes_factory(NotesFactory f) { factory() = std::move(f); }

bool open(state::AppState& app) {
  if (held()) return false;
  // A live window stays as it is (shown again if it was hidden): the bars apply this every tick,
  // and activating it each time took the keyboard and the focus from whatever the user was in,
  // a menu of the bar or another program. A handle whose window is gone counts as none.
  if (QWidget* live = app.speaker_notes_window.data()) {
    if (live->isHidden()) live->show();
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
  // Known by it to the recordings, which leave the notes out.
  windows::set_window_role(window, vexil_capture::own_windows::kSpeakerNotesRole);
  window->show();
  follow_focus(window);
  app.speaker_notes_window = window;
  return true;
}

void close(state::AppState& app) {
  if (QWidget* live = app.speaker_notes_window.data()) live->close();
  app.speaker_notes_window.clear();
}

}  // namespace vexil_ui::windows::recordings::speaker_notes
