#include "vexil_capture/sources.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "vexil_capture/own_windows.h"
#include "vexil_capture/targeting.h"
#include "vexil_core/ascii.h"
#include "vexil_core/utf8.h"

namespace vexil_capture::sources {

namespace {

constexpr uint32_t kMinListedSize = 80;

char32_t lower_char(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if ((c >= 0xc0 && c <= 0xde && c != 0xd7)) return c + 0x20;  // Latin-1
  if (c == 0x130) return 'i';
  if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;  // Latin Extended-A
  if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
  if (c >= 0x14a && c <= 0x177 && c % 2 == 0) return c + 1;
  if (c == 0x178) return 0xff;
  if (c >= 0x179 && c <= 0x17e && c % 2 == 1) return c + 1;
  if ((c >= 0x391 && c <= 0x3a1) || (c >= 0x3a3 && c <= 0x3ab)) return c + 0x20;  // Greek
  if (c >= 0x410 && c <= 0x42f) return c + 0x20;                                  // Cyrillic
  if (c >= 0x400 && c <= 0x40f) return c + 0x50;
  return c;
}

bool contains_point(double x, double y, double left, double top, uint32_t width, uint32_t height) {
  return left <= x && x < left + width && top <= y && y < top + height;
}

// The settings window's titles (set_settings_titles), read by capture threads.
std::mutex settings_titles_mu;
std::vector<std::string>& settings_titles_list() {
  static std::vector<std::string> titles{"Settings"};
  return titles;
}

struct Candidate {
  std::string title;
  std::string rule_name;  // own_rule_name of the window
  std::string app_name;
  double x = 0;
  double y = 0;
  int32_t pid = 0;
  uint32_t width = 1;
  uint32_t height = 1;
};

}  // namespace

bool is_own_overlay_title(std::string_view title) {
  const auto kind = own_windows::kind_of_role(title);
  return kind && own_windows::is_overlay(*kind);
}

std::string_view own_rule_name(std::string_view title, std::string_view role) {
  const bool ours =
      is_own_overlay_title(role) || vexil_core::utf8::trim(role) == own_windows::kSettingsRole;
  return !role.empty() && ours ? role : title;
}

void set_settings_titles(std::vector<std::string> titles) {
  for (std::string& title : titles) title = std::string(vexil_core::utf8::trim(title));
  std::lock_guard lock(settings_titles_mu);
  settings_titles_list() = std::move(titles);
}

std::vector<std::string> settings_titles() {
  std::lock_guard lock(settings_titles_mu);
  return settings_titles_list();
}

bool is_settings_title(std::string_view title) {
  const std::string_view t = vexil_core::utf8::trim(title);
  std::lock_guard lock(settings_titles_mu);
  const std::vector<std::string>& titles = settings_titles_list();
  return std::find(titles.begin(), titles.end(), t) != titles.end();
}

uint32_t whole_points(double v) {
  if (!(v >= 1)) return 1;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(v);
}

bool is_minor_own_window(int32_t pid, int32_t own_pid, std::string_view title, uint32_t width,
                         uint32_t height) {
  if (pid != own_pid) return false;
  if (is_own_overlay_title(title)) return true;
  return vexil_core::utf8::trim(title).empty() && (width < 400 || height < 120);
}

bool passes_layer_rule(int32_t layer, std::string_view title, uint32_t width, uint32_t height) {
  if (layer == 0) return true;
  if (is_own_overlay_title(title)) return false;
  return is_settings_title(title) || (width >= 700 && height >= 500);
}

std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const vexil_core::utf8::Scalar& s : vexil_core::utf8::decode(text)) {
    if (s.len == 1 && s.cp == 0xfffd) {
      out += text[s.offset];  // keep a malformed byte as it is
    } else {
      vexil_core::utf8::append_utf8(out, lower_char(s.cp));
    }
  }
  return out;
}

