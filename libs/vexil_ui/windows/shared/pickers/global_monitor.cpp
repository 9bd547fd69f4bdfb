#include "vexil_ui/windows/shared/pickers/global_monitor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QObject>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "vexil_capture/hotkeys.h"
#include "vexil_core/thread.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"
#include "vexil_ui/x11/desktop.h"
#include "vexil_ui/x11/key_watch.h"
#include "vexil_ui/x11/pointer.h"

namespace vexil_ui::windows::picker_monitors {

namespace {

std::atomic<int> g_keyboard_holds{0};
std::atomic<int> g_grab_failures{0};
// Which count a window is in, as a child that leaves the count when the window goes.
class GrabMark : public QObject {
 public:
  enum State { None, Held, GivenUp };
  static constexpr char kName[] = "vexil-keyboard-grab";
  explicit GrabMark(QObject* window) : QObject(window) { setObjectName(QLatin1String(kName)); }
  ~GrabMark() override { set(None); }
  void set(State next) {
    if (next == state_) return;
    if (std::atomic<int>* count = count_of(state_)) count->fetch_sub(1, std::memory_order_acq_rel);
    if (std::atomic<int>* count = count_of(next)) count->fetch_add(1, std::memory_order_acq_rel);
    state_ = next;
  }

 private:
  static std::atomic<int>* count_of(State s) {
    return s == Held ? &g_keyboard_holds : s == GivenUp ? &g_grab_failures : nullptr;
  }
  State state_ = None;
};

bool is_nav_code(uint64_t code) {
  for (std::string_view name : {"left", "right", "up", "down", "delete", "fwd_delete", "tab"})
    if (code == vexil_capture::hotkeys::key_code_for_name(name).value_or(~0ull)) return true;
  return false;
}

struct Runner {
  vexil_core::JoinHandle thread;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<std::atomic<bool>> running;
  // Written to end the thread's wait at once: it waits for the server alone, without a period.
  int wake_fd = -1;
  ~Runner() {
    if (stop) stop->store(true);
    if (wake_fd >= 0) {
      const uint64_t one = 1;
      (void)!::write(wake_fd, &one, sizeof one);
    }
    if (thread.joinable()) (void)thread.join();
    if (wake_fd >= 0) ::close(wake_fd);
  }
};
Runner& runner() {
  static Runner r;
  return r;
}

void run_watch(const std::string& display, std::shared_ptr<std::atomic<bool>> stop,
               std::shared_ptr<std::atomic<bool>> running, int wake_fd) {
  auto opened = x11::KeyWatch::open(/*buttons=*/true, display);
  if (!opened) {
    shell::dlog::warn("picker monitor: no global watch: " + opened.error());
    return;
  }
  std::unique_ptr<x11::KeyWatch> watch = std::move(opened).value();
  running->store(true);
  x11::KeyWatch::Handlers handlers;
  handlers.on_key = [&](const x11::WatchedKey& key) {
    // Disarmed, every key of the session passes here: no round trips to the server for them.
    if (!key.down || !key_chain().armed.load(std::memory_order_acquire)) return;
    KeyRoute route;
    route.own_grab = keyboard_holds() > 0;
    route.own_focus = !route.own_grab && keyboard_grab_failures() == 0 && watch->focus_is_ours();
    picker_global_key(key, route);
  };
  handlers.on_button = [](uint32_t button) { picker_global_button(button); };
  // Keys, buttons or the wake end a wait; an idle session leaves the thread asleep (the period
  // only bounds a wait whose wake could not be had).
  const auto period =
      wake_fd >= 0 ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(100);
  while (!stop->load(std::memory_order_acquire))
    if (!watch->pump(period, handlers, wake_fd)) break;
  running->store(false);
}

}  // namespace

bool global_monitor_acts(const KeyRoute& route) { return !route.own_grab && !route.own_focus; }

bool picker_global_key(const x11::WatchedKey& key, const KeyRoute& route) {
  if (!key.down || !global_monitor_acts(route)) return false;
  if (key.autorepeat && !is_nav_code(key.code)) return false;
  PickerKey press;
  press.code = key.code;
  // The in-app convention: Ctrl and the Super key are both "cmd".
  press.cmd = key.held.super || key.held.ctrl;
  press.shift = key.held.shift;
  press.alt = key.held.alt;
  return picker_key(press);
}

namespace {

std::mutex& recorded_area_lock() {
  static std::mutex lock;
  return lock;
}

std::optional<RecordedArea>& recorded_area() {
  static std::optional<RecordedArea> area;
  return area;
}

bool pointer_on_recorded_area() {
  std::optional<RecordedArea> area;
  {
    std::lock_guard hold(recorded_area_lock());
    area = recorded_area();
  }
  if (!area) return false;
  const auto p = x11::pointer_state();
  return p && p->x >= area->x && p->y >= area->y && p->x < area->x + area->width &&
         p->y < area->y + area->height;
}

}  // namespace

bool picker_global_button(uint32_t x_button) {
  return x_button == 3 && !pointer_on_recorded_area() && picker_right_click();
}

void set_recorded_area(std::optional<RecordedArea> area) {
  std::lock_guard hold(recorded_area_lock());
  recorded_area() = area;
}

void keyboard_grab_result(QObject* window, bool held) {
  if (window == nullptr) return;
  // Found by name: the class has no meta-object of its own to cast by.
  auto* mark = static_cast<GrabMark*>(
      window->findChild<QObject*>(QLatin1String(GrabMark::kName), Qt::FindDirectChildrenOnly));
  if (mark == nullptr) mark = new GrabMark(window);
  mark->set(held ? GrabMark::Held : GrabMark::GivenUp);
}

void forget_keyboard_grab(QObject* window) {
  if (window == nullptr) return;
  delete window->findChild<QObject*>(QLatin1String(GrabMark::kName), Qt::FindDirectChildrenOnly);
}

int keyboard_holds() { return g_keyboard_holds.load(std::memory_order_acquire); }
int keyboard_grab_failures() { return g_grab_failures.load(std::memory_order_acquire); }

void start_global_monitor() {
  Runner& r = runner();
  if (r.thread.joinable() && !r.stop->load(std::memory_order_acquire)) return;
  if (r.thread.joinable()) (void)r.thread.join();
  r.stop = std::make_shared<std::atomic<bool>>(false);
  r.running = std::make_shared<std::atomic<bool>>(false);
  // Handed to the watch thread, which never reads the environment.
  std::string display = x11::display_name();
  if (display.empty()) return;  // no X display: nothing to watch
  if (r.wake_fd < 0) r.wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  auto spawned = vexil_core::spawn_named(
      "vexil-picker-keys", [display = std::move(display), stop = r.stop, running = r.running,
                            wake = r.wake_fd] { run_watch(display, stop, running, wake); });
  if (!spawned) {
    shell::dlog::warn("picker monitor: no global watch: " + spawned.error());
    return;
  }
  r.thread = std::move(spawned).value();
}

bool global_monitor_started() { return runner().thread.joinable(); }

bool global_monitor_running() {
  const Runner& r = runner();
  return r.running && r.running->load(std::memory_order_acquire);
}

}  // namespace vexil_ui::windows::picker_monitors
