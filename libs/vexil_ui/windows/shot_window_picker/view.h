// The window picker: one panel per display that dims the screen around the window (or, through
// the accessibility chain, the control) under the pointer; a click or Return captures it, Escape
// or a right click cancels.
#pragma once

#include <QPointF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_ui/windows/pickers/shot_pickers.h"
#include "vexil_ui/windows/shot_window_picker/hover.h"

namespace vexil_ui::windows::shot_window_picker {

// What the picker reads of the system; tests replace them.
struct PickerServices {
  std::function<std::vector<WindowSource>()> list_windows;  // an error gives an empty list
  std::function<std::optional<uint64_t>()> window_under_cursor;
  std::function<std::optional<vexil_capture::Point>()> pointer;
  std::function<bool()> shift_held;
  ChainLookup chain_lookup;  // blocking: run on the worker pool
  // Whether an accessibility bus answers; asked once, off the main thread.
  std::function<bool()> accessibility_trusted;
  // Escape and a right click; without picker monitors nothing is cancelled.
  std::function<void()> cancel;
};
PickerServices default_picker_services();

class ShotWindowPickerView : public PickerWindow {
  Q_OBJECT

 public:
  ShotWindowPickerView(state::AppState& app, QPointF display_origin,
                       PickerServices services = default_picker_services());
  ~ShotWindowPickerView() override;

  const HoverModel& model() const { return model_; }
  QPointF window_origin() const { return window_origin_; }
  bool trusted() const { return trusted_; }
  void set_trusted(bool trusted) { trusted_ = trusted; }

  // One hover refresh (the 16 ms tick); true when something shown changed.
  bool refresh_hover();
  // Captures what the picker points at: stores the last area, closes the pickers and runs the
  // capture after the current event.
  void capture_hovered();
  // The target in this panel's coordinates, as painted.
  std::optional<QRectF> local_target() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void relist_windows();
  ChainLookup async_lookup();

  state::AppState& app_;
  PickerServices services_;
  HoverModel model_;
  QPointF display_origin_;
  QPointF window_origin_;
  QTimer tick_;
  bool trusted_ = false;
  bool fronted_ = false;
  uint64_t lookup_generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One picker per display, recorded in the state; other pickers close first.
void open_window_picker_panels(state::AppState& app,
                               std::function<PickerServices()> services = default_picker_services);

}  // namespace vexil_ui::windows::shot_window_picker
