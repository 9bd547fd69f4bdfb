// The keyboard focus made visible: a ring in the accent colour around whichever control of a
// window has the focus, the same for every kind of control and in both themes.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace vexil_ui::windows::app::settings {

class FocusRing : public QWidget {
 public:
  // A child of `window` drawn above its controls; it takes no input.
  explicit FocusRing(QWidget* window);

  void set_colour(const QColor& colour);
  // The control the ring is around, or null.
  QWidget* target() const { return target_.data(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow(QWidget* focused);
  void place();
  void watch(QWidget* from, bool on);

  QPointer<QWidget> target_;
  QColor colour_{0x2563EB};
};

}  // namespace vexil_ui::windows::app::settings
