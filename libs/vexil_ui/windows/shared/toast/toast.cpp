#include "vexil_ui/windows/shared/toast/toast.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <cstdio>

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

void close_slot(state::WindowHandle& slot) {
  if (!slot.isNull()) slot->close();
  slot.clear();
}

}  // namespace

void open_shot_toast(const QString& message) {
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

void close_shot_toast(state::AppState& app) { close_slot(app.shot_toast_window); }

void close_shot_countdown(state::AppState& app) { close_slot(app.shot_countdown); }

}  // namespace vexil_ui::windows
