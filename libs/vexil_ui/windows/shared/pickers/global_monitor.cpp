#include "vexil_ui/windows/shared/pickers/global_monitor.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QObject>
#include <chrono>
#include <memory>

#include "vexil_capture/hotkeys.h"
#include "vexil_capture/x11/input_watch.h"
#include "vexil_capture/x11/keymap.h"
#include "vexil_core/thread.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"

namespace vexil_ui::windows::picker_monitors {

namespace {

namespace x11 = vexil_capture::x11;
namespace keymap = vexil_capture::x11::keymap;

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

// Whether the input focus sits in a window of this process: the focus window or one of its
// ancestors carries our pid.
bool focus_is_ours(const x11::Connection& conn) {
  xcb_connection_t* c = conn.raw();
  auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (focus == nullptr) return false;
  xcb_window_t window = focus->focus;
  std::free(focus);
  const auto self = int32_t(::getpid());
  for (int depth = 0; depth < 8 && window != XCB_WINDOW_NONE && window != conn.root() &&
                      window != XCB_INPUT_FOCUS_POINTER_ROOT;
       ++depth) {
    if (auto pid = conn.window_pid(window)) return *pid == self;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (tree == nullptr) return false;
    window = tree->parent;
    std::free(tree);
  }
  return false;
}

struct Runner {
  vexil_core::JoinHandle thread;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<std::atomic<bool>> running;
  ~Runner() {
    if (stop) stop->store(true);
    if (thread.joinable()) (void)thread.join();
  }
};
Runner& runner() {
  static Runner r;
  return r;
}

void run_watch(std::shared_ptr<std::atomic<bool>> stop,
               std::shared_ptr<std::atomic<bool>> running) {
  auto opened = x11::InputWatch::open(/*buttons=*/true);
  if (!opened) {
    shell::dlog::log_line("picker monitor: no global watch: " + opened.error());
    return;
  }
  std::unique_ptr<x11::InputWatch> watch = std::move(opened).value();
  running->store(true);
  x11::InputWatch::Handlers handlers;
  handlers.on_key = [&](const keymap::KeyEvent& event) {
    // Disarmed, every key of the session passes here: no round trips to the server for them.
    if (event.type != keymap::KeyEventType::KeyDown ||
        !MONITORS_ARMED.load(std::memory_order_acquire))
      return;
    KeyRoute route;
    route.own_grab = keyboard_holds() > 0;
    route.own_focus =
        !route.own_grab && keyboard_grab_failures() == 0 && focus_is_ours(watch->conn());
    picker_global_key(event, route);
  };
  handlers.on_button = [](uint32_t button) { picker_global_button(button); };
  while (!stop->load(std::memory_order_acquire))
    if (!watch->pump(std::chrono::milliseconds(100), handlers)) break;
  running->store(false);
}

}  // namespace

bool global_monitor_acts(const KeyRoute& route) { return !route.own_grab && !route.own_focus; }

bool picker_global_key(const keymap::KeyEvent& event, const KeyRoute& route) {
  if (event.type != keymap::KeyEventType::KeyDown || !global_monitor_acts(route)) return false;
  if (event.autorepeat && !is_nav_code(event.key_code)) return false;
  PickerKey key;
  key.code = event.key_code;
  // The in-app convention: Ctrl and the Super key are both "cmd".
  key.cmd = event.flags & (keymap::kFlagCommand | keymap::kFlagControl);
  key.shift = event.flags & keymap::kFlagShift;
  key.alt = event.flags & keymap::kFlagOption;
  return picker_key(key);
}

bool picker_global_button(uint32_t x_button) { return x_button == 3 && picker_right_click(); }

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
  auto spawned = vexil_core::spawn_named(
      "vexil-picker-keys", [stop = r.stop, running = r.running] { run_watch(stop, running); });
  if (!spawned) {
    shell::dlog::log_line("picker monitor: no global watch: " + spawned.error());
    return;
  }
  r.thread = std::move(spawned).value();
}

void stop_global_monitor() {
  Runner& r = runner();
  if (!r.thread.joinable()) return;
  r.stop->store(true, std::memory_order_release);
  (void)r.thread.join();
}

bool global_monitor_running() {
  const Runner& r = runner();
  return r.running && r.running->load(std::memory_order_acquire);
}

}  // namespace vexil_ui::windows::picker_monitors
