// Dragging a shot's file out of one of our windows: a file drag (text/uri-list) with the image
// fitted into 128 x 128 as its picture, copy only. Our own drop handlers refuse these drags.
#pragma once

#include <QSize>
#include <filesystem>

class QByteArray;
class QDropEvent;
class QMimeData;
class QPixmap;
class QWidget;

namespace vexil_ui::windows {

// The picture's size: fitted into 128 x 128 without enlarging; 96 x 96 for an image of 1 pixel
// or less on a side.
QSize drag_image_size(QSize image);
// The image of `path` at that size, or the file's icon when it is not an image.
QPixmap drag_pixmap(const std::filesystem::path& path);

// Starts the drag from `source` while a mouse button is down; false (nothing started) otherwise,
// off the main thread, or without a source.
bool begin_image_drag(QWidget* source, const std::filesystem::path& path);
// The same with the file's PNG bytes offered as image/png too and a picture the caller already
// has (nothing is decoded here).
bool begin_image_drag(QWidget* source, const std::filesystem::path& path, const QByteArray& png,
                      const QPixmap& picture);

// What such a drag carries: the file's URI, `png` as image/png unless empty, and the mark
// is_own_drag looks for. The caller owns it.
QMimeData* image_drag_mime(const std::filesystem::path& path, const QByteArray& png);

// True for drags that started in this program.
bool is_own_drag(const QMimeData* mime);
// The first step of every drop handler of ours (enter, move and drop events): a drag that
// started here is ignored, so a shot let go over one of our windows does nothing. True when
// the event was refused.
bool refuse_own_drag(QDropEvent* event);

}  // namespace vexil_ui::windows
