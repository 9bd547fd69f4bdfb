// The painted pieces of the history window: flat buttons with a text or an icon, the square
// check box, the spinner and the dimmed "Opening…" cover. Each reads its colours by palette entry
// from the window's current palette when it paints, so a theme switch needs only a repaint.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "vexil_icons/icons.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::screenshots::history {

// The palette the window paints with now; the view replaces it when the theme changes.
struct PaletteRef {
  const theme::ThemePalette* current = nullptr;
};
using SharedPalette = std::shared_ptr<PaletteRef>;

// A button drawn flat: a rounded fill (none without a fill role) and a text or an icon, with its
// colours under the pointer; `fade_on_hover` draws the whole button at opacity 0.9 under the
// pointer.
struct ButtonLook {
  std::optional<theme::Role> fill;
  std::optional<theme::Role> hover_fill;
  theme::Role ink = theme::Role::TextSecondary;
  theme::Role hover_ink = theme::Role::Text;
  bool fade_on_hover = false;
};

class FlatButton : public QAbstractButton {
 public:
  // A text button 28 high with 10 of padding each side, or (with an icon) a 28 × 28 square.
  FlatButton(SharedPalette palette, const char* id, QWidget* parent);
  void set_look(const ButtonLook& look);
  void set_label(const QString& text);
  void set_icon(vexil_icons::Icon icon, int size);
  // Text size and weight.
  void set_font_style(int pixel_size, int weight);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  SharedPalette palette_;
  ButtonLook look_;
  std::optional<vexil_icons::Icon> icon_;
  int icon_size_ = 14;
};

// The 18 × 18 check box: border and fill in the accent with a check mark when checked.
class CheckBox : public QAbstractButton {
 public:
  CheckBox(SharedPalette palette, const char* id, QWidget* parent);
  void set_on(bool on);
  bool on() const { return on_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SharedPalette palette_;
  bool on_ = false;
};

// The loading spinner at the phase `*phase` (turns), in a palette role.
class Spinner : public QWidget {
 public:
  Spinner(SharedPalette palette, const float* phase, int side, theme::Role colour, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SharedPalette palette_;
  const float* phase_;
  theme::Role colour_;
};

// The cover over the body while a shot opens: black at 0.4 with a card holding a spinner and the
// text.
class OpeningCover : public QWidget {
 public:
  OpeningCover(SharedPalette palette, const float* phase, QWidget* parent);
  void set_text(const QString& text);
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SharedPalette palette_;
  const float* phase_;
  QString text_;
};

}  // namespace vexil_ui::windows::screenshots::history
