// From the area chord (Super+Shift+4) to the picker being on screen, for a program already
// running on $DISPLAY: one process sends the chord through XTest and watches the root's children
// for the map of a window named as asked (the window itself or a window inside it, such as a
// window manager's frame), then ends the picker with Escape and waits for it to leave. No program
// is started while a sample is timed (unless a command is given: then the command's start-up is
// part of that program's own road, as when a desktop's shortcut runs it), so a loaded machine
// does not add process start-up to the figures the way a script starting `xdotool` would.
// A window is on screen at its map, and painted at its first Expose after that; both are
// stamped, the Expose when the X server delivers it to this watcher (selected on the window as
// soon as its map is seen, so an Expose sent before that is counted at the map).
//   hotkey_visible [runs] [window name] [command that opens the picker]
//   hotkey_visible 50                                    the running agent, by its chord
//   hotkey_visible 50 flameshot "flameshot gui"          another program, by a command
// Prints p50, p95 and the slowest in milliseconds for the map and for the first Expose.
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* raw) {
  return Reply<T>(raw, &std::free);
}

struct X {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  xcb_key_symbols_t* symbols = nullptr;
  xcb_atom_t net_wm_name = XCB_ATOM_NONE;
  xcb_atom_t role = XCB_ATOM_NONE;  // WM_WINDOW_ROLE: our own windows are known by it
};

std::string name_of(const X& x, xcb_window_t w) {
  for (xcb_atom_t prop : {x.role, x.net_wm_name, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
    auto r = reply(xcb_get_property_reply(
        x.c, xcb_get_property(x.c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (r && xcb_get_property_value_length(r.get()) > 0)
      return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                         size_t(xcb_get_property_value_length(r.get())));
  }
  return {};
}

// The window named `name`: `w` itself or one inside it.
std::optional<xcb_window_t> named(const X& x, xcb_window_t w, const std::string& name) {
  if (name_of(x, w) == name) return w;
  auto tree = reply(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, w), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
    if (auto found = named(x, kids[i], name)) return found;
  return std::nullopt;
}

xcb_keycode_t keycode(const X& x, xcb_keysym_t sym) {
  Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(x.symbols, sym), &std::free);
  return codes ? codes.get()[0] : 0;
}

void keys(const X& x, const std::vector<xcb_keysym_t>& chord) {
  for (xcb_keysym_t sym : chord)
    xcb_test_fake_input(x.c, XCB_KEY_PRESS, keycode(x, sym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  for (auto it = chord.rbegin(); it != chord.rend(); ++it)
    xcb_test_fake_input(x.c, XCB_KEY_RELEASE, keycode(x, *it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(x.c);
}

void start(const std::string& command) {
  std::istringstream words(command);
  std::vector<std::string> text{std::istream_iterator<std::string>(words), {}};
  std::vector<char*> argv;
  for (auto& word : text) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (::fork() != 0) return;  // this small process forks cheaply; the child's output is dropped
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::dup2(null, 2);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

void reap() {
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// Waits for the next event until `deadline`; null when none came.
Reply<xcb_generic_event_t> next_event(const X& x, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    if (auto* e = xcb_poll_for_event(x.c)) return reply(e);
    if (xcb_connection_has_error(x.c)) break;
    std::this_thread::sleep_for(200us);
  }
  return reply<xcb_generic_event_t>(nullptr);
}

struct Sample {
  double map_ms = 0;
  double expose_ms = 0;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One opening: the chord or the command, then the map and first Expose of the named window.
std::optional<Sample> open_once(const X& x, const std::string& name, const std::string& command,
                                xcb_window_t* shown) {
  const Clock::time_point begin = Clock::now();
  if (command.empty())
    keys(x, {XK_Super_L, XK_Shift_L, XK_4});
  else
    start(command);
  const auto deadline = begin + 5s;
  std::optional<xcb_window_t> target;
  Sample sample;
  while (auto event = next_event(x, deadline)) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY && !target) {
      const Clock::time_point at = Clock::now();
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
      target = named(x, map->window, name);
      if (!target) continue;
      sample.map_ms = ms(at - begin);
      const uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      auto check = xcb_change_window_attributes_checked(x.c, *target, XCB_CW_EVENT_MASK, &mask);
      Reply<xcb_generic_error_t> error(xcb_request_check(x.c, check), &std::free);
      *shown = map->window;
      // The window may have been painted before this watcher asked for its Exposes.
      sample.expose_ms = sample.map_ms;
      const auto expose_deadline = Clock::now() + 300ms;
      while (auto more = next_event(x, expose_deadline)) {
        if ((more->response_type & 0x7f) == XCB_EXPOSE) {
          sample.expose_ms = ms(Clock::now() - begin);
          break;
        }
      }
      return sample;
    }
  }
  return std::nullopt;
}

// Escape ends the picker; waits for the shown window to leave the screen.
void close_picker(const X& x, xcb_window_t shown) {
  keys(x, {XK_Escape});
  const auto deadline = Clock::now() + 3s;
  while (auto event = next_event(x, deadline)) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_UNMAP_NOTIFY &&
        reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window == shown)
      break;
    if (type == XCB_DESTROY_NOTIFY &&
        reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == shown)
      break;
  }
}

void drain(const X& x, std::chrono::milliseconds quiet) {
  const auto deadline = Clock::now() + quiet;
  while (next_event(x, deadline)) {
  }
}

void report(const char* what, const std::string& name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) { return v[size_t(q * double(v.size() - 1) + 0.5)]; };
  std::printf("%s %s: runs=%zu p50=%.1f ms p95=%.1f ms max=%.1f ms min=%.1f ms\n", name.c_str(),
              what, v.size(), at(0.50), at(0.95), v.back(), v.front());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const std::string name = argc > 2 ? argv[2] : "Vexil Overlay 0";
  const std::string command = argc > 3 ? argv[3] : "";
  X x;
  x.c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x.c)) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  x.root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
  x.symbols = xcb_key_symbols_alloc(x.c);
  auto atom =
      reply(xcb_intern_atom_reply(x.c, xcb_intern_atom(x.c, 0, 12, "_NET_WM_NAME"), nullptr));
  if (atom) x.net_wm_name = atom->atom;
  auto role =
      reply(xcb_intern_atom_reply(x.c, xcb_intern_atom(x.c, 0, 14, "WM_WINDOW_ROLE"), nullptr));
  if (role) x.role = role->atom;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x.c, x.root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x.c);

  std::vector<double> maps, exposes;
  for (int i = 0; i < runs; ++i) {
    drain(x, 50ms);
    xcb_window_t shown = XCB_WINDOW_NONE;
    const auto sample = open_once(x, name, command, &shown);
    if (!sample) {
      std::fprintf(stderr, "no window named '%s' mapped in 5 s\n", name.c_str());
      return 1;
    }
    maps.push_back(sample->map_ms);
    exposes.push_back(sample->expose_ms);
    std::this_thread::sleep_for(200ms);
    close_picker(x, shown);
    std::this_thread::sleep_for(400ms);
    reap();
  }
  report("map", name, maps);
  report("first expose", name, exposes);
  xcb_key_symbols_free(x.symbols);
  xcb_disconnect(x.c);
  return 0;
}
