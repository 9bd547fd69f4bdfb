// The X11 side of the input monitor: the cursor sampler and the raw-event thread.
#include "vexil_capture/x11/input_monitor.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <system_error>

#include "vexil_capture/sys.h"
#include "vexil_capture/x11/displays.h"
#include "vexil_capture/x11/input_watch.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_core/panic.h"
#include "vexil_core/thread.h"

namespace vexil_capture {

std::vector<std::string> pressed_key_names() {
  auto conn = x11::Connection::open();
  if (!conn) return {};
  xcb_connection_t* c = conn.value()->raw();
  auto keys = x11::reply(xcb_query_keymap_reply, c, xcb_query_keymap(c));
  if (!keys) return {};
  const auto table = x11::keymap::read_keycode_table(c).value_or(x11::keymap::KeycodeTable{});
  std::vector<uint64_t> down;
  for (size_t kc = 0; kc < 256; ++kc)
    if ((keys->keys[kc / 8] >> (kc % 8)) & 1) down.push_back(table[kc]);
  return x11::pressed_names_from(
      [&](uint64_t code) { return std::find(down.begin(), down.end(), code) != down.end(); });
}

}  // namespace vexil_capture

namespace vexil_capture::x11 {

namespace {

using namespace std::chrono_literals;

int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The process of a top-level window: its _NET_WM_PID, or that of a client window inside it (the
// frame of a window manager); 0 when unknown.
int32_t toplevel_pid(const Connection& conn, xcb_window_t w) {
  if (w == XCB_WINDOW_NONE) return 0;
  if (auto pid = conn.window_pid(w)) return *pid;
  auto tree = reply(xcb_query_tree_reply, conn.raw(), xcb_query_tree(conn.raw(), w));
  if (!tree) return 0;
  xcb_window_t* kids = xcb_query_tree_children(tree.get());
  for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
    if (auto pid = conn.window_pid(kids[i])) return *pid;
  return 0;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void run_cursor_sampler(std::shared_ptr<EventSinkState> sink,
                        std::shared_ptr<std::atomic<bool>> stop) {
  auto opened = Connection::open();
  if (!opened) return;
  const Connection& conn = *opened.value();
  xcb_connection_t* c = conn.raw();
  CursorFilter filter;
  while (!stop->load() && !conn.broken()) {
    auto p = reply(xcb_query_pointer_reply, c, xcb_query_pointer(c, conn.root()));
    if (p && p->same_screen && filter.accept(p->root_x, p->root_y)) {
      // Recorded in global points, the place of the recording's rectangle.
      const Point at = pixels_to_points(Point{double(p->root_x), double(p->root_y)});
      sink->emit_cursor(at.x, at.y);
    }
    sleep_ms(16);
  }
}

void run_event_thread(std::shared_ptr<EventSinkState> sink, std::shared_ptr<std::atomic<bool>> stop,
                      std::optional<int32_t> owner, int32_t frontmost_pid,
                      std::shared_ptr<std::promise<void>> report) {
  auto opened = InputWatch::open(/*buttons=*/true);
  if (!opened) return;  // the starter sees the thread end without a report
  std::unique_ptr<InputWatch> watch = std::move(opened).value();
  report->set_value();
  const Connection& conn = watch->conn();
  xcb_connection_t* c = conn.raw();
  bool filtered = owner && *owner >= 1;

  InputWatch::Handlers h;
  h.on_key = [&](const keymap::KeyEvent& ev) {
    // Key events go to the focused window: their process is the frontmost one.
    if (!owner_filter_passes(owner, 0, frontmost_pid)) return;
    sink->emit_keys(key_press_names(ev));
  };
  h.on_button = [&](uint32_t x_button) {
    auto button = click_button(x_button);
    if (!button) return;
    // Raw events carry no position: the pointer is where it is now, a moment after the press.
    auto p = reply(xcb_query_pointer_reply, c, xcb_query_pointer(c, conn.root()));
    if (!p) return;
    int32_t target = filtered ? toplevel_pid(conn, p->child) : 0;
    if (owner_filter_passes(owner, target, frontmost_pid)) {
      const Point at = pixels_to_points(Point{double(p->root_x), double(p->root_y)});
      sink->emit_click(at.x, at.y, *button);
    }
  };
  while (!stop->load()) {
    if (filtered) {
      auto active = active_window(conn);
      frontmost_pid = active ? conn.window_pid(*active).value_or(0) : 0;
    }
    if (!watch->pump(50ms, h)) break;
  }
}

template <class F>
std::thread start_thread(const char* name, F body) {
  try {
    return std::thread([name, body = std::move(body)]() mutable {
      vexil_core::name_current_thread(name);
      body();
    });
  } catch (const std::system_error& e) {
    VEXIL_PANIC(std::string("input monitor: cannot start a thread: ") + e.what());
  }
}

}  // namespace

InputMonitor InputMonitor::start(int64_t clock_start_ns, EventSink sink,
                                 std::optional<int32_t> owner_pid) {
  InputMonitor m;
  auto state = std::make_shared<EventSinkState>(clock_start_ns, std::move(sink), monotonic_ns);
  m.stop_ = std::make_shared<std::atomic<bool>>(false);
  int32_t frontmost = owner_pid && *owner_pid >= 1 ? sys::frontmost_app_pid().value_or(0) : 0;
  m.cursor_thread_ =
      start_thread("vexil-cursor", [state, stop = m.stop_] { run_cursor_sampler(state, stop); });

  auto report = std::make_shared<std::promise<void>>();
  std::future<void> reported = report->get_future();
  m.tap_thread_ = start_thread("vexil-inputtap",
                               [state, stop = m.stop_, owner_pid, frontmost, report]() mutable {
                                 run_event_thread(state, stop, owner_pid, frontmost, report);
                               });
  report.reset();  // only the thread holds it now: its end without a report breaks the promise
  bool ready = reported.wait_for(250ms) == std::future_status::ready;
  if (ready) {
    try {
      reported.get();
    } catch (const std::future_error&) {
      ready = false;
    }
  }
  if (!ready) m.warning_ = kWarning;
  return m;
}

void InputMonitor::stop() {
  if (!stop_) return;
  stop_->store(true);
  if (cursor_thread_.joinable()) cursor_thread_.join();
  if (tap_thread_.joinable()) tap_thread_.join();
}

InputMonitor& InputMonitor::operator=(InputMonitor&& o) noexcept {
  if (this != &o) {
    stop();
    stop_ = std::move(o.stop_);
    cursor_thread_ = std::move(o.cursor_thread_);
    tap_thread_ = std::move(o.tap_thread_);
    warning_ = o.warning_;
  }
  return *this;
}

InputMonitor::~InputMonitor() { stop(); }

}  // namespace vexil_capture::x11
