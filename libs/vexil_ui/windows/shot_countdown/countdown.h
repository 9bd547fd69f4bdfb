// The countdown of a timed shot: a small panel near the bottom of the screen that says how many
// seconds are left; Escape on it asks for a cancel.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;

namespace vexil_ui::windows {

class ShotCountdownView : public QWidget {
  Q_OBJECT

 public:
  ShotCountdownView(uint32_t secs, std::function<void()> on_escape);
  void set_seconds(uint32_t secs);
  uint32_t seconds() const { return secs_; }
  QString text() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* label_;
  uint32_t secs_ = 0;
  std::function<void()> on_escape_;
};

}  // namespace vexil_ui::windows
