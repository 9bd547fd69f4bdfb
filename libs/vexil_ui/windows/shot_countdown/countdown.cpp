#include "vexil_ui/windows/shot_countdown/countdown.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows {

ShotCountdownView::ShotCountdownView(uint32_t secs, std::function<void()> on_escape)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      label_(new QLabel(this)),
      on_escape_(std::move(on_escape)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Vexil Shot"));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(18, 10, 18, 10);
  layout->addWidget(label_);
  setStyleSheet(QStringLiteral("background:#1f1f24;color:#f4f4f6;border-radius:8px;"));
  set_seconds(secs);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    adjustSize();
    const QRect area = screen->availableGeometry();
    move(area.center().x() - width() / 2, area.bottom() - height() - 80);
  }
}

void ShotCountdownView::set_seconds(uint32_t secs) {
  secs_ = secs;
  label_->setText(i18n::manager::t_arg("shot-timed-countdown", "secs", secs));
  adjustSize();
}

QString ShotCountdownView::text() const { return label_->text(); }

void ShotCountdownView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && on_escape_) {
    on_escape_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vexil_ui::windows
