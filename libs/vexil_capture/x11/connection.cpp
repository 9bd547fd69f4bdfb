#include "vexil_capture/x11/connection.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "vexil_core/utf8.h"

namespace vexil_capture::x11 {

namespace {

struct DefaultDisplay {
  std::mutex mu;
  std::string name;
};
DefaultDisplay& default_display_state() {
  static DefaultDisplay* state = new DefaultDisplay;  // never destroyed: threads may outlive main
  return *state;
}
// Read while the program starts, before any thread of it runs.
[[maybe_unused]] const bool kDisplayRead = [] {
  const char* env = std::getenv("DISPLAY");
  default_display_state().name = env ? env : "";
  return true;
}();

}  // namespace

std::string default_display() {
  DefaultDisplay& d = default_display_state();
  std::lock_guard lock(d.mu);
  return d.name;
}

void use_display(std::string name) {
  DefaultDisplay& d = default_display_state();
  std::lock_guard lock(d.mu);
  d.name = std::move(name);
}

std::string Property::text() const {
  if (format != 8 || bytes.empty()) return {};
  const auto* p = reinterpret_cast<const char*>(bytes.data());
  return std::string(p, strnlen(p, bytes.size()));
}

std::vector<uint32_t> Property::u32_list() const {
  if (format != 32) return {};
  std::vector<uint32_t> out(bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

std::optional<uint32_t> Property::first_u32() const {
  if (format != 32 || bytes.size() < 4) return std::nullopt;
  uint32_t v;
  std::memcpy(&v, bytes.data(), 4);
  return v;
}

std::string latin1_to_utf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char ch : latin1) vexil_core::utf8::append_utf8(out, static_cast<unsigned char>(ch));
  return out;
}

std::string decode_title(const std::optional<Property>& net_wm_name,
                         const std::optional<Property>& wm_name) {
  if (net_wm_name && net_wm_name->format == 8 && !net_wm_name->bytes.empty()) {
    return net_wm_name->text();
  }
  if (!wm_name || wm_name->format != 8) return {};
  // STRING is Latin-1; UTF8_STRING and COMPOUND_TEXT are kept as they are (COMPOUND_TEXT is
  // ASCII for the titles that matter here).
  if (wm_name->type == XCB_ATOM_STRING) return latin1_to_utf8(wm_name->text());
  return wm_name->text();
}

WmClass decode_wm_class(const std::optional<Property>& wm_class) {
  WmClass out;
  if (!wm_class || wm_class->format != 8 || wm_class->bytes.empty()) return out;
  const auto* p = reinterpret_cast<const char*>(wm_class->bytes.data());
  const size_t n = wm_class->bytes.size();
  const size_t first = strnlen(p, n);
  out.instance.assign(p, first);
  if (first + 1 < n) out.class_name.assign(p + first + 1, strnlen(p + first + 1, n - first - 1));
  return out;
}

std::optional<int32_t> decode_pid(const std::optional<Property>& net_wm_pid) {
  if (!net_wm_pid) return std::nullopt;
  auto v = net_wm_pid->first_u32();
  if (!v || *v == 0 || *v > 0x7fffffffu) return std::nullopt;
  return static_cast<int32_t>(*v);
}

vexil_core::Result<std::unique_ptr<Connection>, std::string> Connection::open(
    const std::string& display_name) {
  // Never a null name: xcb would read $DISPLAY on this thread.
  const std::string shown = display_name.empty() ? default_display() : display_name;
  if (shown.empty()) return vexil_core::Err{std::string("DISPLAY is not set")};
  const char* name = shown.c_str();
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(name, &screen_number);
  // The server may reset a connection that arrives right after another client left; a second
  // attempt a moment later succeeds.
  for (int attempt = 0; attempt < 5 && xcb_connection_has_error(c) == XCB_CONN_ERROR; ++attempt) {
    xcb_disconnect(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    c = xcb_connect(name, &screen_number);
  }
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return vexil_core::Err{"cannot connect to X display \"" + shown + "\""};
  }
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return vexil_core::Err{"X display \"" + shown + "\" has no screen " +
                           std::to_string(screen_number)};
  }
  return std::unique_ptr<Connection>(new Connection(c, it.data, shown));
}

Connection::~Connection() { xcb_disconnect(c_); }

bool Connection::broken() const { return xcb_connection_has_error(c_) != 0; }

