#include "vexil_ui/windows/shared/drag.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include "vexil_app/shot_delivery/gif.h"

namespace vexil_ui::windows {

namespace {

const QString kOwnDragType = QStringLiteral("application/x-glimmet-own-drag");

QString native_path(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace

QSize drag_image_size(QSize image) {
  if (image.width() <= 1 || image.height() <= 1) return {96, 96};
  const double s = std::min({128.0 / image.width(), 128.0 / image.height(), 1.0});
  return {static_cast<int>(image.width() * s + 0.5), static_cast<int>(image.height() * s + 0.5)};
}

QPixmap drag_pixmap(const std::filesystem::path& path) {
  QImageReader reader(native_path(path));
  const QSize size = reader.size();
  if (size.isValid()) {
    reader.setScaledSize(drag_image_size(size));
    const QImage image = reader.read();
    if (!image.isNull()) return QPixmap::fromImage(image);
  }
  const QIcon icon = QFileIconProvider().icon(QFileInfo(native_path(path)));
  return icon.pixmap(96, 96);
}

bool begin_image_drag(QWidget* source, const std::filesystem::path& path) {
  auto* app = QCoreApplication::instance();
  if (source == nullptr || app == nullptr || QThread::currentThread() != app->thread())
    return false;
  if (QGuiApplication::mouseButtons() == Qt::NoButton) return false;
  auto* drag = new QDrag(source);
  drag->setMimeData(image_drag_mime(path, QByteArray()));
  const QPixmap pixmap = drag_pixmap(path);
  drag->setPixmap(pixmap);
  drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
  drag->exec(Qt::CopyAction, Qt::CopyAction);
  return true;
}

bool begin_image_drag(QWidget* source, const std::filesystem::path& path, const QByteArray& png,
                      const QPixmap& picture) {
  auto* app = QCoreApplication::instance();
  if (source == nullptr || app == nullptr || QThread::currentThread() != app->thread())
    return false;
  if (QGuiApplication::mouseButtons() == Qt::NoButton) return false;
  auto* drag = new QDrag(source);
  drag->setMimeData(image_drag_mime(path, png));
  drag->setPixmap(picture);
  drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
  drag->exec(Qt::CopyAction, Qt::CopyAction);
  return true;
}

QMimeData* image_drag_mime(const std::filesystem::path& path, const QByteArray& png) {
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/uri-list"),
                QByteArray::fromStdString(vexil_app::shot_delivery::file_uri(path)) + "\r\n");
  if (!png.isEmpty()) mime->setData(QStringLiteral("image/png"), png);
  mime->setData(kOwnDragType, QByteArray::number(QCoreApplication::applicationPid()));
  return mime;
}

bool is_own_drag(const QMimeData* mime) { return mime != nullptr && mime->hasFormat(kOwnDragType); }

bool refuse_own_drag(QDropEvent* event) {
  if (event == nullptr || !is_own_drag(event->mimeData())) return false;
  event->setDropAction(Qt::IgnoreAction);
  event->ignore();
  return true;
}

}  // namespace vexil_ui::windows
