// Answers a modal question of ours while the road that asked it waits in the question's own loop:
// every visible top-level window named `question` with a button named `button` gets that button
// clicked once; `asked` counts them. Main thread; stops with its lifetime.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace vexil_ui::testing {

class QuestionAnswerer {
 public:
  QuestionAnswerer(QString question, QString button);
  int asked = 0;

 private:
  QString question_;
  QString button_;
  QTimer timer_;
  QPointer<QWidget> answered_;
};

}  // namespace vexil_ui::testing
