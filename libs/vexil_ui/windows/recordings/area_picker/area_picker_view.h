// The recording area picker: a window with the role "Vexil Overlay" over the primary screen, dimmed,
// on which a left drag makes the rectangle to record. It shows the size and screen position, a
// Start button under (or above) a valid rectangle, and confirms with Return or Start; Escape or a
// right click asks the picker watch to cancel. Without a compositor the dimming is drawn over a
// still of the screen taken when the picker opened.
#pragma once

#include <QImage>

#include "vexil_ui/windows/recordings/area_picker/state.h"
#include "vexil_ui/windows/shared/pickers/source_picker.h"

class QToolButton;

namespace vexil_ui::windows::recordings::area_picker {

class AreaPickerView : public pickers::SourcePickerView {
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
  void confirm_choice() override { confirm(); }
  // A left press starts a new rectangle.
  void press(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void sync_start();

  AreaDrag drag_;
  QImage still_;
  QToolButton* start_ = nullptr;
  bool activated_ = false;
};

}  // namespace vexil_ui::windows::recordings::area_picker
