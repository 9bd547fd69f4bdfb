// The canvas of an editor window: the picture fitted, zoomed and panned inside it, over a
// checkerboard where the output can be transparent. The wheel pans, a touchpad's pixel scroll
// and Ctrl+wheel zoom about the pointer; a drag on empty canvas while zoomed (or with Space
// held) pans. The picture is scaled once per picture, zoom or size into a pixmap and paint draws
// only the exposed rectangle. A picture of more than a megapixel is scaled on the worker pool;
// until that lands, the exposed part is drawn straight from the picture (sampled, not smoothed,
// when the picture is many times larger than the canvas shows it).
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

struct PreviewSlot;

class CanvasView : public QWidget {
 public:
  // `changed` runs after an input changed the state (the window syncs its frame).
  CanvasView(AnnotateState& state, const theme::ThemePalette& palette,
             std::function<void()> changed, QWidget* parent = nullptr);

  // The picture shown: BGRA pixels kept alive while shown.
  void set_picture(Pixels pixels, Size size);
  // A picture shown only while a drag goes on: drawn straight from its pixels (no scaled copy),
  // and only `dirty` (canvas px) is painted again.
  void set_live_picture(Pixels pixels, Size size, QRect dirty);
  void set_palette(const theme::ThemePalette& palette);
  // Records the bounds in window px; true when they moved or changed size.
  bool record_bounds();
  // Runs once, after the first paint that drew a picture (measurements).
  void on_first_picture_paint(std::function<void()> fn) { first_paint_ = std::move(fn); }
  // Runs when the layers shown changed (a drag drew or moved something).
  void on_layers_changed(std::function<void()> fn) { layers_changed_ = std::move(fn); }
  // Runs when the colour readout changed (the pointer moved onto another colour or left).
  void on_readout_changed(std::function<void()> fn) { readout_changed_ = std::move(fn); }
  // The pixels shown now (the composed picture, or a drag's live picture).
  const Pixels& shown_pixels() const { return pixels_; }
  bool shows_live_picture() const { return live_; }
  // Where the whole picture lies, in canvas px (it may reach beyond the canvas when zoomed).
  QRect picture_rect() const { return picture_rect_local(); }
  // True while a scaled copy of the picture is being made on the worker pool.
  bool scaling() const { return scaling_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  QRect picture_rect_local() const;
  // Where the picture lies in the canvas, unrounded.
  QRectF picture_rect_exact() const;
  // The device pixels the picture covers on the canvas now.
  QSize picture_pixels() const;
  // Repaints where the text-band marker was and is.
  void show_band_marker();
  void ensure_scaled(const QSize& target);
  // Starts scaling the picture to `target` on the worker pool.
  void scale_in_background(const QSize& target);
  // Starts sampling a very large picture down to a preview on the worker pool.
  void start_preview();
  // The preview once it is made and large enough to show the picture at `shown` without
  // enlarging it; null otherwise.
  QImage preview_for(const QSize& shown) const;
  void changed();
  void pointer_outcome(bool recompose, bool redraw);
  void update_cursor();
  // The select tool's cursor over what lies under the pointer (a layer, a resize handle).
  Qt::CursorShape hover_cursor() const;
  // The crop tool's cursor: a handle's resize, a move inside the rectangle, else a cross.
  Qt::CursorShape crop_cursor() const;
  void paint_marks(QPainter& painter);

  AnnotateState& state_;
  theme::ThemePalette palette_;
  std::function<void()> changed_;
  std::function<void()> first_paint_;
  std::function<void()> layers_changed_;
  std::function<void()> readout_changed_;
  Pixels pixels_;
  QImage image_;
  bool live_ = false;
  // The picture at the size shown (drawn as it is: no conversion on the main thread).
  QImage scaled_;
  bool scaled_valid_ = false;
  // The scaling job in flight: its number (a newer picture or size drops older results).
  uint64_t scale_job_ = 0;
  bool scaling_ = false;
  QSize scaling_target_;
  // A very large picture sampled down on the worker pool as soon as it is set: until its scaled
  // copy lands, the canvas draws from it rather than reading the whole picture on the main thread.
  std::shared_ptr<PreviewSlot> preview_;
  // Where the text-band marker was last painted (empty when none).
  QRect marker_shown_;
  QElapsedTimer clicks_;
  QPointF last_press_;
  int click_count_ = 0;
};

}  // namespace vexil_ui::windows::screenshots::editor::canvas
