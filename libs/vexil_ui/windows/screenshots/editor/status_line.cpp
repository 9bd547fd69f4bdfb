// The editor's status line and the busy panel of a running file command.
#include "vexil_ui/windows/screenshots/editor/status_line.h"

#include <QLabel>
#include <QTimer>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/kit/busy_panel.h"

namespace vexil_ui::windows::screenshots::editor {

StatusLine::StatusLine(AnnotateState& state, const theme::ThemePalette& palette, QWidget* root,
                       const QWidget* canvas, QObject* parent)
    : QObject(parent), state_(state), root_(root), canvas_(canvas) {
  status_ = new QLabel(root_);
  status_->setObjectName("shot-annotate-status");
  QFont small = status_->font();
  small.setPixelSize(12);
  status_->setFont(small);
  status_->setAttribute(Qt::WA_TransparentForMouseEvents);
  busy_panel_ = new kit::BusyPanel(palette, root_);
  busy_timer_ = new QTimer(this);
  busy_timer_->setInterval(60);
  connect(busy_timer_, &QTimer::timeout, this, [this] { tick(); });
}

void StatusLine::set_palette(const theme::ThemePalette& palette) {
  busy_panel_->set_palette(palette);
}

std::shared_ptr<JobProgress> StatusLine::begin_busy(BusyJob job) {
  state_.saving = true;
  Busy busy;
  busy.job = job;
  busy.since = std::chrono::steady_clock::now();
  state_.busy = busy;
  busy_timer_->start();
  return busy.progress;
}

void StatusLine::tick() {
  if (!state_.saving) busy_timer_->stop();
  busy_panel_->step();
  show();
}

void StatusLine::show() {
  if (state_.busy && !state_.saving) state_.busy.reset();
  // A notice of its own (not the plain "Processing…") stands in place of the command's line.
  std::optional<BusyLine> line;
  if (state_.busy && (!state_.notice || state_.notice == "shot-annotate-working"))
    line = busy_line(*state_.busy, std::chrono::steady_clock::now());
  if (line) {
    busy_panel_->show_job(i18n::manager::t(line->key), line->percent);
    // Low over the middle of the canvas.
    const QRect canvas(canvas_->mapTo(root_, QPoint(0, 0)), canvas_->size());
    busy_panel_->move(canvas.x() + (canvas.width() - busy_panel_->width()) / 2,
                      canvas.bottom() - 28 - busy_panel_->height());
    busy_panel_->show();
    busy_panel_->raise();
  } else {
    busy_panel_->hide();
  }

  const auto status = line ? std::nullopt : status_key(state_);
  status_->setVisible(status.has_value());
  if (!status) return;
  status_->setText(state_.notice_n && status == state_.notice
                       ? i18n::manager::t_arg(*status, "n", *state_.notice_n)
                       : i18n::manager::t(*status));
  status_->adjustSize();
  status_->move(16, root_->height() - 14 - status_->height());
  status_->raise();
}

}  // namespace vexil_ui::windows::screenshots::editor
