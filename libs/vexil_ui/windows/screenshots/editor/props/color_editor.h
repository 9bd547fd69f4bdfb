// The custom colour editor behind a palette's "+": a small tool window owned by the editor
// window (so it closes with it) holding a saturation-value square, a hue bar, the hex field and
// Done. Every change is reported at once; Done, Escape or closing the window ends the edit.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "vexil_ui/theme/theme.h"

namespace vexil_ui::text {
class InputLine;
}

namespace vexil_ui::windows::screenshots::editor::props {

class ColorEditor : public QWidget {
 public:
  ColorEditor(const std::string& start, const theme::ThemePalette& palette, QWidget* owner);

  // "#RRGGBB" after each pick, from the square, the bar or the hex field.
  void on_pick(std::function<void(const std::string&)> fn) { pick_ = std::move(fn); }
  // The edit ended (runs once).
  void on_done(std::function<void()> fn) { done_ = std::move(fn); }

  // Shows the editor beside `anchor` (the panel it belongs to), on that panel's screen.
  void show_beside(const QWidget* anchor);

  float hue() const { return hue_; }
  float saturation() const { return sat_; }
  float value() const { return val_; }
  std::string hex() const;
  // Sets the colour from the square's fractions (saturation across, value up) or the bar's.
  void pick_square(float s, float v);
  void pick_hue(float hue_degrees);
  void finish();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void changed(bool from_field);

  float hue_ = 0, sat_ = 0, val_ = 0;
  QWidget* square_ = nullptr;
  QWidget* bar_ = nullptr;
  QWidget* sample_ = nullptr;
  text::InputLine* field_ = nullptr;
  std::function<void(const std::string&)> pick_;
  std::function<void()> done_;
  bool finished_ = false;
};

}  // namespace vexil_ui::windows::screenshots::editor::props
