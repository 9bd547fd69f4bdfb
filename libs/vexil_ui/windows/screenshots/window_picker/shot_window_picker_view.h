// The window picker: one panel per display that dims the screen around the window (or, through
// the accessibility chain, the control) under the pointer; a click or Return captures it, Escape
// or a right click cancels. Resting the pointer on a window opens the dwell menu of capture
// options for it.
#pragma once

#include <QImage>
#include <QPointF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/layout.h"
#include "vexil_ui/windows/screenshots/window_picker/dwell.h"
#include "vexil_ui/windows/screenshots/window_picker/hover.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"

namespace vexil_ui::flow {
struct ShotImage;
}

namespace vexil_ui::windows::screenshots::window_picker {

class ShotWindowPickerView : public PickerWindow {
  Q_OBJECT

 public:
  ShotWindowPickerView(
      state::AppState& app, QPointF display_origin,
      pickers::WindowPickerServices services = pickers::default_window_picker_services());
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

  // The dwell menu: its state and items as laid out, and an action as its rows, chips, keys and
  // the application-wide key path send it.
  const WindowDwell& dwell() const { return dwell_; }
  const std::vector<area_picker::dwell_menu::MenuItem>& menu_items() const { return menu_items_; }
  void apply_dwell(dwell_kinds::DwellKind action) override;
  void apply_dwell_action(const area_picker::dwell_menu::DwellAction& action);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void relist_windows();
  // Whether the server lists `id` no more.
  bool window_closed(uint64_t id) const;
  // The frozen pixels of `rect` (global) on this panel's display; null without a still.
  std::shared_ptr<const flow::ShotImage> frozen_area(
      const vexil_capture::CaptureTarget::Area& rect) const;
  ChainLookup async_lookup();
  // The dwell side (shot_window_picker_view_dwell.cpp): the 16 ms check, the menu's items laid
  // out again, a press or key taken by the open menu, its painting, and the step an action ends
  // in, run on the window under the pointer.
  void tick_dwell();
  void relayout_menu(std::optional<std::pair<float, float>> pointer);
  bool press_menu(QPointF at);
  bool key_menu(const QKeyEvent& event);
  void paint_menu(QPainter& painter);
  void run_dwell_step(WindowDwellStep step);

  state::AppState& app_;
  pickers::WindowPickerServices services_;
  HoverModel model_;
  QPointF display_origin_;
  QPointF window_origin_;
  QTimer tick_;
  QImage still_;
  bool trusted_ = false;
  WindowDwell dwell_;
  std::vector<area_picker::dwell_menu::MenuItem> menu_items_;
  bool fronted_ = false;
  uint64_t lookup_generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One picker per display, recorded in the state; other pickers close first.
void open_window_picker_panels(state::AppState& app,
                               std::function<pickers::WindowPickerServices()> services =
                                   pickers::default_window_picker_services);

}  // namespace vexil_ui::windows::screenshots::window_picker
