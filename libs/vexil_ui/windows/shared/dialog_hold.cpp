#include "vexil_ui/windows/shared/dialog_hold.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "vexil_ui/state/window_handles.h"
#include "vexil_ui/windows/shared/window_hides.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::picker_hold {

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

constexpr std::chrono::seconds kOpening{3};
// How long dialogs given back stay in front of windows our program opens meanwhile: the picker's
// result (the text window after a recognition, an editor) may take a while to come, a
// recognition of a large area on a busy machine well over five seconds. The user's own turn to
// another window of ours ends it sooner.
constexpr std::chrono::seconds kSettle{30};
constexpr std::chrono::milliseconds kFrontDelay{100};
// How often, and how long at most, the fronting waits for the manager to map a window asked for.
constexpr std::chrono::milliseconds kMapPoll{25};
constexpr std::chrono::seconds kMapWait{3};
// How often the watch for the last picker looks besides the looks each hidden window brings.
constexpr std::chrono::seconds kPickerLook{1};

// A step that waits for the pickers, and the window it brings up when the user asked for one.
struct Waiting {
  std::function<void()> step;
  QPointer<QWidget> window;
  bool asks = false;
};

struct Hold {
  std::vector<QPointer<QWidget>> dialogs;  // hidden for the pickers, in the order found
  std::vector<Waiting> waiting;
  QPointer<QTimer> poll;
  QObject* touch_filter = nullptr;
  TimePoint touched{};
  // Set by a hold until a picker shows: pickers map only after their stills are taken, and the
  // dialogs must stay off those stills too. One that never shows lets go after kOpening.
  bool opening = false;
  TimePoint held_at{};
  // Dialogs given back when the pickers closed, kept in front until kSettle after `released_at`.
  std::vector<QPointer<QWidget>> fronted;
  // Windows asked for while the pickers were up, in the order asked for, and the windows that
  // showed since: the first stay over other programs' windows, the second over the first.
  std::vector<QPointer<QWidget>> asked;
  std::vector<QPointer<QWidget>> newcomers;
  // Our windows on screen as the pickers opened: any other that showed before they were all
  // gone came from a picker's result.
  std::vector<QPointer<QWidget>> standing;
  QObject* front_filter = nullptr;
  TimePoint released_at{};
  // When the last of the windows asked for or shown since showed (or the dialogs came back).
  TimePoint last_shown_at{};
  bool front_queued = false;
  Clock clock = nullptr;
  // The window handles of the application context that installed the hold; none: no picker.
  const state::WindowHandles* windows = nullptr;
};

Hold& hold() {
  static Hold h;
  return h;
}

TimePoint now() {
  return hold().clock != nullptr ? hold().clock() : std::chrono::steady_clock::now();
}

