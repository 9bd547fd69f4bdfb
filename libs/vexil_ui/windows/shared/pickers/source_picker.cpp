#include "vexil_ui/windows/shared/pickers/source_picker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/windows/shared/pickers/global_monitor.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"

namespace vexil_ui::windows::pickers {

namespace {

constexpr int kGrabRetryMs = 32;
constexpr int kGrabTries = 1000 / kGrabRetryMs;

}  // namespace

SourcePickerView::SourcePickerView(state::AppState& app) : app_(app) {
  connect(&app_, &QObject::destroyed, this, [this] {
    orphaned_ = true;
    stop_when_orphaned();
    let_keyboard_go();
    hide();
    deleteLater();
  });
}

void SourcePickerView::press(QMouseEvent* /*event*/) {}

void SourcePickerView::start_recording_with_choice() {
  app_.last_error.reset();
  app_.write_settings();
  app_.notify();
  let_keyboard_go();
  close();
  state::AppState* app = &app_;
  QPointer<QObject> alive(app);
  shell::defer(app, [app, alive] {
    if (!alive) return;
    flow::close_source_pickers(*app);
    flow::start_or_countdown(*app);
    app->notify();
  });
}

void SourcePickerView::cancel_request() {
  if (picker_monitors::key_chain().armed.load(std::memory_order_acquire)) {
    picker_monitors::key_chain().cancel.store(true, std::memory_order_release);
    picker_monitors::request_stored();
  }
  update();
}

void SourcePickerView::confirm_on_click(QToolButton* button) {
  QPointer<SourcePickerView> self(this);
  connect(button, &QToolButton::clicked, this, [self] {
    if (self && !self->orphaned_) self->confirm_choice();
  });
}

void SourcePickerView::keyPressEvent(QKeyEvent* event) {
  if (orphaned_) return;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      confirm_choice();
      return;
    case Qt::Key_Escape:
      cancel_request();
      return;
    default:
      break;
  }
  // The picker holds the keyboard: Ctrl+C and the other keys a selected line of its own takes
  // (copy, drop the selection) go to that line.
  for (auto* line : findChildren<text::selectable::SelectableText*>()) {
    if (line->owns_selection() && line->isVisible()) {
      QCoreApplication::sendEvent(line, event);
      return;
    }
  }
  event->ignore();
}

void SourcePickerView::take_keyboard() {
  // Qt's own grab sends the keys to this widget whichever of our windows Qt holds focused.
  grabKeyboard();
  grab_tries_ = 0;
  if (try_keyboard_grab()) return;
  if (grab_retry_ == nullptr) {
    grab_retry_ = new QTimer(this);
    grab_retry_->setInterval(kGrabRetryMs);
    connect(grab_retry_, &QTimer::timeout, this, [this] {
      if (try_keyboard_grab()) {
        grab_retry_->stop();
      } else if (++grab_tries_ >= kGrabTries) {
        grab_retry_->stop();
        picker_monitors::keyboard_grab_result(this, false);
        shell::dlog::warn("source picker: keyboard grab failed");
      }
    });
  }
  grab_retry_->start();
}

bool SourcePickerView::try_keyboard_grab() {
  QWindow* window = windowHandle();
  const bool held =
      !orphaned_ && isVisible() && window != nullptr && window->setKeyboardGrabEnabled(true);
  if (held) picker_monitors::keyboard_grab_result(this, true);
  return held;
}

void SourcePickerView::let_keyboard_go() {
  if (grab_retry_ != nullptr) grab_retry_->stop();
  releaseKeyboard();
  picker_monitors::forget_keyboard_grab(this);
}

void SourcePickerView::hideEvent(QHideEvent* event) {
  let_keyboard_go();
  QWidget::hideEvent(event);
}

void SourcePickerView::mousePressEvent(QMouseEvent* event) {
  if (orphaned_) return;
  if (event->button() == Qt::RightButton) {
    cancel_request();
    return;
  }
  press(event);
}

}  // namespace vexil_ui::windows::pickers
