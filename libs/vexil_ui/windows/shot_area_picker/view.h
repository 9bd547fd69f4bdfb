// The panel of one display: paints the layout's items over the frozen still and routes the
// pointer and keys to the picker state. Release hands the selection to the capture run; Escape
// and a right click close every picker.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

#include "vexil_ui/windows/shot_area_picker/layout.h"
#include "vexil_ui/windows/shot_area_picker/state.h"

class QTimer;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::shot_area_picker {

class ShotAreaPickerView : public QWidget {
 public:
  // `app` may be null (tests): the hand-over then only closes the panel.
  ShotAreaPickerView(state::AppState* app, PickerState state, QWidget* parent = nullptr);

  const PickerState& picker() const { return state_; }
  // Takes the keyboard, retried every 16 ms for up to 1 s; answers at once whether the first
  // try held.
  bool grab_keys();
  bool keys_grabbed() const { return keys_grabbed_; }
  // The hole shield: clicks inside `hole` (global points) reach the windows below; none closes
  // the hole. While input is injected (IGNORE_MOUSE_DEPTH above 0) the whole panel lets clicks
  // through, until a sync after it ended.
  void set_hole(const std::optional<Area>& hole);

  // The hand-over of a finished selection, 32 ms after the panel hid (tests replace it).
  std::function<void(Handover)> on_handover;
  // The clock of the 16 ms tick (tests step it).
  std::function<std::chrono::steady_clock::time_point()> clock = [] {
    return std::chrono::steady_clock::now();
  };
  // Escape, a right click: every picker closes.
  std::function<void()> on_dismiss;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void apply(Outcome outcome);
  void relayout();
  void finish();
  void close_all();
  void cancel();

  QPointer<state::AppState> app_;
  PickerState state_;
  QPixmap still_;
  std::vector<Item> items_;
  QTimer* grab_retry_ = nullptr;
  QTimer* tick_ = nullptr;
  int grab_tries_ = 0;
  bool keys_grabbed_ = false;
};

}  // namespace vexil_ui::windows::shot_area_picker
