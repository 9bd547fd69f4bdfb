#include "vexil_ui/windows/shared/toast/toast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/toast/lines.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows {

namespace {

using toast::ShotToastView;

void report_failure(const char* reason) {
  std::fprintf(stderr, "open screenshot toast failed: %s\n", reason);
}

// The toast's line: how long the text on screen holds it, and the messages waiting their turn.
struct Waiting {
  QString message;
  int hold_ms = kToastHoldMs;
};
struct ToastLine {
  QElapsedTimer shown;  // since the text on screen took its place
  int hold_ms = 0;
  std::deque<Waiting> waiting;
  bool timer_armed = false;
  // Counts the closes: a turn armed before the toast closed (a lasting notice's may be minutes
  // away) belongs to no toast now, and must not keep the next toast's messages from their turns.
  uint64_t closes = 0;
  // The state whose toast window this line fills, as the application context installed it.
  state::AppState* app = nullptr;
};
ToastLine& line() {
  static ToastLine l;
  return l;
}

ShotToastView* open_view() {
  state::AppState* app = line().app;
  return app != nullptr ? find_window<ShotToastView>(app->shot_toast_window) : nullptr;
}

bool held() {
  const ToastLine& l = line();
  return open_view() != nullptr && l.shown.isValid() && l.shown.elapsed() < l.hold_ms;
}

void show_now(const QString& message, int hold_ms);
void arm_turn();

// The next waiting message takes the toast; false when none waits.
bool show_next() {
  ToastLine& l = line();
  if (l.waiting.empty()) return false;
  const Waiting next = l.waiting.front();
  l.waiting.pop_front();
  show_now(next.message, next.hold_ms);
  arm_turn();
  return true;
}

// Gives the next waiting message its turn once the text on screen has had its time.
void arm_turn() {
  ToastLine& l = line();
  if (l.timer_armed || l.waiting.empty()) return;
  l.timer_armed = true;
  const qint64 left = l.shown.isValid() ? l.hold_ms - l.shown.elapsed() : 0;
  QTimer::singleShot(static_cast<int>(std::max<qint64>(0, left)), qApp, [closes = l.closes] {
    if (line().closes != closes) return;
    line().timer_armed = false;
    if (held()) {
      arm_turn();
      return;
    }
    if (open_view() == nullptr) {
      line().waiting.clear();  // the toast was closed: what waited goes with it
      return;
    }
    show_next();
  });
}

void close_slot(state::WindowHandle& slot) {
  if (!slot.isNull()) slot->close();
  slot.clear();
}

}  // namespace

namespace {

// Puts `message` on screen at once, in the open toast or a new one.
void show_now(const QString& message, int hold_ms) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    report_failure("no application");
    return;
  }
  if (line().app == nullptr) {
    report_failure("no application state");
    return;
  }
  state::AppState& app = *line().app;
  shell::dlog::log_line("shot toast: " + message.toStdString());
  ToastLine& l = line();
  l.shown.start();
  l.hold_ms = hold_ms;
  // A lasting notice stays on the screen as long as it holds the toast; other messages keep the
  // toast's own lifetime.
  const int least_ms = hold_ms >= kLastingNoticeMs ? hold_ms : 0;
  if (ShotToastView* open = find_window<ShotToastView>(app.shot_toast_window)) {
    open->set_message(message, least_ms);
    return;
  }
  // The toast and the countdown are never on screen together.
  close_shot_countdown(app);
  auto* view = new ShotToastView(message, theme::is_dark(app.settings.general.theme), least_ms);
  QObject::connect(view, &ShotToastView::expired, &app,
                   [app_ptr = QPointer<state::AppState>(&app)] {
                     // A message still waiting takes the toast instead of letting it go.
                     if (!app_ptr.isNull() && !show_next()) close_shot_toast(*app_ptr);
                   });
  show_new_window(view);
  app.shot_toast_window = view;
}

void ask(const QString& message, int hold_ms) {
  ToastLine& l = line();
  ShotToastView* open = open_view();
  if (open == nullptr) {
    l.waiting.clear();
    show_now(message, hold_ms);
    return;
  }
  // The same outcome again restarts the time of the one already told or waiting.
  if (l.waiting.empty() && open->message() == message) {
    show_now(message, std::max(hold_ms, static_cast<int>(l.hold_ms - l.shown.elapsed())));
    return;
  }
  if (!l.waiting.empty() && l.waiting.back().message == message) {
    l.waiting.back().hold_ms = std::max(l.waiting.back().hold_ms, hold_ms);
    return;
  }
  if (l.waiting.empty() && !held()) {
    show_now(message, hold_ms);
    return;
  }
  if (static_cast<int>(l.waiting.size()) >= kMaxWaitingToasts) l.waiting.pop_back();
  l.waiting.push_back({message, hold_ms});
  arm_turn();
}

}  // namespace

void install_toast_state(state::AppState* app) { line().app = app; }

void open_shot_toast(const QString& message) { ask(message, kToastHoldMs); }

void open_shot_notice(const QString& message) { ask(message, kNoticeMs); }

QString shot_toast_text_with_path(const std::function<QString(const QString& shown)>& compose,
                                  const std::filesystem::path& path) {
  return toast::with_fitting_path(
      compose, QString::fromStdString(path.string()), toast::ShotToastView::text_font(),
      toast::ShotToastView::kTextWidth, toast::ShotToastView::kMaxLines);
}

void open_shot_lasting_notice(const QString& message) { ask(message, kLastingNoticeMs); }

void close_shot_toast(state::AppState& app) {
  ToastLine& l = line();
  l.waiting.clear();
  l.timer_armed = false;
  ++l.closes;
  close_slot(app.shot_toast_window);
}

void close_shot_countdown(state::AppState& app) { close_slot(app.shot_countdown); }

}  // namespace vexil_ui::windows