// A picker panel: a screenshot area or window picker, or a recording source picker (the state
// lists them while they are open).
bool is_picker(const QWidget* window) {
  if (window == nullptr || hold().windows == nullptr) return false;
  const state::WindowHandles& app = *hold().windows;
  // The recording area picker's panels of the other monitors are windows it owns.
  const QWidget* area = app.area_picker_window.data();
  if (area != nullptr && (area == window || area == window->parentWidget())) return true;
  for (const auto* list : {&app.shot_area_pickers, &app.shot_window_pickers, &app.window_pickers,
                           &app.display_pickers})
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

bool is_dialog(const QWidget* window) {
  return qobject_cast<const QDialog*>(window) != nullptr && !is_picker(window);
}

bool listed(const std::vector<QPointer<QWidget>>& list, const QWidget* window) {
  return std::any_of(list.begin(), list.end(),
                     [window](const QPointer<QWidget>& w) { return w.data() == window; });
}

bool is_fronted(const QWidget* window) {
  return listed(hold().fronted, window) || listed(hold().asked, window);
}

bool showing(const QPointer<QWidget>& window) { return !window.isNull() && window->isVisible(); }

// A recording source picker (area, window or display) choosing its source: it closes as the
// choice is made, so it never outlasts the choosing.
bool recording_picker_open() {
  if (hold().windows == nullptr) return false;
  const state::WindowHandles& app = *hold().windows;
  if (showing(app.area_picker_window)) return true;
  for (const auto* list : {&app.window_pickers, &app.display_pickers})
    if (std::any_of(list->begin(), list->end(), showing)) return true;
  return false;
}

// Whether a picker of either kind lies over the screen: windows asked for wait for it to go.
bool pickers_up() { return picker_open() || recording_picker_open(); }

// A window of ours that comes to the front and takes the focus as it shows (not a menu, tooltip,
// unmanaged panel or a bar that never takes the focus).
bool is_ordinary(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  const Qt::WindowFlags flags = window->windowFlags();
  return (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) &&
         !flags.testFlag(Qt::X11BypassWindowManagerHint) &&
         !flags.testFlag(Qt::WindowDoesNotAcceptFocus) &&
         !window->testAttribute(Qt::WA_ShowWithoutActivating);
}

void end_front();
void queue_front(std::chrono::milliseconds delay = kFrontDelay);

// The windows asked for come up again, in the order asked for, then the windows that showed since
// over them (they raised themselves as they showed, before the windows asked for were raised
// again). The dialogs given back go over every other window of ours, at the level of the highest
// one (a window that stays on top would otherwise keep them under it), and the first takes the
// focus; without one the last window that showed since takes it, else the last one asked for.
void bring_front() {
  Hold& h = hold();
  h.front_queued = false;
  // Raised or activated before its manager mapped it, a window would stay where the manager
  // puts it (under the active window of another program when it holds the focus back). And a
  // window that showed since goes over the dialogs raised before it is on the screen (on a busy
  // machine that takes longer than the fronting's delay): a manager stacks a window it maps on
  // top, and the window's own activation waits until it is mapped and then raises it.
  const auto map_waits = [](const QPointer<QWidget>& w) {
    if (!showing(w)) return false;
    const QWindow* handle = w->windowHandle();
    return x11::map_pending(w.data()) || handle == nullptr || !handle->isExposed();
  };
  const bool unmapped = std::any_of(h.asked.begin(), h.asked.end(), map_waits) ||
                        std::any_of(h.newcomers.begin(), h.newcomers.end(), map_waits);
  if (unmapped && now() - h.last_shown_at < kMapWait) return queue_front(kMapPoll);
  QWidget* asked_last = nullptr;
  for (const auto& window : h.asked) {
    if (!showing(window) || x11::native_window_lost(window)) continue;
    x11::order_front_regardless(window);
    asked_last = window;
  }
  QWidget* shown_last = nullptr;
  for (const auto& window : h.newcomers) {
    if (!showing(window)) continue;
    x11::order_front_regardless(window);
    shown_last = window;
  }
  int level = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !is_fronted(w) && is_ordinary(w) && !is_picker(w))
      level = std::max(level, x11::window_level(w));
  // A chooser the picker's result opened since (after work of its own) is asked of the user too.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && is_dialog(w) && !listed(h.fronted, w)) h.fronted.emplace_back(w);
  QWidget* focus = nullptr;
  for (const auto& dialog : h.fronted) {
    if (dialog.isNull() || !dialog->isVisible()) continue;
    if (level > x11::window_level(dialog)) x11::set_window_level(dialog, level);
    dialog->raise();
    x11::order_front_regardless(dialog);
    if (focus == nullptr) focus = dialog;
  }
  if (focus == nullptr && asked_last == nullptr) return end_front();
  if (focus == nullptr) focus = shown_last != nullptr ? shown_last : asked_last;
  focus->activateWindow();
}

void queue_front(std::chrono::milliseconds delay) {
  Hold& h = hold();
  if (h.front_queued || qApp == nullptr) return;
  h.front_queued = true;
  // After the window that just showed has raised and activated itself.
  QTimer::singleShot(delay, qApp, bring_front);
}

// Windows the picker's result opens raise themselves over everything as they show, so over the
// dialogs that came back a moment earlier: those go in front again. The user's own turn to
// another window of ours (a press or a key there) ends it, as does kSettle.
class FrontFilter : public QObject {
 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::Show && type != QEvent::MouseButtonPress && type != QEvent::KeyPress)
      return false;
    auto* widget = qobject_cast<QWidget*>(target);
    if (widget == nullptr) return false;
    if (now() - hold().released_at > kSettle) {
      end_front();
      return false;
    }
    QWidget* window = widget->window();
    if (is_fronted(window)) return false;
    if (type == QEvent::Show) {
      // A dialog of its own shows on top by itself.
      if (widget->isWindow() && is_ordinary(widget) && !is_picker(widget) && !is_dialog(widget)) {
        if (!listed(hold().newcomers, widget)) hold().newcomers.emplace_back(widget);
        hold().last_shown_at = now();
        queue_front();
      }
    } else if (is_ordinary(window) && !is_picker(window)) {
      end_front();
    }
    return false;
  }
};

void end_front() {
  Hold& h = hold();
  h.fronted.clear();
  h.asked.clear();
  h.newcomers.clear();
  if (h.front_filter == nullptr) return;
  if (qApp != nullptr) qApp->removeEventFilter(h.front_filter);
  h.front_filter->deleteLater();
  h.front_filter = nullptr;
}

