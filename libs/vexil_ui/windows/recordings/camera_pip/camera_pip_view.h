// The camera bubble: a small rounded window with the role "Vexil Camera" in a corner of the primary
// screen that shows the running take's camera. Every 33 ms it takes the newest frame out of the
// session's preview slot (moved, not copied) and shows it; it draws nothing outside recording
// and paused, or when the take has no camera. It never takes the keyboard and can be dragged.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "vexil_app/live/records.h"

class QPainter;
class QTimer;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::camera_pip {

// Takes the newest camera frame out of the session's slot (none when no new frame came).
using FrameSource = std::function<std::optional<vexil_app::live::CameraPreview>()>;

class CameraPipView : public QWidget {
  Q_OBJECT

 public:
  CameraPipView(state::AppState& app, FrameSource source);

  // "cam-pip" while the camera shows, else "cam-pip-off".
  const char* element_id() const;
  // The frame shown (null before the first whole frame).
  const QImage& image() const { return image_; }
  // One pass of the 33 ms frame task (tests step it).
  void take_frame();
  // Draws the bubble as its paint event does.
  void paint(QPainter& painter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  state::AppState& app_;
  FrameSource source_;
  // The pixels the image wraps: the frame's own bytes, kept while it is shown.
  std::shared_ptr<vexil_app::live::CameraPreview> frame_;
  QImage image_;
  QTimer* timer_ = nullptr;
  bool orphaned_ = false;  // the state went first: waits to be deleted
};

}  // namespace vexil_ui::windows::recordings::camera_pip
