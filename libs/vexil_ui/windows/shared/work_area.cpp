#include "vexil_ui/windows/shared/work_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "vexil_ui/x11/desktop.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {

QRect work_area(const QScreen* screen) {
  if (screen == nullptr) return {};
  QRect d = screen->availableGeometry();
  const QRect g = screen->geometry();
  const double ratio = screen->devicePixelRatio();
  const x11::RootRect room = x11::room_beside_docks(
      {g.x(), g.y(), int(std::lround(g.width() * ratio)), int(std::lround(g.height() * ratio))});
  const QRect room_points(g.x() + int(std::lround((room.x - g.x()) / ratio)),
                          g.y() + int(std::lround((room.y - g.y()) / ratio)),
                          int(std::lround(room.width / ratio)),
                          int(std::lround(room.height / ratio)));
  if (d.intersects(room_points)) d = d.intersected(room_points);
  if (const auto root = x11::root_window_rect()) {
    const QRect root_points(0, 0, int(root->width() / ratio), int(root->height() / ratio));
    if (d.intersects(root_points)) d = d.intersected(root_points);
  }
  return d;
}

QRect work_area_of(const QWidget* window) {
  QScreen* screen = nullptr;
  if (window != nullptr && window->isVisible())
    screen = QGuiApplication::screenAt(window->geometry().center());
  return work_area(screen != nullptr ? screen : QGuiApplication::primaryScreen());
}

}  // namespace vexil_ui::windows