vexil_core::Result<std::vector<WindowSource>, CaptureError> list_windows(CaptureBackend backend) {
  ContentProvider& provider = backend.provider;
  auto fetched = provider.shareable_content(/*on_screen_only=*/true);
  if (!fetched.ok()) return vexil_core::Err{std::move(fetched).error()};
  ShareableContent content = std::move(fetched).value();
  const std::vector<OnScreenWindow> on_screen = provider.on_screen_windows();
  const int32_t own = provider.own_pid();

  std::unordered_map<uint64_t, Candidate> candidates;
  std::vector<uint64_t> content_order;
  for (const ContentWindow& w : content.windows) {
    if (!w.on_screen) continue;
    const uint32_t width = whole_points(w.frame.width);
    const uint32_t height = whole_points(w.frame.height);
    const std::string_view name = own_rule_name(w.title, w.role);
    if (!passes_layer_rule(w.layer, name, width, height)) continue;
    if (w.title.empty() && w.app_name.empty()) continue;
    if (is_minor_own_window(w.pid, own, name, width, height)) continue;
    Candidate c{w.title.empty() ? w.app_name : w.title,
                std::string(name),
                w.app_name,
                w.frame.x,
                w.frame.y,
                w.pid,
                width,
                height};
    if (candidates.insert_or_assign(w.id, std::move(c)).second) content_order.push_back(w.id);
  }

  std::vector<WindowSource> out;
  for (size_t index = 0; index < on_screen.size(); ++index) {
    const OnScreenWindow& e = on_screen[index];
    const std::string_view name = own_rule_name(e.title, e.role);
    if (!passes_layer_rule(e.layer, name, e.width, e.height)) continue;
    auto it = candidates.find(e.number);
    if (it == candidates.end()) continue;
    if (e.width < kMinListedSize || e.height < kMinListedSize) continue;
    if (is_minor_own_window(e.owner_pid, own, name, e.width, e.height)) continue;
    Candidate c = std::move(it->second);
    candidates.erase(it);
    out.push_back({std::move(c.title), std::move(c.app_name), e.number, e.x, e.y, c.pid, e.width,
                   e.height, static_cast<uint32_t>(std::min<size_t>(index, kNotOnScreenList - 1))});
  }
  for (uint64_t id : content_order) {
    auto it = candidates.find(id);
    if (it == candidates.end()) continue;
    const Candidate& c = it->second;
    if (c.width < kMinListedSize || c.height < kMinListedSize) continue;
    if (is_minor_own_window(c.pid, own, c.rule_name, c.width, c.height)) continue;
    out.push_back({c.title, c.app_name, id, c.x, c.y, c.pid, c.width, c.height, kNotOnScreenList});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const WindowSource& a, const WindowSource& b) { return a.order < b.order; });

  backend.cache.store_shareable_content(std::move(content));
  return out;
}

vexil_core::Result<std::vector<DisplaySource>, CaptureError> list_displays(CaptureBackend backend) {
  auto fetched = backend.provider.shareable_content(/*on_screen_only=*/false);
  if (!fetched.ok()) return vexil_core::Err{std::move(fetched).error()};
  ShareableContent content = std::move(fetched).value();
  std::vector<DisplaySource> out;
  for (size_t i = 0; i < content.displays.size(); ++i) {
    const Rect& b = content.displays[i].bounds;
    out.push_back(
        {b.x, b.y, display_id_at(content, i), whole_points(b.width), whole_points(b.height)});
  }
  backend.cache.store_shareable_content(std::move(content));
  return out;
}

vexil_core::Result<std::vector<AppSource>, CaptureError> list_applications(CaptureBackend backend) {
  auto fetched = backend.provider.shareable_content(/*on_screen_only=*/false);
  if (!fetched.ok()) return vexil_core::Err{std::move(fetched).error()};
  const ShareableContent& content = fetched.value();
  const int32_t own = backend.provider.own_pid();
  std::vector<AppSource> out;
  for (const ContentApp& app : content.applications) {
    if (app.pid == own) continue;
    const std::string lower_name = vexil_core::ascii::lower(app.name);
    if (lower_name == "vexil" || lower_name == "vexil-spike" || lower_name == "glimmet") continue;
    if (app.name.empty() && app.bundle_id.empty()) continue;
    if (vexil_core::ascii::lower(app.bundle_id) == "com.apple.loginwindow") continue;
    const bool seen = std::any_of(out.begin(), out.end(),
                                  [&](const AppSource& a) { return a.bundle_id == app.bundle_id; });
    if (seen) continue;
    out.push_back({app.bundle_id, app.name.empty() ? app.bundle_id : app.name});
  }
  std::vector<std::pair<std::string, AppSource>> keyed;
  keyed.reserve(out.size());
  for (AppSource& a : out) keyed.emplace_back(lower_case(a.name), std::move(a));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (auto& [key, a] : keyed) out.push_back(std::move(a));
  return out;
}

