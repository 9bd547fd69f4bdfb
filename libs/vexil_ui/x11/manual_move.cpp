#include "vexil_ui/x11/manual_move.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "vexil_ui/x11/connection.h"

namespace vexil_ui::x11 {

namespace {

// A top-level widget on the main thread of an xcb application.
xcb_connection_t* move_connection(const QWidget* window) {
  if (window == nullptr || !window->isWindow()) return nullptr;
  return main_thread_connection();
}

// Takes the window's pointer events for the move and goes with the button's release. Found among
// the window's children by its name: without Q_OBJECT, findChild<PointerMove*> takes any child.
class PointerMove : public QObject {
 public:
  PointerMove(QWidget* window, QPoint pressed)
      : QObject(window), window_(window), grabbed_at_(pressed - window->pos()) {
    setObjectName(kName);
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!move->buttons().testFlag(Qt::LeftButton)) {
          deleteLater();
          return false;
        }
        window_->move(move->globalPosition().toPoint() - grabbed_at_);
        return true;
      }
      case QEvent::MouseButtonRelease:
        deleteLater();
        return true;
      default:
        return false;
    }
  }

  static constexpr const char* kName = "vexil-pointer-move";

 private:
  QWidget* window_;
  QPoint grabbed_at_;
};

}  // namespace

void move_with_pointer(QWidget* window, std::optional<QPoint> pressed) {
  if (window == nullptr ||
      window->findChild<QObject*>(QLatin1String(PointerMove::kName), Qt::FindDirectChildrenOnly))
    return;
  new PointerMove(window, pressed.value_or(QCursor::pos()));
}

void drag_window_with_event(QWidget* window) {
  if (move_connection(window) == nullptr) return;
  // Without a window manager (or one that refuses the move) the program moves it itself.
  QWindow* handle = window->windowHandle();
  if (handle == nullptr || !handle->startSystemMove()) move_with_pointer(window);
}

std::optional<QPoint> pointer_on_root() {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return std::nullopt;
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, root_window(c)), nullptr), &std::free);
  if (!reply) return std::nullopt;
  return QPoint(reply->root_x, reply->root_y);
}

void drag_window_from(QWidget* window, QPoint pressed, std::optional<QPoint> pressed_on_root) {
  xcb_connection_t* c = move_connection(window);
  if (c == nullptr) return;
  QWindow* handle = window->windowHandle();
  if (handle == nullptr || !handle->startSystemMove()) {
    move_with_pointer(window, pressed);
    return;
  }
  const xcb_atom_t moveresize = atom(c, "_NET_WM_MOVERESIZE");
  if (!pressed_on_root || moveresize == XCB_ATOM_NONE) return;
  // Qt asks for the move from where the pointer is now; asked again from the press (cancel, then
  // move), the manager moves the window by all the pointer has gone.
  constexpr uint32_t kMove = 8, kCancel = 11, kLeftButton = 1, kFromApplication = 1;
  const auto id = static_cast<xcb_window_t>(window->winId());
  send_to_manager(c, id, moveresize, {0, 0, kCancel, 0, kFromApplication});
  send_to_manager(
      c, id, moveresize,
      {static_cast<uint32_t>(pressed_on_root->x()), static_cast<uint32_t>(pressed_on_root->y()),
       kMove, kLeftButton, kFromApplication});
  xcb_flush(c);
}

}  // namespace vexil_ui::x11
