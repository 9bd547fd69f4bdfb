// The X11 side of the input monitor: the cursor sampler and the raw-event thread.
#include "vexil_capture/x11/input_monitor.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <system_error>

#include "vexil_capture/x11/input_watch.h"
#include "vexil_core/panic.h"

namespace vexil_capture {

std::vector<std::string> pressed_key_names() {
  xcb_connection_t* c = x11::connect_display();
  std::vector<std::string> names;
  if (xcb_connection_has_error(c) == 0) {
    auto* keys = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (keys) {
      x11::keymap::KeycodeTable table = x11::load_keycode_table(c);
      std::vector<uint64_t> down;
      for (size_t kc = 0; kc < 256; ++kc)
        if ((keys->keys[kc / 8] >> (kc % 8)) & 1) down.push_back(table[kc]);
      names = x11::pressed_names_from([&](uint64_t code) {
        return std::find(down.begin(), down.end(), code) != down.end();
      });
      std::free(keys);
    }
  }
  xcb_disconnect(c);
  return names;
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

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return atom;
}

// A 32-bit property of a window, or nothing.
std::optional<uint32_t> card32_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop) {
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_ATOM_ANY, 0, 1), nullptr);
  std::optional<uint32_t> value;
  if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
    value = *static_cast<uint32_t*>(xcb_get_property_value(r));
  std::free(r);
  return value;
}

// The process of a top-level window: its _NET_WM_PID, or that of a client window inside it (the
// frame of a window manager).
int32_t toplevel_pid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pid_atom) {
  if (w == XCB_WINDOW_NONE) return 0;
  if (auto pid = card32_property(c, w, pid_atom)) return static_cast<int32_t>(*pid);
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  int32_t pid = 0;
  if (tree) {
    xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && pid == 0; --i)
      if (auto p = card32_property(c, kids[i], pid_atom)) pid = static_cast<int32_t>(*p);
    std::free(tree);
  }
  return pid;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void run_cursor_sampler(std::shared_ptr<EventSinkState> sink, std::shared_ptr<std::atomic<bool>> stop) {
  int screen_no = 0;
  xcb_connection_t* c = connect_display(&screen_no);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_no && it.rem; ++i) xcb_screen_next(&it);
  xcb_window_t root = it.data->root;
  CursorFilter filter;
  while (!stop->load()) {
    auto* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (p && p->same_screen && filter.accept(p->root_x, p->root_y))
      sink->emit_cursor(p->root_x, p->root_y);
    std::free(p);
    if (xcb_connection_has_error(c)) break;
    sleep_ms(16);
  }
  xcb_disconnect(c);
}

void run_event_thread(std::shared_ptr<EventSinkState> sink, std::shared_ptr<std::atomic<bool>> stop,
                      std::optional<int32_t> owner, int32_t frontmost_pid,
                      std::shared_ptr<std::promise<void>> report) {
  auto opened = InputWatch::open(/*buttons=*/true);
  if (!opened) return;  // the starter sees the thread end without a report
  std::unique_ptr<InputWatch> watch = std::move(opened).value();
  report->set_value();
  xcb_connection_t* c = watch->connection();
  bool filtered = owner && *owner >= 1;
  xcb_atom_t active_atom = filtered ? intern(c, "_NET_ACTIVE_WINDOW") : xcb_atom_t{XCB_ATOM_NONE};
  xcb_atom_t pid_atom = filtered ? intern(c, "_NET_WM_PID") : xcb_atom_t{XCB_ATOM_NONE};

  InputWatch::Handlers h;
  h.on_key = [&](const keymap::KeyEvent& ev) {
    // Key events go to the focused window: their process is the frontmost one.
    if (!owner_filter_passes(owner, 0, frontmost_pid)) return;
    sink->emit_keys(key_press_names(ev));
  };
  h.on_button = [&](uint32_t x_button) {
    auto button = click_button(x_button);
    if (!button) return;
    auto* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, watch->root()), nullptr);
    if (!p) return;
    int32_t target = filtered ? toplevel_pid(c, p->child, pid_atom) : 0;
    if (owner_filter_passes(owner, target, frontmost_pid))
      sink->emit_click(p->root_x, p->root_y, *button);
    std::free(p);
  };
  while (!stop->load()) {
    if (filtered) {
      auto active = card32_property(c, watch->root(), active_atom);
      frontmost_pid = active ? toplevel_pid(c, *active, pid_atom) : 0;
    }
    if (!watch->pump(50ms, h)) break;
  }
}

// The process of the active window, 0 when unknown.
int32_t frontmost_app_pid_now() {
  xcb_connection_t* c = connect_display();
  int32_t pid = 0;
  if (xcb_connection_has_error(c) == 0) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_atom_t pid_atom = intern(c, "_NET_WM_PID");
    if (auto active = card32_property(c, root, intern(c, "_NET_ACTIVE_WINDOW")))
      pid = toplevel_pid(c, *active, pid_atom);
  }
  xcb_disconnect(c);
  return pid;
}

template <class F>
std::thread start_thread(F body) {
  try {
    return std::thread(std::move(body));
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
  int32_t frontmost = owner_pid && *owner_pid >= 1 ? frontmost_app_pid_now() : 0;
  m.cursor_thread_ = start_thread([state, stop = m.stop_] { run_cursor_sampler(state, stop); });

  auto report = std::make_shared<std::promise<void>>();
  std::future<void> reported = report->get_future();
  m.tap_thread_ = start_thread([state, stop = m.stop_, owner_pid, frontmost, report]() mutable {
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
