// The countdown of a timed shot: a capsule near the bottom of the screen under the pointer, in
// the toast's size, colours and place, with a clock and how many seconds are left. It takes the
// keyboard, so Escape on it asks for a cancel.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

namespace vexil_ui::windows::screenshots::countdown {

class ShotCountdownView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconPixels = 16;
  static constexpr int kFontPixels = 14;
  static constexpr int kGap = 8;

  // `dark`: the dark theme's capsule.
  ShotCountdownView(uint32_t secs, bool dark, std::function<void()> on_escape);
  void set_seconds(uint32_t secs);
  uint32_t seconds() const { return secs_; }
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString text_;
  uint32_t secs_ = 0;
  bool dark_;
  bool placed_ = false;
  bool translucent_ = false;
  std::function<void()> on_escape_;
};

}  // namespace vexil_ui::windows::screenshots::countdown
