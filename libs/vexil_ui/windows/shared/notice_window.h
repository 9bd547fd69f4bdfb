// A small dark notice with the logo, a heading and a line under it, for a run of the agent that
// only tells something (an update under way, a running instance that does not answer): no other
// window of the program exists then.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace vexil_ui::windows {

class NoticeWindow : public QWidget {
  Q_OBJECT

 public:
  // `hint_width` (points) wraps the line under the heading at that width; 0 keeps it on one line.
  NoticeWindow(const QString& heading, const QString& hint, int hint_width = 0,
               QWidget* parent = nullptr);

  QLabel* heading() const { return heading_; }
  // At the bottom centre of the primary screen, `above` points over its bottom edge.
  void place_at_bottom(int above);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* heading_ = nullptr;
};

}  // namespace vexil_ui::windows
