#include "vexil_ui/testing/question_answerer.h"

#include <QAbstractButton>
#include <QApplication>

namespace vexil_ui::testing {

QuestionAnswerer::QuestionAnswerer(QString question, QString button)
    : question_(std::move(question)), button_(std::move(button)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != question_ || !w->isVisible() || w == answered_) continue;
      auto* b = w->findChild<QAbstractButton*>(button_);
      if (b == nullptr) continue;
      answered_ = w;
      ++asked;
      QTimer::singleShot(0, b, &QAbstractButton::click);
    }
  });
  timer_.start(20);
}

}  // namespace vexil_ui::testing
