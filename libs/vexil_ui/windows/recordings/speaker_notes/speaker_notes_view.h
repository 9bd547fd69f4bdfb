// The speaker notes window: a small rounded prompter beside the record bar. Its header holds the
// lock, the title, what a recording does with the notes and the close button ("notes-close");
// the body ("notes-body") scrolls the notes, edited in place with the pointer, a few keys, the
// clipboard and the input method. Every change is saved at once; Escape or the close button
// switches the notes off. Main thread only.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/recordings/speaker_notes/state.h"

class QLabel;
class QScrollArea;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::speaker_notes {

class NotesArea;

class SpeakerNotesView : public QWidget, public text::textinput::InputHost {
  Q_OBJECT

 public:
  explicit SpeakerNotesView(state::AppState& app);

  const NotesEditor& editor() const { return editor_; }
  NotesEditor& editor() { return editor_; }
  // The text area that takes the keys and the pointer.
  QWidget* area() const;
  // Saves the text into the settings, tells the state and repaints.
  void store();
  // Switches the notes off (saved), closes the window and forgets its handle after this event.
  void close_notes();
  // Whether a recording of the current source would show the window.
  bool visible_in_recording_now() const;
  // The texts of the header's note and of the placeholder as shown now.
  QString note_text() const;
  QString placeholder_text() const;

  void set_input_sel(size_t anchor, size_t caret) override;

  // What starts a window move once a press in the empty part travels (tests watch it); none: the
  // window manager's move.
  void set_move_starter(std::function<void(QWidget*)> starter) {
    move_starter_ = std::move(starter);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  // Beside the record bar, within the work area of the monitor the bar stands on.
  void place_beside_bar();

  state::AppState& app_;
  NotesEditor editor_;
  NotesArea* area_ = nullptr;
  QScrollArea* body_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* note_ = nullptr;
  QWidget* header_ = nullptr;
  bool translucent_ = false;
  bool orphaned_ = false;
  std::optional<QPointF> press_at_;  // a left press in the empty part, not yet a move
  double placed_for_ = 0;            // the record bar's width the notes were placed beside
  QPoint placed_at_;                 // where this program last put the window
  std::function<void(QWidget*)> move_starter_;
};

}  // namespace vexil_ui::windows::recordings::speaker_notes
