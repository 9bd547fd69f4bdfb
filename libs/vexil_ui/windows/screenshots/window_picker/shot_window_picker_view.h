// The window picker: one panel per display that dims the screen around the window (or, through
// the accessibility chain, the control) under the pointer; a click or Return captures it, Escape
// or a right click cancels.
#pragma once

#include <QImage>
#include <QPointF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/window_picker/hover.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"

namespace vexil_ui::flow {
struct ShotImage;
}

namespace vexil_ui::windows::screenshots::window_picker {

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
  // Whether a compositing manager blends translucent windows over the live desktop.
  std::function<bool()> compositing;
  // A frozen still of the screen area in global pixels (null image on failure); taken when
  // nothing blends the panel, so the user sees their windows under the mask.
  std::function<QImage(const QRect& area)> still;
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
  // What the panel paints under its mask: the desktop's frozen still, or (null) the live
  // desktop through a translucent panel.
  void set_still(QImage still) { still_ = std::move(still); }
  const QImage& still() const { return still_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void relist_windows();
  // Whether the server lists `id` no more.
  bool window_closed(uint64_t id) const;
  // The frozen pixels of `rect` (global) on this panel's display; null without a still.
  std::shared_ptr<const flow::ShotImage> frozen_area(
      const vexil_capture::CaptureTarget::Area& rect) const;
  ChainLookup async_lookup();

  state::AppState& app_;
  PickerServices services_;
  HoverModel model_;
  QPointF display_origin_;
  QPointF window_origin_;
  QTimer tick_;
  QImage still_;
  bool trusted_ = false;
  bool fronted_ = false;
  uint64_t lookup_generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One picker per display, recorded in the state; other pickers close first.
void open_window_picker_panels(state::AppState& app,
                               std::function<PickerServices()> services = default_picker_services);

}  // namespace vexil_ui::windows::screenshots::window_picker
