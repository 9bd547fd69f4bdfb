#include "vexil_ui/windows/pickers/dialog_hold.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "vexil_ui/state/state.h"

namespace vexil_ui::windows::picker_hold {

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

constexpr std::chrono::seconds kOpening{3};

struct Hold {
  std::vector<QPointer<QWidget>> dialogs;  // hidden for the pickers, in the order found
  std::vector<std::function<void()>> waiting;
  QPointer<QTimer> poll;
  QObject* touch_filter = nullptr;
  TimePoint touched{};
  // Set by a hold until a picker shows: pickers map only after their stills are taken, and the
  // dialogs must stay off those stills too. One that never shows lets go after kOpening.
  bool opening = false;
  TimePoint held_at{};
  Clock clock = nullptr;
};

Hold& hold() {
  static Hold h;
  return h;
}

TimePoint now() { return hold().clock != nullptr ? hold().clock() : std::chrono::steady_clock::now(); }

// An area or window picker panel (the state lists them while they are open).
bool is_picker(const QWidget* window) {
  if (window == nullptr || !state::has_app_state()) return false;
  const state::AppState& app = state::app_state();
  for (const auto* list : {&app.shot_area_pickers, &app.shot_window_pickers})
    for (const auto& handle : *list)
      if (handle.data() == window) return true;
  return false;
}

// Input on a picker panel: the user is still at it.
class TouchFilter : public QObject {
 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        if (auto* widget = qobject_cast<QWidget*>(target); widget && is_picker(widget->window()))
          hold().touched = now();
        break;
      default:
        break;
    }
    return false;
  }
};

void release() {
  Hold& h = hold();
  if (h.poll) h.poll->stop();
  if (h.touch_filter != nullptr && qApp != nullptr) qApp->removeEventFilter(h.touch_filter);
  delete h.touch_filter;
  h.touch_filter = nullptr;
  auto dialogs = std::move(h.dialogs);
  h.dialogs.clear();
  for (const auto& dialog : dialogs) {
    if (dialog.isNull()) continue;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
  }
  auto waiting = std::move(h.waiting);
  h.waiting.clear();
  for (auto& step : waiting) step();
}

// Watches for the last picker to close (pickers close by many roads; a 50 ms look is cheap).
void watch_pickers() {
  Hold& h = hold();
  if (qApp == nullptr) return;
  if (h.poll.isNull()) {
    h.poll = new QTimer(qApp);
    h.poll->setInterval(50);
    QObject::connect(h.poll, &QTimer::timeout, [] {
      Hold& held = hold();
      if (picker_open()) {
        held.opening = false;
        return;
      }
      if (held.opening && now() - held.held_at < kOpening) return;
      held.opening = false;
      release();
    });
  }
  if (!h.poll->isActive()) h.poll->start();
}

}  // namespace

bool picker_open() {
  if (!state::has_app_state()) return false;
  const state::AppState& app = state::app_state();
  for (const auto* list : {&app.shot_area_pickers, &app.shot_window_pickers})
    for (const auto& handle : *list)
      if (!handle.isNull() && handle->isVisible()) return true;
  return false;
}

void when_no_picker(std::function<void()> step) {
  if (!picker_open()) return step();
  hold().waiting.push_back(std::move(step));
  watch_pickers();
}

size_t hold_dialogs() {
  Hold& h = hold();
  h.touched = h.held_at = now();
  h.opening = !picker_open();
  size_t hidden = 0;
  if (h.touch_filter == nullptr && qApp != nullptr) {
    h.touch_filter = new TouchFilter;
    qApp->installEventFilter(h.touch_filter);
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || is_picker(w)) continue;
    // Dialogs and choosers only: the settings window and the program's panels stay, as they do
    // for a shot.
    if (qobject_cast<QDialog*>(w) == nullptr) continue;
    h.dialogs.emplace_back(w);
    w->hide();
    ++hidden;
  }
  watch_pickers();
  return hidden;
}

size_t held_dialogs() {
  size_t n = 0;
  for (const auto& dialog : hold().dialogs) n += !dialog.isNull();
  return n;
}

bool picker_stale() {
  return picker_open() && now() - hold().touched >= kStaleAfter;
}

std::chrono::seconds untouched_for() {
  return std::chrono::duration_cast<std::chrono::seconds>(now() - hold().touched);
}

void set_clock(Clock clock) { hold().clock = clock; }

}  // namespace vexil_ui::windows::picker_hold
