#include "vexil_ui/x11/manual_move.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

namespace vexil_ui::x11 {

namespace {

// Takes the window's pointer events for the move and goes with the button's release.
class PointerMove : public QObject {
 public:
  explicit PointerMove(QWidget* window)
      : QObject(window), window_(window), grabbed_at_(QCursor::pos() - window->pos()) {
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

 private:
  QWidget* window_;
  QPoint grabbed_at_;
};

}  // namespace

void move_with_pointer(QWidget* window) {
  if (window == nullptr || window->findChild<PointerMove*>(QString(), Qt::FindDirectChildrenOnly))
    return;
  new PointerMove(window);
}

}  // namespace vexil_ui::x11
