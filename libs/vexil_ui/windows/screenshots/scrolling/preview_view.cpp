#include "vexil_ui/windows/screenshots/scrolling/preview_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::scrolling {

namespace {

constexpr double kMargin = 8;
constexpr double kRadius = 10;

}  // namespace

ShotScrollPreviewView::ShotScrollPreviewView(
    const PreviewLayout& place, std::shared_ptr<vexil_app::scrolling::ScrollPreview> frame,
    bool horizontal, bool dark)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      place_(place),
      frame_(std::move(frame)),
      horizontal_(horizontal),
      dark_(dark) {
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::ShotScrollPreview);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setAttribute(Qt::WA_DeleteOnClose, true);
  setGeometry(int(std::lround(place.x)), int(std::lround(place.y)),
              std::max(int(std::lround(place.width)), 1),
              std::max(int(std::lround(place.height)), 1));
  translucent_ = x11::compositing_manager_running();
  if (translucent_) {
    setAttribute(Qt::WA_TranslucentBackground, true);
  } else {
    mask_rounded(this, kRadius);
  }
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, [this] {
    if (refresh_preview_image()) update();
  });
  poll_.start();
}

bool ShotScrollPreviewView::refresh_preview_image() {
  if (!frame_) return false;
  vexil_app::bgra::Image copy;
  uint64_t generation = 0;
  {
    std::lock_guard lock(frame_->mu);
    const auto& thumb = frame_->thumbnail;
    if (!thumb || thumb->pixels.empty() || thumb->width == 0 || thumb->height == 0 ||
        thumb->generation == generation_)
      return false;
    const uint64_t w4 = uint64_t(thumb->width) * 4;
    if (w4 > std::numeric_limits<uint64_t>::max() / thumb->height ||
        w4 * thumb->height > thumb->pixels.size())
      return false;
    copy.pixels.assign(thumb->pixels.begin(), thumb->pixels.begin() + w4 * thumb->height);
    copy.width = thumb->width;
    copy.height = thumb->height;
    generation = thumb->generation;
  }
  const bool first = !image_;
  image_ = render_bgra(std::move(copy));
  generation_ = generation;
  image_width_ = image_->image.width();
  image_height_ = image_->image.height();
  if (first && on_first_image) on_first_image();
  return true;
}

double ShotScrollPreviewView::drawn_image_height() const {
  if (image_width_ == 0) return 0;
  return std::max(double(place_.content_width) * image_height_ / image_width_, 1.0);
}

double ShotScrollPreviewView::scroll_offset() const {
  if (horizontal_ || image_width_ == 0) return 0;
  const double overflow = drawn_image_height() - place_.content_height;
  return overflow > 0.5 ? overflow : 0;
}

void ShotScrollPreviewView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (translucent_) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  QColor background = dark_ ? QColor(0x12, 0x12, 0x18, 235) : QColor(255, 255, 255, 217);
  if (!translucent_) background.setAlpha(255);
  const QColor border = dark_ ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 36);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  painter.fillPath(outline, background);
  painter.setPen(QPen(border, 1));
  painter.drawPath(outline);
  if (!image_ || image_->image.isNull()) return;
  const QRectF box(kMargin, kMargin, place_.content_width, place_.content_height);
  painter.setClipRect(box);
  QRectF target;
  if (horizontal_) {
    // Fitted and centred on both axes.
    const double scale = std::min(box.width() / image_width_, box.height() / double(image_height_));
    const QSizeF size(image_width_ * scale, image_height_ * scale);
    target = QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
  } else {
    const double h = drawn_image_height();
    // Shorter than the box: at its bottom; taller: scrolled so the bottom shows.
    const double top = h <= box.height() + 0.5 ? box.bottom() - h : box.top() - scroll_offset();
    target = QRectF(box.left(), top, box.width(), h);
  }
  painter.drawImage(target, image_->image);
}

}  // namespace vexil_ui::windows::screenshots::scrolling
