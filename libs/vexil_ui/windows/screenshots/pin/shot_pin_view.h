// The pinned shot's window: the image with its close and edit buttons, the control bar shown
// on hover (drag handle, zoom out, zoom in, opacity), the edge and corner resize, and the
// right-click menu, a pop-up of its own. The geometry is layout.h's; this class paints it and
// turns pointer events into its actions. Main thread only.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "vexil_ui/windows/screenshots/pin/layout.h"
#include "vexil_ui/windows/screenshots/pin/state.h"

namespace vexil_ui {
struct RenderImage;
}
namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::pin {

class ShotPinView : public QWidget {
  Q_OBJECT

 public:
  // The save dialog: the folder offered and the suggested name in, the chosen path out (none:
  // cancelled). Tests replace it; the default is the desktop's file dialog.
  using SaveChooser = std::function<std::optional<std::filesystem::path>(
      QWidget* parent, const std::filesystem::path& folder, const QString& name)>;
  static SaveChooser& save_chooser();

  // `display` is the drawn copy, or the shot itself until a display copy of display_width x
  // display_height arrives through set_display. `sized`, when given, is the image at the
  // window's first size in device pixels: drawn as it is while the window keeps that size.
  ShotPinView(state::AppState& app, PinShot shot, std::shared_ptr<const RenderImage> display,
              uint32_t display_width, uint32_t display_height,
              std::shared_ptr<const RenderImage> sized = nullptr);
  ~ShotPinView() override;

  const PinShot& shot() const { return shot_; }
  // Replaces the drawn copy (the display copy made after the window opened).
  void set_display(std::shared_ptr<const RenderImage> display);
  // The width in pixels of the drawn copy: the shot's until the display copy arrives.
  int drawn_width() const;
  float opacity() const { return opacity_; }
  float zoom() const { return zoom_; }
  PinResizeEdge resize_edge() const { return resize_edge_; }
  // The right-click menu while it is open.
  QMenu* context_menu() const { return menu_.data(); }
  bool bar_shown() const;
  bool translucent() const { return translucent_; }
  bool painted() const { return painted_; }
  // The file a drag-out hands over once it is written; none before.
  std::optional<std::filesystem::path> drag_file_path() const {
    return drag_file_ ? std::optional(drag_file_->path) : std::nullopt;
  }

  // The menu's commands; both close the menu first.
  void copy_image(bool original);
  void save_image_as(bool original);
  // A zoom button: 0.8 or 1.25, the top-left corner kept.
  void zoom_by(float factor);
  void close_pin();
  // Hands the shot to the editor and closes, unless it is too tall (a toast; the pin stays).
  void edit();

 signals:
  // The window was drawn for the first time (it is mapped and managed by then).
  void first_painted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double w() const;
  double h() const;
  void begin_resize(PinResizeEdge edge);
  void apply_resize(QPointF global);
  void resize_tick();
  void end_resize();
  void set_opacity_from(double x);
  void close_menu();
  // The menu at `global` (screen pixels), kept on the screen by Qt.
  void open_menu(QPoint global);
  void run_part(PinPart part);
  // Drag-out: the press starts the file's preparation on the worker; the first move with the
  // button held once it is ready starts the drag.
  void prepare_drag_out();
  void begin_drag_out();

  QPointer<state::AppState> app_;
  PinShot shot_;
  std::shared_ptr<const RenderImage> display_;
  std::shared_ptr<const RenderImage> sized_;
  uint32_t display_width_;
  uint32_t display_height_;
  float opacity_;
  float zoom_ = 1;
  SizeF view_size_;
  FrameF resize_start_;
  PinResizeEdge resize_edge_ = PinResizeEdge::None;
  std::optional<PointF> hover_pos_;
  QPointer<QMenu> menu_;
  PinPart pressed_ = PinPart::None;  // the button a left press went down on, for its click
  bool hovered_ = false;
  bool drag_armed_ = false;
  bool translucent_ = false;
  bool painted_ = false;
  QTimer resize_timer_;
  struct DragFile {
    std::filesystem::path path;
    QByteArray png;
  };
  std::optional<DragFile> drag_file_;
  uint64_t drag_generation_ = 0;
  bool drag_pending_ = false;  // a move asked for the drag before the file was ready
};

}  // namespace vexil_ui::windows::screenshots::pin
