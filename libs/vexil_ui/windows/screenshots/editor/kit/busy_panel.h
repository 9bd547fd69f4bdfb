// The status line's busy form: a panel low over the canvas naming the file command that runs
// ("Copying to the clipboard…") with a bar under the text, filled to the command's progress, or
// a segment sweeping along it while the progress is not known.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::screenshots::editor::kit {

class BusyPanel : public QWidget {
 public:
  BusyPanel(const theme::ThemePalette& palette, QWidget* parent);

  // The text and the progress, 0..100 (none: the sweeping segment); resizes to the text.
  void show_job(const QString& text, std::optional<int> percent);
  // Moves the sweeping segment on (the window's busy timer).
  void step();
  void set_palette(const theme::ThemePalette& palette);

  QString text() const { return text_; }
  std::optional<int> percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  theme::ThemePalette palette_;
  QString text_;
  std::optional<int> percent_;
  int phase_ = 0;
};

}  // namespace vexil_ui::windows::screenshots::editor::kit
