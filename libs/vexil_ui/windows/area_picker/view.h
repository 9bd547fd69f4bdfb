// The recording area picker: a window titled "Vexil Overlay" over the primary screen, dimmed,
// on which a left drag makes the rectangle to record. It shows the size and screen position, a
// Start button under (or above) a valid rectangle, and confirms with Return or Start; Escape or a
// right click asks the picker watch to cancel. Without a compositor the dimming is drawn over a
// still of the screen taken when the picker opened.
#pragma once

#include <QImage>
#include <QWidget>

#include "vexil_ui/windows/area_picker/state.h"

class QToolButton;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::area_picker {

class AreaPickerView : public QWidget {
  Q_OBJECT

 public:
  explicit AreaPickerView(state::AppState& app);

  // Stores a valid selection and starts the recording, else puts "error-area-min" into the
  // state's last error and stays open. Answers whether it confirmed.
  bool confirm();
  const AreaDrag& drag() const { return drag_; }
  // Where the window's content starts on the screen.
  PointF content_origin() const;
  QToolButton* start_button() const { return start_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void cancel_request();
  void sync_start();

  state::AppState& app_;
  AreaDrag drag_;
  QImage still_;
  QToolButton* start_ = nullptr;
  bool activated_ = false;
  bool orphaned_ = false;  // the state went first: waits to be deleted
};

}  // namespace vexil_ui::windows::area_picker
