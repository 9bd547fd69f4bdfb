// What the three recording source pickers (display, window, area) share: Return or Enter
// confirms the choice, Escape or a right click asks the picker watch to cancel, a confirmed
// choice closes the picker and starts the recording after the event, and a state that goes first
// leaves the window waiting to be deleted.
#pragma once

#include <QWidget>

class QToolButton;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::pickers {

class SourcePickerView : public QWidget {
  Q_OBJECT

 public:
  explicit SourcePickerView(state::AppState& app);

 protected:
  // The picker's own confirmation (Return, Enter, its Start button).
  virtual void confirm_choice() = 0;
  // A press other than the right button's.
  virtual void press(QMouseEvent* event);
  // The state went first: what the picker stops before it hides.
  virtual void stop_when_orphaned() {}

  // The chosen source is in the settings: saves them, clears the last error, closes this picker
  // and, after this event, the other pickers, then starts the recording (or its countdown).
  void start_recording_with_choice();
  // The watch closes the pickers at its next tick; without monitors nothing asks it to.
  void cancel_request();
  // `button` confirms the choice while the state lives.
  void confirm_on_click(QToolButton* button);
  bool orphaned() const { return orphaned_; }

  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

  state::AppState& app_;

 private:
  bool orphaned_ = false;
};

}  // namespace vexil_ui::windows::pickers
