#include "vexil_ui/windows/shared/toast/toast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows {

namespace {

using toast::ShotToastView;

void report_failure(const char* reason) {
  std::fprintf(stderr, "open screenshot toast failed: %s\n", reason);
}

// Toasts that wait for a notice's time on screen to end, and when it ends.
struct NoticeHold {
  QElapsedTimer shown;
  bool active = false;
  QStringList waiting;
};
NoticeHold& notice_hold() {
  static NoticeHold hold;
  return hold;
}

bool notice_on_screen() {
  NoticeHold& hold = notice_hold();
  if (hold.active && hold.shown.elapsed() >= kNoticeMs) hold.active = false;
  return hold.active && state::has_app_state() && !state::app_state().shot_toast_window.isNull();
}

void close_slot(state::WindowHandle& slot) {
  if (!slot.isNull()) slot->close();
  slot.clear();
}

}  // namespace

void open_shot_toast(const QString& message) {
  if (notice_on_screen()) {
    // After the notice, in order: each takes the toast's place when its turn comes.
    NoticeHold& hold = notice_hold();
    hold.waiting.append(message);
    if (hold.waiting.size() == 1)
      QTimer::singleShot(std::max<qint64>(0, kNoticeMs - hold.shown.elapsed()), qApp, [] {
        NoticeHold& h = notice_hold();
        h.active = false;
        const QStringList waiting = std::exchange(h.waiting, {});
        for (const QString& next : waiting) open_shot_toast(next);
      });
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    report_failure("no application");
    return;
  }
  if (!state::has_app_state()) {
    report_failure("no application state");
    return;
  }
  state::AppState& app = state::app_state();
  shell::dlog::log_line("shot toast: " + message.toStdString());
  if (ShotToastView* open = find_window<ShotToastView>(app.shot_toast_window)) {
    open->set_message(message);
    return;
  }
  // The toast and the countdown are never on screen together.
  close_shot_countdown(app);
  auto* view = new ShotToastView(message, theme::is_dark(app.settings.general.theme));
  QObject::connect(view, &ShotToastView::expired, &app,
                   [app_ptr = QPointer<state::AppState>(&app)] {
                     if (!app_ptr.isNull()) close_shot_toast(*app_ptr);
                   });
  show_new_window(view);
  app.shot_toast_window = view;
}

void open_shot_notice(const QString& message) {
  open_shot_toast(message);
  if (!state::has_app_state() || state::app_state().shot_toast_window.isNull()) return;
  NoticeHold& hold = notice_hold();
  hold.active = true;
  hold.shown.start();
}

void close_shot_toast(state::AppState& app) {
  notice_hold() = {};  // what waited for the notice goes with it
  close_slot(app.shot_toast_window);
}

void close_shot_countdown(state::AppState& app) { close_slot(app.shot_countdown); }

}  // namespace vexil_ui::windows
