// The X11 plumbing every xcb backend of the program shares: a connection to the X server with its
// default screen, extension checks, interned atoms (cached), typed window properties
// (_NET_WM_NAME / WM_NAME, _NET_WM_PID, WM_CLASS, window and atom lists) and RAII for replies.
//
// A Connection may be used from several threads at once (xcb is thread-safe; the atom cache has
// its own lock). Backends that need their own event stream (the hotkey thread) open their own.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_capture::x11 {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// An xcb reply (or error), freed when it goes out of scope.
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Waits for the reply of `cookie` and takes ownership of it and of its error (if any):
//   auto geo = x11::reply(xcb_get_geometry_reply, conn.raw(), xcb_get_geometry(conn.raw(), w));
template <class ReplyFn, class Cookie>
auto reply(ReplyFn fn, xcb_connection_t* c, Cookie cookie,
           Reply<xcb_generic_error_t>* error = nullptr) {
  xcb_generic_error_t* raw_error = nullptr;
  auto* r = fn(c, cookie, &raw_error);
  Reply<xcb_generic_error_t> owned_error(raw_error);
  if (error) *error = std::move(owned_error);
  return Reply<std::remove_pointer_t<decltype(r)>>(r);
}

// The raw value of a window property.
struct Property {
  xcb_atom_t type = XCB_ATOM_NONE;
  uint8_t format = 0;  // 8, 16 or 32
  std::vector<uint8_t> bytes;

  // 8-bit data as text (unchanged bytes, up to the first NUL).
  std::string text() const;
  // 32-bit data as a list (CARDINAL, WINDOW, ATOM lists).
  std::vector<uint32_t> u32_list() const;
  std::optional<uint32_t> first_u32() const;
};

// WM_CLASS: the instance name and the class name.
struct WmClass {
  std::string instance;
  std::string class_name;
};

// Decoders of the standard properties; a missing or malformed property gives the empty value.
// The title: _NET_WM_NAME (UTF-8) when set, else WM_NAME (Latin-1 converted to UTF-8).
std::string decode_title(const std::optional<Property>& net_wm_name,
                         const std::optional<Property>& wm_name);
WmClass decode_wm_class(const std::optional<Property>& wm_class);
// _NET_WM_PID; none when absent or not a positive 31-bit value.
std::optional<int32_t> decode_pid(const std::optional<Property>& net_wm_pid);
std::string latin1_to_utf8(std::string_view latin1);

// The display a connection opened without a name goes to: $DISPLAY as the process found it at
// its start, read once before any thread runs (a thread's getenv racing another's setenv is
// undefined), or the one `use_display` gave since. Empty: no display.
std::string default_display();
// From now on, connections opened without a name go to `name` (empty: none). For the program's
// own choice and tests that take the display away; $DISPLAY itself is never read again.
void use_display(std::string name);

class Connection {
 public:
  // Connects to `display_name` (empty: `default_display()`). The error names the display.
  static vexil_core::Result<std::unique_ptr<Connection>, std::string> open(
      const std::string& display_name = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* raw() const { return c_; }
  const xcb_screen_t& screen() const { return *screen_; }
  xcb_window_t root() const { return screen_->root; }
  const std::string& display_name() const { return display_name_; }
  // True once the connection broke (server gone, protocol error); it never recovers.
  bool broken() const;

  // True when the server has the extension (e.g. &xcb_shm_id). Answers are cached by xcb.
  bool has_extension(xcb_extension_t* ext) const;

  // The atom of `name`, interned once per connection; XCB_ATOM_NONE when the server fails.
  xcb_atom_t atom(std::string_view name) const;
  // Interns several names with one round trip (for use before a burst of atom() calls).
  void intern(std::initializer_list<std::string_view> names) const;

  // One property of a window (all of it, up to `max_bytes`); none when unset or on error.
  std::optional<Property> property(xcb_window_t window, xcb_atom_t prop,
                                   uint32_t max_bytes = 1 << 20) const;
  // Several properties of several windows, pipelined: result[i * props.size() + j] is
  // property props[j] of windows[i].
  std::vector<std::optional<Property>> properties(std::span<const xcb_window_t> windows,
                                                  std::span<const xcb_atom_t> props,
                                                  uint32_t max_bytes = 1 << 16) const;

  // The typed properties of one window.
  std::string window_title(xcb_window_t window) const;
  std::optional<int32_t> window_pid(xcb_window_t window) const;
  WmClass wm_class(xcb_window_t window) const;
  // A list of windows or atoms (e.g. _NET_CLIENT_LIST_STACKING of the root).
  std::vector<uint32_t> u32_list(xcb_window_t window, std::string_view prop) const;

  // Sends what is queued and waits until the server has handled it.
  void sync() const;

 private:
  Connection(xcb_connection_t* c, const xcb_screen_t* screen, std::string display_name)
      : c_(c), screen_(screen), display_name_(std::move(display_name)) {}

  xcb_connection_t* c_;
  const xcb_screen_t* screen_;
  std::string display_name_;
  mutable std::mutex atoms_mu_;
  mutable std::unordered_map<std::string, xcb_atom_t> atoms_;
};

}  // namespace vexil_capture::x11
