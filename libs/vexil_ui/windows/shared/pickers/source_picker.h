// What the three recording source pickers (display, window, area) share: Return or Enter
// confirms the choice, Escape or a right click asks the picker watch to cancel, a confirmed
// choice closes the picker and starts the recording after the event, and a state that goes first
// leaves the window waiting to be deleted.
#pragma once

#include <QWidget>

class QTimer;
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
  // Takes the keyboard, so Return and Escape reach the picker whichever window had the focus. A
  // window the server has not made viewable yet cannot hold a grab (a busy machine maps it well
  // after it showed): the grab is tried again every tick until it holds, for a second at most,
  // and the global key watch is told whether it held (until then it takes the keys itself).
  void take_keyboard();

  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  state::AppState& app_;

 private:
  bool try_keyboard_grab();
  void let_keyboard_go();

  bool orphaned_ = false;
  QTimer* grab_retry_ = nullptr;
  int grab_tries_ = 0;
};

}  // namespace vexil_ui::windows::pickers
