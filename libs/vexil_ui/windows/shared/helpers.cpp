#include "vexil_ui/windows/shared/helpers.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <utility>

#include "vexil_ui/text/selectable.h"
#include "vexil_ui/x11/manual_move.h"
#include "vexil_ui/x11/pointer.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {

void drag_window_with_event(QWidget* window) {
  if (window == nullptr || QCoreApplication::instance() == nullptr ||
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    return;
  }
  // The window manager's move, else (none runs, or it refuses) the program's own.
  x11::drag_window_with_event(window->window());
}

namespace {

// The size, weight and colour of a label's text.
template <class Label>
Label* with_text_style(Label* label, int pixels, int weight, const QColor& colour) {
  QFont f = label->font();
  f.setPixelSize(pixels);
  f.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(f);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
  return label;
}

}  // namespace

QLabel* styled_label(const QString& text, int pixels, int weight, const QColor& colour) {
  return with_text_style(new QLabel(text), pixels, weight, colour);
}

QWidget* selectable_label(const QString& text, int pixels, int weight, const QColor& colour) {
  return with_text_style(new text::selectable::SelectableText(text.toStdString()), pixels, weight,
                         colour);
}

text::selectable::SelectableText* selectable_line(const QFont& font, const QColor& colour,
                                                  QWidget* parent) {
  auto* line = new text::selectable::SelectableText({}, parent);
  line->set_word_wrap(false);
  line->setFont(font);
  line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  set_text_colour(line, colour);
  return line;
}

void set_text_colour(QWidget* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

void mask_rounded(QWidget* window, double radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(window->rect()), radius, radius);
  window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

namespace {

// A press on a drag handle becomes a move once the pointer has gone the drag distance with the
// button held; a click alone never starts one. A window manager asked to move a window after the
// button is already up (a quick click's release reaches the server first) holds the pointer and
// the keyboard until the next click.
class PendingMove : public QObject {
 public:
  PendingMove(QWidget* window, QPoint from)
      : QObject(window), window_(window), from_(from), from_on_root_(x11::pointer_on_root()) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~PendingMove() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (done_) return false;
    if (event->type() == QEvent::MouseMove) {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (!(move->buttons() & Qt::LeftButton)) return finish();
      const QPoint travelled = move->globalPosition().toPoint() - from_;
      if (travelled.manhattanLength() < QApplication::startDragDistance()) return false;
      // Qt's global positions of a managed window can jump when its idea of the window's place
      // catches up, and its button state lags a quick release: the server says whether the
      // button is still down and how far the pointer really went. A move asked for after the
      // release would leave the window following the pointer until the next click.
      if (const std::optional<bool> held = x11::left_button_held(); held && !*held) return finish();
      if (const std::optional<QPoint> now = x11::pointer_on_root();
          now && from_on_root_ &&
          (*now - *from_on_root_).manhattanLength() < QApplication::startDragDistance())
        return false;
      finish();
      // Moved as from the press: the point pressed catches up with the pointer and stays under it.
      x11::drag_window_from(window_->window(), from_, from_on_root_);
    } else if (event->type() == QEvent::MouseButtonRelease) {
      finish();
    }
    return false;
  }

 private:
  bool finish() {
    done_ = true;
    deleteLater();
    return false;
  }

  QWidget* window_;
  QPoint from_;
  std::optional<QPoint> from_on_root_;
  bool done_ = false;
};

}  // namespace

void move_window_once_dragged(QWidget* window, QPoint press) {
  if (QCoreApplication::instance() == nullptr || window == nullptr) return;
  new PendingMove(window, press);
}

bool drag_window_on_press(QMouseEvent* event, QWidget* window) {
  if (event->button() != Qt::LeftButton) return false;
  event->accept();
  move_window_once_dragged(window, event->globalPosition().toPoint());
  return true;
}

bool expire_copy_feedback(std::optional<SteadyTime>& last_copy, SteadyTime now) {
  if (!last_copy || now - *last_copy < COPY_FEEDBACK_TIME) return false;
  last_copy.reset();
  return true;
}

}  // namespace vexil_ui::windows
