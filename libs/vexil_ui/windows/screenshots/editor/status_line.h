// The editor's status line at the window's bottom left: the record's notice or "Processing…",
// or, while a file command runs on the worker pool, the busy panel low over the canvas naming it
// with its progress once it has run for a moment.
#pragma once

#include <QObject>
#include <memory>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/busy.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QLabel;
class QTimer;
class QWidget;

namespace vexil_ui::windows::screenshots::editor {

namespace kit {
class BusyPanel;
}  // namespace kit

class StatusLine : public QObject {
 public:
  // Its widgets lie on `root`; the busy panel is placed over `canvas`.
  StatusLine(AnnotateState& state, const theme::ThemePalette& palette, QWidget* root,
             const QWidget* canvas, QObject* parent);

  // Sets `saving` for a file command starting on the worker pool; the line names it once it has
  // run for a moment. The progress its worker tells.
  std::shared_ptr<JobProgress> begin_busy(BusyJob job);
  // Shows what the record says now.
  void show();
  void set_palette(const theme::ThemePalette& palette);

 private:
  void tick();

  AnnotateState& state_;
  QWidget* root_;
  const QWidget* canvas_;
  QLabel* status_ = nullptr;
  kit::BusyPanel* busy_panel_ = nullptr;
  QTimer* busy_timer_ = nullptr;
};

}  // namespace vexil_ui::windows::screenshots::editor
