#include "vexil_ui/windows/recordings/camera_pip/camera_pip_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/camera_pip/layout.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::camera_pip {

CameraPipView::CameraPipView(state::AppState& app, FrameSource source)
    : app_(app), source_(std::move(source)) {
  setObjectName(QStringLiteral("cam-pip"));
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::Camera);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
  // A bubble over the recording: out of the task bar.
  x11::keep_out_of_taskbar(this);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  setMinimumSize(80, 60);
  resize(kPipWidth, kPipHeight);
  connect(&app_, &state::AppState::changed, this, [this] { update(); });
  connect(&app_, &QObject::destroyed, this, [this] {
    orphaned_ = true;
    timer_->stop();
    hide();
    deleteLater();
  });
  timer_ = new QTimer(this);
  timer_->setInterval(33);
  connect(timer_, &QTimer::timeout, this, [this] { take_frame(); });
  timer_->start();
}

const char* CameraPipView::element_id() const {
  if (orphaned_) return "cam-pip-off";
  return pip_shown(app_.phase, app_.live_camera) ? "cam-pip" : "cam-pip-off";
}

void CameraPipView::take_frame() {
  std::optional<vexil_app::live::CameraPreview> taken = source_ ? source_() : std::nullopt;
  if (taken && frame_complete(taken->bgra.size(), taken->width, taken->height) &&
      taken->width > 0 && taken->height > 0) {
    // The image wraps the frame's bytes; the frame lives as long as the image shows it. Camera
    // frames are opaque: read as RGB32 they paint without a premultiplying copy per tick.
    auto frame = std::make_shared<vexil_app::live::CameraPreview>(std::move(*taken));
    image_ =
        QImage(frame->bgra.data(), static_cast<int>(frame->width), static_cast<int>(frame->height),
               static_cast<qsizetype>(frame->width) * 4, QImage::Format_RGB32);
    frame_ = std::move(frame);
  }
  update();
}

void CameraPipView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  paint(painter);
}

void CameraPipView::paint(QPainter& painter) const {
  if (orphaned_) return;
  if (!pip_shown(app_.phase, app_.live_camera)) return;
  // The window's rounded mask cuts the corners: no clip path per frame.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // A frame covers the whole bubble; the backdrop shows only without one.
  if (image_.isNull()) {
    painter.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
  } else {
    // Filled like a cover: the frame's middle, scaled to the bubble.
    const QSizeF scaled = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    painter.drawImage(target, image_);
  }
}

void CameraPipView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rounded without a compositor too.
  mask_rounded(this, kPipRadius);
}

void CameraPipView::mousePressEvent(QMouseEvent* event) {
  // Empty space of the window moves it.
  if (drag_window_on_press(event, this)) return;
  QWidget::mousePressEvent(event);
}

}  // namespace vexil_ui::windows::recordings::camera_pip
