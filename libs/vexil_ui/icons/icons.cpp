#include "vexil_ui/icons/icons.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>
#include <algorithm>
#include <mutex>
#include <tuple>

#include "vexil_icons/assets.h"

namespace vexil_ui::icons {
namespace {

constexpr std::uint64_t MAX_TEMPLATE_SIDE = 536'870'911;

std::optional<std::string_view> document_of(Icon icon) {
  const vexil_icons::IconSource found = vexil_icons::source(icon);
  if (found.set == vexil_icons::IconSet::Drawn) return std::nullopt;
  return vexil_icons::svg_for_path(found.asset_path);
}

// The document with currentColor replaced, ready for QSvgRenderer.
QByteArray coloured_document(std::string_view document, const QColor& colour) {
  QByteArray text(document.data(), static_cast<qsizetype>(document.size()));
  text.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
  return text;
}

struct PixmapKey {
  int icon;
  QRgb colour;
  int size;
  qreal ratio;
  bool operator==(const PixmapKey&) const = default;
};

size_t qHash(const PixmapKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.icon, key.colour, key.size, key.ratio);
}

// Pixmaps are made and read on the main thread only; the lock keeps a stray worker safe.
std::mutex cache_lock;
QHash<PixmapKey, QPixmap>& pixmap_cache() {
  static QHash<PixmapKey, QPixmap> cache;
  return cache;
}

class IconWidget : public QWidget {
 public:
  IconWidget(Icon icon, const QColor& colour, int size, QWidget* parent)
      : QWidget(parent), icon_(icon), colour_(colour) {
    setFixedSize(std::max(size, 0), std::max(size, 0));
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_icon(painter, icon_, colour_, QRectF(rect()));
  }

 private:
  Icon icon_;
  QColor colour_;
};

}  // namespace

int cached_icon_pixmaps() {
  const std::lock_guard guard(cache_lock);
  return int(pixmap_cache().size());
}

QPixmap icon_pixmap(Icon icon, const QColor& colour, int size, qreal pixel_ratio) {
  size = std::max(size, 1);
  const PixmapKey key{static_cast<int>(icon), colour.rgba(), size, pixel_ratio};
  {
    const std::lock_guard guard(cache_lock);
    const auto found = pixmap_cache().constFind(key);
    if (found != pixmap_cache().constEnd()) return *found;
  }
  const int pixels = std::max(1, qRound(size * pixel_ratio));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixel_ratio, pixel_ratio);
    const QRectF bounds(0, 0, size, size);
    if (const std::optional<std::string_view> document = document_of(icon)) {
      QSvgRenderer renderer(coloured_document(*document, colour));
      painter.setOpacity(colour.alphaF());
      renderer.render(&painter, bounds);
    } else {
      paint_drawn_icon(painter, icon, colour, bounds);
    }
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(pixel_ratio);
  const std::lock_guard guard(cache_lock);
  if (pixmap_cache().size() >= kMaxCachedIconPixmaps) pixmap_cache().clear();
  pixmap_cache().insert(key, pixmap);
  return pixmap;
}

void paint_icon(QPainter& painter, Icon icon, const QColor& colour, const QRectF& bounds) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int size = std::max(1, qRound(std::min(bounds.width(), bounds.height())));
  const QPixmap pixmap = icon_pixmap(icon, colour, size, ratio);
  const QRectF target(bounds.center().x() - size / 2.0, bounds.center().y() - size / 2.0, size,
                      size);
  painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

QWidget* icon(Icon icon, const QColor& colour, int size, QWidget* parent) {
  return new IconWidget(icon, colour, size, parent);
}

std::optional<QByteArray> template_png(Icon icon, std::uint64_t px) {
  const std::optional<std::string_view> document = document_of(icon);
  if (!document) return std::nullopt;
  if (px > MAX_TEMPLATE_SIDE) return std::nullopt;
  const int side = px == 0 ? 1 : static_cast<int>(px);
  QSvgRenderer renderer(coloured_document(*document, Qt::black));
  if (!renderer.isValid()) return std::nullopt;
  QImage image(side, side, QImage::Format_ARGB32);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::transparent);
  {
    const QSizeF size = renderer.viewBoxF().size();
    const qreal width = std::max<qreal>(size.width(), 1);
    const qreal height = std::max<qreal>(size.height(), 1);
    const qreal scale = std::min(side / width, side / height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF((side - width * scale) / 2, (side - height * scale) / 2,
                                     width * scale, height * scale));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return png;
}

std::optional<QByteArray> IconAssets::load(const QString& path) {
  const QByteArray utf8 = path.toUtf8();
  const std::optional<std::string_view> document =
      vexil_icons::svg_for_path(std::string_view(utf8.constData(), utf8.size()));
  if (!document) return std::nullopt;
  // Static bytes: the array borrows them.
  return QByteArray::fromRawData(document->data(), static_cast<qsizetype>(document->size()));
}

QStringList IconAssets::list(const QString&) { return {}; }

}  // namespace vexil_ui::icons
