#include "vexil_ui/testing/label_mouse.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace vexil_ui::testing {

void drag_over(QWidget* label, QPoint from, QPoint to) {
  QTest::mousePress(label, Qt::LeftButton, {}, from);
  // QTest's move carries no button: the held button goes in an event of its own.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), label->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(label, &move);
  QTest::mouseRelease(label, Qt::LeftButton, {}, to);
}

void double_click(QWidget* label, QPoint at) {
  QTest::mouseDClick(label, Qt::LeftButton, {}, at);
  // The double click's own release leaves the button down for QTest's record.
  QTest::mouseRelease(label, Qt::LeftButton, {}, at);
}

QString copy_with_keys(QWidget* target) {
  QApplication::clipboard()->setText(QStringLiteral("-"));
  QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
  return QApplication::clipboard()->text();
}

}  // namespace vexil_ui::testing
