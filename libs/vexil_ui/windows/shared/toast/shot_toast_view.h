// The view of the shot toast: a dark pill with its text on one line, or on up to three when it
// is longer, the pill growing upwards to hold them. It is opened and closed only
// through open_shot_toast and close_shot_toast.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace vexil_ui::windows::toast {

class ShotToastView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLifetimeMs = 2200;
  static constexpr int kPadding = 16;
  static constexpr int kFontPixels = 13;
  static constexpr int kMaxLines = 3;

  // Starts the lifetime at once. `dark`: the dark theme's pill. `least_ms`: a message that must
  // stay longer than a toast's lifetime stays that long.
  ShotToastView(const QString& message, bool dark, int least_ms = 0);

  // Replaces the text and starts the lifetime again (at least `least_ms`).
  void set_message(const QString& message, int least_ms = 0);
  const QString& message() const { return message_; }
  // The message as it is drawn, line by line.
  const QStringList& lines() const { return lines_; }
  // Milliseconds left of the lifetime.
  int remaining_ms() const { return lifetime_.remainingTime(); }
  // The lifetime a message starts from now on: kLifetimeMs unless a test shortened it to see a
  // toast go without waiting the whole time.
  static int lifetime_ms();
  static void set_lifetime_ms(int ms);

  // #1D1D1F (light) or #2C2C2E (dark), alpha 230.
  static QColor pill_colour(bool dark);
  // The first position: centred on the screen under the pointer (see placement::toast_origin).
  static QPoint first_position();
  // The font of the lines, and the width they are laid out in.
  static QFont text_font();
  static constexpr int kTextWidth = 360 - 2 * kPadding;

 signals:
  // The lifetime ran out; the opener closes the toast.
  void expired();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Lays the message out and sizes the pill (360 wide, 44 high for one line) to hold it.
  void lay_out();

  QString message_;
  QStringList lines_;
  bool dark_;
  bool placed_ = false;
  bool translucent_ = false;
  QTimer lifetime_;
};

}  // namespace vexil_ui::windows::toast