bool Connection::has_extension(xcb_extension_t* ext) const {
  const xcb_query_extension_reply_t* r = xcb_get_extension_data(c_, ext);
  return r && r->present;
}

void Connection::intern(std::initializer_list<std::string_view> names) const {
  std::vector<std::pair<std::string_view, xcb_intern_atom_cookie_t>> pending;
  {
    std::lock_guard lock(atoms_mu_);
    for (std::string_view n : names) {
      if (atoms_.count(std::string(n))) continue;
      pending.emplace_back(n, xcb_intern_atom(c_, 0, static_cast<uint16_t>(n.size()), n.data()));
    }
  }
  for (auto& [n, cookie] : pending) {
    auto r = reply(xcb_intern_atom_reply, c_, cookie);
    if (!r) continue;
    std::lock_guard lock(atoms_mu_);
    atoms_.emplace(std::string(n), r->atom);
  }
}

xcb_atom_t Connection::atom(std::string_view name) const {
  {
    std::lock_guard lock(atoms_mu_);
    auto it = atoms_.find(std::string(name));
    if (it != atoms_.end()) return it->second;
  }
  auto r = reply(xcb_intern_atom_reply, c_,
                 xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.data()));
  if (!r) return XCB_ATOM_NONE;
  std::lock_guard lock(atoms_mu_);
  atoms_.emplace(std::string(name), r->atom);
  return r->atom;
}

namespace {

xcb_get_property_cookie_t request_property(xcb_connection_t* c, xcb_window_t window,
                                           xcb_atom_t prop, uint32_t max_bytes) {
  return xcb_get_property(c, 0, window, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, (max_bytes + 3) / 4);
}

std::optional<Property> take_property(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  auto r = reply(xcb_get_property_reply, c, cookie);
  if (!r || r->type == XCB_ATOM_NONE || r->format == 0) return std::nullopt;
  Property p;
  p.type = r->type;
  p.format = r->format;
  const int len = xcb_get_property_value_length(r.get());
  if (len > 0) {
    const auto* v = static_cast<const uint8_t*>(xcb_get_property_value(r.get()));
    p.bytes.assign(v, v + len);
  }
  return p;
}

}  // namespace

std::optional<Property> Connection::property(xcb_window_t window, xcb_atom_t prop,
                                             uint32_t max_bytes) const {
  if (prop == XCB_ATOM_NONE) return std::nullopt;
  return take_property(c_, request_property(c_, window, prop, max_bytes));
}

std::vector<std::optional<Property>> Connection::properties(std::span<const xcb_window_t> windows,
                                                            std::span<const xcb_atom_t> props,
                                                            uint32_t max_bytes) const {
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(windows.size() * props.size());
  for (xcb_window_t w : windows) {
    for (xcb_atom_t p : props) cookies.push_back(request_property(c_, w, p, max_bytes));
  }
  std::vector<std::optional<Property>> out;
  out.reserve(cookies.size());
  for (size_t i = 0; i < cookies.size(); ++i) {
    if (props[i % props.size()] == XCB_ATOM_NONE) {
      // The request for an unknown atom still went out; collect its (error) reply.
      xcb_discard_reply(c_, cookies[i].sequence);
      out.emplace_back();
      continue;
    }
    out.push_back(take_property(c_, cookies[i]));
  }
  return out;
}

std::string Connection::window_title(xcb_window_t window) const {
  const xcb_atom_t props[] = {atom("_NET_WM_NAME"), XCB_ATOM_WM_NAME};
  auto values = properties(std::span(&window, 1), props);
  return decode_title(values[0], values[1]);
}

std::optional<int32_t> Connection::window_pid(xcb_window_t window) const {
  return decode_pid(property(window, atom("_NET_WM_PID"), 4));
}

WmClass Connection::wm_class(xcb_window_t window) const {
  return decode_wm_class(property(window, XCB_ATOM_WM_CLASS, 4096));
}

std::vector<uint32_t> Connection::u32_list(xcb_window_t window, std::string_view prop) const {
  auto p = property(window, atom(prop));
  return p ? p->u32_list() : std::vector<uint32_t>{};
}

void Connection::sync() const {
  auto r = reply(xcb_get_input_focus_reply, c_, xcb_get_input_focus(c_));
  (void)r;
}

}  // namespace vexil_capture::x11