// Keeps the dialogs on screen now (the ones given back, the choosers that waited) in front of
// what the picker's result opens next, and the windows `asked` for in front of other programs'.
void keep_in_front(std::vector<QPointer<QWidget>> asked) {
  Hold& h = hold();
  end_front();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && is_dialog(w)) h.fronted.emplace_back(w);
  for (auto& window : asked)
    if (showing(window) && !is_dialog(window) && !is_picker(window)) {
      std::erase(h.asked, window);  // asked for again: the later place counts
      h.asked.push_back(std::move(window));
    }
  // A result of the picker that showed before the steps ran goes over the windows asked for.
  if (!h.asked.empty())
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && is_ordinary(w) && !is_picker(w) && !is_dialog(w) &&
          !listed(h.asked, w) && !listed(h.standing, w))
        h.newcomers.emplace_back(w);
  if ((h.fronted.empty() && h.asked.empty()) || qApp == nullptr) return end_front();
  h.released_at = h.last_shown_at = now();
  if (h.front_filter == nullptr) {
    h.front_filter = new FrontFilter;
    qApp->installEventFilter(h.front_filter);
  }
  // A window the result opened before the dialogs came back is already up.
  queue_front();
}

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
  std::vector<QPointer<QWidget>> asked;
  for (auto& wait : waiting) {
    wait.step();
    if (wait.asks) asked.push_back(wait.window);
  }
  keep_in_front(std::move(asked));
}

// One look of the running watch: the hold lets go once no picker is left.
void look_for_pickers() {
  Hold& h = hold();
  if (h.poll.isNull() || !h.poll->isActive()) return;
  if (pickers_up()) {
    h.opening = false;
    return;
  }
  if (h.opening && now() - h.held_at < kOpening) return;
  h.opening = false;
  release();
}

// Watches for the last picker to close: it looks as each window of ours hides, and now and then
// for a picker that went without hiding (one that never showed lets go after kOpening).
void watch_pickers() {
  Hold& h = hold();
  if (qApp == nullptr) return;
  if (h.poll.isNull()) {
    h.poll = new QTimer(qApp);
    h.poll->setObjectName(QStringLiteral("vexil-picker-watch"));
    h.poll->setInterval(kPickerLook);
    QObject::connect(h.poll, &QTimer::timeout, &look_for_pickers);
    look_when_windows_hide(h.poll, &look_for_pickers);
  }
  if (!h.poll->isActive()) h.poll->start();
}

}  // namespace

void install_windows(const state::WindowHandles* windows) { hold().windows = windows; }

bool picker_open() {
  if (hold().windows == nullptr) return false;
  const state::WindowHandles& app = *hold().windows;
  for (const auto* list : {&app.shot_area_pickers, &app.shot_window_pickers})
    for (const auto& handle : *list)
      if (!handle.isNull() && handle->isVisible()) return true;
  return false;
}

namespace {
int g_own_windows = 0;
}  // namespace

PickersOwnWindows::PickersOwnWindows() { ++g_own_windows; }
PickersOwnWindows::~PickersOwnWindows() { --g_own_windows; }

bool windows_wait_for_pickers() { return g_own_windows == 0 && pickers_up(); }

bool any_picker_up() { return pickers_up(); }

namespace {

void take_stock_of_windows() {
  Hold& h = hold();
  h.standing.clear();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) h.standing.emplace_back(w);
}

void wait_for_pickers(Waiting wait) {
  Hold& h = hold();
  // A recording source picker takes no stock of our windows as it opens (it hides none, and
  // nothing it does opens one before it closes): the windows up as the first step waits are the
  // ones that stood before it, not a result to put over the windows asked for.
  if (h.waiting.empty() && !picker_open()) take_stock_of_windows();
  h.waiting.push_back(std::move(wait));
  watch_pickers();
}

}  // namespace

void when_no_picker(std::function<void()> step) {
  if (!pickers_up()) return step();
  wait_for_pickers({std::move(step), nullptr, false});
}

void when_no_picker(QWidget* window, std::function<void()> step) {
  if (!pickers_up()) return step();
  wait_for_pickers({std::move(step), QPointer<QWidget>(window), true});
}

size_t hold_dialogs() {
  end_front();
  Hold& h = hold();
  h.touched = h.held_at = now();
  h.opening = !picker_open();
  size_t hidden = 0;
  take_stock_of_windows();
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

bool picker_stale() { return picker_open() && now() - hold().touched >= kStaleAfter; }

std::chrono::seconds untouched_for() {
  return std::chrono::duration_cast<std::chrono::seconds>(now() - hold().touched);
}

void set_clock(Clock clock) { hold().clock = clock; }

}  // namespace vexil_ui::windows::picker_hold
