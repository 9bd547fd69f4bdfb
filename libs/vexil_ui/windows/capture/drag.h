// Dragging a shot's file out of one of our windows: a file drag (text/uri-list) with the image
// fitted into 128 x 128 as its picture, copy only. Our own drop handlers refuse these drags.
#pragma once

#include <QSize>
#include <filesystem>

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

// True for drags that started in this program.
bool is_own_drag(const QMimeData* mime);

}  // namespace vexil_ui::windows
