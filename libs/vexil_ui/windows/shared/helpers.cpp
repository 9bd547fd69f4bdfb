#include "vexil_ui/windows/shared/helpers.h"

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

#include "vexil_ui/text/selectable.h"

namespace vexil_ui::windows {

void drag_window_with_event(QWidget* window) {
  if (window == nullptr || QCoreApplication::instance() == nullptr ||
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    return;
  }
  if (QWindow* native = window->window()->windowHandle()) native->startSystemMove();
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

bool drag_window_on_press(QMouseEvent* event, QWidget* window) {
  if (event->button() != Qt::LeftButton) return false;
  event->accept();
  drag_window_with_event(window);
  return true;
}

bool expire_copy_feedback(std::optional<SteadyTime>& last_copy, SteadyTime now) {
  if (!last_copy || now - *last_copy < COPY_FEEDBACK_TIME) return false;
  last_copy.reset();
  return true;
}

}  // namespace vexil_ui::windows
