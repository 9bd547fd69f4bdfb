// The Export sheet: a child of the editor laid over its content behind a scrim (pressing the
// scrim, the close button in its header or Cancel closes it). Size (Full size, or Scaled
// 25-100 %), format (PNG, WebP, JPEG) with its hint, the JPEG quality slider, the GIF frame delay
// slider when GIF is offered, the "W × H" readout of what will be written, Export.
#pragma once

#include <QWidget>
#include <functional>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/output/export_choices.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace vexil_ui::windows::screenshots::editor::output {

class ExportSheet : public QWidget {
  Q_OBJECT

 public:
  // `full` is the finished picture's size before scaling.
  ExportSheet(ExportChoices choices, Size full, const theme::ThemePalette& palette,
              QWidget* parent);

  const ExportChoices& choices() const { return choices_; }
  // With image overlays: a fourth format, the two-frame comparison GIF, with its frame delay
  // slider (starting at the flash interval, 200..1000 ms) shown while it is chosen.
  void offer_gif(uint32_t delay_ms);
  QString readout() const;
  // Export pressed, with the choices; or the sheet closed without exporting.
  void on_export(std::function<void(ExportChoices)> fn) { on_export_ = std::move(fn); }
  void on_cancel(std::function<void()> fn) { on_cancel_ = std::move(fn); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* chip_row(std::vector<QPushButton*>& chips, const std::vector<QString>& labels,
                    const char* prefix, std::function<void(std::size_t)> click);
  void add_size_rows(QVBoxLayout* column);
  void add_format_rows(QVBoxLayout* column);
  QWidget* build_quality_row();
  QHBoxLayout* build_buttons();
  void update_widgets();
  void cancel();

  ExportChoices choices_;
  Size full_;
  theme::ThemePalette palette_;
  QWidget* card_ = nullptr;
  std::vector<QPushButton*> size_chips_;
  std::vector<QPushButton*> pct_chips_;
  std::vector<QPushButton*> format_chips_;
  QWidget* pct_row_ = nullptr;
  QWidget* format_options_ = nullptr;
  QWidget* quality_row_ = nullptr;
  QSlider* quality_ = nullptr;
  QLabel* quality_value_ = nullptr;
  QLabel* format_hint_ = nullptr;
  QLabel* readout_ = nullptr;
  QWidget* gif_delay_ = nullptr;
  QSlider* delay_ = nullptr;
  QLabel* delay_value_ = nullptr;
  QWidget* close_ = nullptr;
  std::function<void(ExportChoices)> on_export_;
  std::function<void()> on_cancel_;
};

}  // namespace vexil_ui::windows::screenshots::editor::output
