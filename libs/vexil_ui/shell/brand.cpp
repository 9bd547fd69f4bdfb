#include "vexil_ui/shell/brand.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "vexil_core/panic.h"
#include "vexil_icons/assets.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/render_image.h"

namespace vexil_ui::shell::brand {
namespace {

// Paints the logo scaled to its square at the screen's pixel density, scaling again only when
// that size changes.
class LogoWidget : public QWidget {
 public:
  LogoWidget(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(std::max(side, 0), std::max(side, 0));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    const int pixels = std::max(1, qRound(width() * ratio));
    if (scaled_.width() != pixels) {
      scaled_ = QPixmap::fromImage(
          logo_image().scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    scaled_.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawPixmap(QRectF(rect()), scaled_, QRectF(scaled_.rect()));
  }

 private:
  QPixmap scaled_;
};

QImage decode_logo() {
  const std::string_view png = vexil_icons::logo_png();
  QImage decoded =
      QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()));
  if (decoded.isNull()) VEXIL_PANIC(i18n::manager::lookup_message("error-logo-decode"));
  decoded.convertTo(QImage::Format_RGBA8888);
  vexil_app::bgra::Image rgba;
  rgba.width = static_cast<std::uint32_t>(decoded.width());
  rgba.height = static_cast<std::uint32_t>(decoded.height());
  rgba.pixels.resize(static_cast<std::size_t>(rgba.width) * rgba.height * 4);
  for (int y = 0; y < decoded.height(); ++y) {
    std::memcpy(rgba.pixels.data() + static_cast<std::size_t>(y) * rgba.width * 4,
                decoded.constScanLine(y), static_cast<std::size_t>(rgba.width) * 4);
  }
  return render_rgba(std::move(rgba))->image;
}

}  // namespace

const QImage& logo_image() {
  static const QImage image = decode_logo();
  return image;
}

QWidget* logo(int side, QWidget* parent) { return new LogoWidget(side, parent); }

}  // namespace vexil_ui::shell::brand