std::optional<Point> cursor_event_point(ContentProvider& provider) {
  return provider.pointer_location();
}

std::vector<OnScreenWindow> on_screen_windows(ContentProvider& provider) {
  return provider.on_screen_windows();
}

std::optional<int32_t> window_owner_pid(ContentProvider& provider, uint64_t window) {
  for (const OnScreenWindow& e : provider.on_screen_windows()) {
    if (e.number == window) return e.owner_pid;
  }
  return std::nullopt;
}

std::optional<Rect> window_bounds(ContentProvider& provider, uint64_t window) {
  for (const OnScreenWindow& e : provider.on_screen_windows()) {
    if (e.number == window) return Rect{e.x, e.y, double(e.width), double(e.height)};
  }
  return std::nullopt;
}

std::optional<int32_t> frontmost_window_at(ContentProvider& provider, double x, double y) {
  auto entry = scroll_target_at(provider.on_screen_windows(), x, y, provider.own_pid());
  if (!entry) return std::nullopt;
  return entry->pid;
}

std::optional<uint64_t> window_under_cursor(ContentProvider& provider, bool look_through) {
  const std::optional<Point> p = provider.pointer_location();
  if (!p) return std::nullopt;
  const int32_t own = provider.own_pid();
  for (const OnScreenWindow& e : provider.on_screen_windows()) {
    const std::string_view name = own_rule_name(e.title, e.role);
    if (!passes_layer_rule(e.layer, name, e.width, e.height)) continue;
    if (!contains_point(p->x, p->y, e.x, e.y, e.width, e.height)) continue;
    if (is_minor_own_window(e.owner_pid, own, name, e.width, e.height)) {
      if (look_through) continue;
      return std::nullopt;
    }
    if (e.width >= kMinListedSize && e.height >= kMinListedSize) return e.number;
  }
  return std::nullopt;
}

std::optional<std::string> bundle_id_for_pid(ContentProvider& provider, int32_t pid) {
  auto fetched = provider.shareable_content(/*on_screen_only=*/false);
  if (!fetched.ok()) return std::nullopt;
  for (const ContentApp& app : fetched.value().applications) {
    if (app.pid == pid && !app.bundle_id.empty()) return app.bundle_id;
  }
  return std::nullopt;
}

// The same on the process-wide backend.
vexil_core::Result<std::vector<WindowSource>, CaptureError> list_windows() {
  return list_windows(default_backend());
}
vexil_core::Result<std::vector<DisplaySource>, CaptureError> list_displays() {
  return list_displays(default_backend());
}
vexil_core::Result<std::vector<AppSource>, CaptureError> list_applications() {
  return list_applications(default_backend());
}
std::optional<Point> cursor_event_point() { return cursor_event_point(default_backend().provider); }
std::vector<OnScreenWindow> on_screen_windows() {
  return on_screen_windows(default_backend().provider);
}
std::optional<int32_t> window_owner_pid(uint64_t window) {
  return window_owner_pid(default_backend().provider, window);
}
std::optional<Rect> window_bounds(uint64_t window) {
  return window_bounds(default_backend().provider, window);
}
std::optional<int32_t> frontmost_window_at(double x, double y) {
  return frontmost_window_at(default_backend().provider, x, y);
}
std::optional<uint64_t> window_under_cursor(bool look_through) {
  return window_under_cursor(default_backend().provider, look_through);
}
std::optional<std::string> bundle_id_for_pid(int32_t pid) {
  return bundle_id_for_pid(default_backend().provider, pid);
}

}  // namespace vexil_capture::sources
