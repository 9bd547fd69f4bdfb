// The question shown over the whole settings window when a recorded shortcut is already used by
// another: keep it for its owner (also a press on the scrim, or Escape), or move it here.
#pragma once

#include <QWidget>

#include "vexil_ui/windows/settings/kit.h"

namespace vexil_ui::windows::settings {

class SettingsView;

class ConflictPrompt : public QWidget, public Synced {
 public:
  explicit ConflictPrompt(SettingsView& view);
  // Shown while the recorder holds a conflict, with its texts.
  void sync(const theme::ThemePalette& palette) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  SettingsView& view_;
  QWidget* card_;
  const theme::ThemePalette* palette_ = nullptr;
};

}  // namespace vexil_ui::windows::settings
