// The scrolling capture's control bar: one status line and the buttons of the run's phase, in a
// rounded strip under (or over) the selection. Never focused and never activating: Escape reaches
// the program through the picker monitors (the opener arms them). What the buttons do is the
// run's (run.h); the opener carries the effects out.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "vexil_ui/windows/screenshots/scrolling/layout.h"
#include "vexil_ui/windows/screenshots/scrolling/run.h"

class QLabel;
class QPushButton;
class QHBoxLayout;

namespace vexil_ui::windows::screenshots::scrolling {

class ShotScrollBarView : public QWidget {
  Q_OBJECT

 public:
  // `area`: the selection the run captures (global points).
  ShotScrollBarView(const Area& area, bool dark);

  BarState& state() { return state_; }
  const Area& area() const { return area_; }
  // Shows the state's phase and message again.
  void refresh();
  // A click on the element `id`, or a key by name ("escape"), as the user would.
  void click(std::string_view id);
  void key_down(std::string_view key_name);

  // Set by the opener: what a click or key asks for beyond the state.
  std::function<void(BarEffect)> on_effect;

  // The status line's whole text and the buttons on show, for tests.
  QString status_text() const;
  std::vector<QPushButton*> buttons() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A language switch shows the phase's text and buttons in the new language.
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply(BarEffect effect);
  void elide_status();
  // Widens the bar to its message, within a limit.
  void fit_width();

  Area area_;
  bool dark_;
  bool translucent_ = false;
  BarState state_;
  QString status_text_;
  QLabel* status_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace vexil_ui::windows::screenshots::scrolling
