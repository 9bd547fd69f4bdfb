#include "vexil_capture/accessibility.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "vexil_capture/sources.h"
#include "vexil_core/ascii.h"
#include "vexil_core/diag.h"
#include "vexil_core/utf8.h"

namespace vexil_capture {

namespace {

constexpr int kMaxDepth = 20;
constexpr int kMaxVisits = 480;
constexpr int kMaxAncestorSteps = 32;
constexpr size_t kMaxChain = 15;

bool is_one_of(const std::optional<std::string>& role,
               std::initializer_list<std::string_view> set) {
  return role && std::find(set.begin(), set.end(), *role) != set.end();
}

bool stops_walk(const std::optional<std::string>& role) {
  return is_one_of(role, {"AXApplication", "AXWindow"});
}

bool holds(const Rect& r, Point p) {
  return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

// The places a frame may mean: accessibility frames use a top-left origin, but the window
// rectangle a caller gives may use another convention (y mirrored against the main display, or
// relative to the window).
std::vector<Rect> candidates(const Rect& f, bool flipped, Point origin, double h) {
  double mirrored = h - f.y - f.height;
  double base_y = flipped ? mirrored : f.y;
  double other_y = flipped ? f.y : mirrored;
  std::vector<Rect> out = {{f.x, base_y, f.width, f.height}, {f.x, other_y, f.width, f.height}};
  if (std::max(std::abs(origin.x), std::abs(origin.y)) > 0.5) {
    out.push_back({f.x + origin.x, base_y + origin.y, f.width, f.height});
    out.push_back({f.x + origin.x, other_y + origin.y, f.width, f.height});
  }
  return out;
}

bool frame_holds(const Rect& f, bool flipped, Point origin, Point p, double h) {
  for (const Rect& c : candidates(f, flipped, origin, h))
    if (holds(c, p)) return true;
  return false;
}

Rect frame_as_shown(const Rect& f, bool flipped, Point origin, Point p, double h) {
  auto cands = candidates(f, flipped, origin, h);
  for (const Rect& c : cands)
    if (holds(c, p)) return c;
  return cands.front();
}

// A hit of the hit test counts when it lies inside the window (when the window is known) and its
// frame, if it has one, holds the point.
bool accept_hit(const AxRef& hit, const AxRef& window, bool flipped, Point origin, Point p,
                double h) {
  if (window && !hit->same_as(*window)) {
    AxRef cur = hit;
    bool reached = false;
    for (int step = 0; step < kMaxAncestorSteps; ++step) {
      AxRef up = cur->parent();
      if (!up) return false;
      if (up->same_as(*window)) {
        reached = true;
        break;
      }
      if (stops_walk(element_role(*up))) return false;
      cur = up;
    }
    if (!reached) return false;
  }
  auto f = element_frame(*hit);
  return !f || frame_holds(*f, flipped, origin, p, h);
}

double area(const Rect& r) { return std::max(r.width, 0.0) * std::max(r.height, 0.0); }

bool is_small(const Rect& r) { return r.width < 6 || r.height < 6 || area(r) < 256; }

bool nearly_same(const Rect& a, const Rect& b) {
  return std::abs(a.x - b.x) < 1.5 && std::abs(a.y - b.y) < 1.5 &&
         std::abs(a.width - b.width) < 1.5 && std::abs(a.height - b.height) < 1.5;
}

Rect rounded(const Rect& r) {
  return {std::round(r.x), std::round(r.y), std::max(std::round(r.width), 2.0),
          std::max(std::round(r.height), 2.0)};
}

std::mutex g_zorder_mu;
std::optional<std::vector<OnScreenWindow>> g_zorder;

}  // namespace

std::optional<Rect> element_frame(const AxElement& element) {
  auto f = element.frame();
  if (!f || !std::isfinite(f->width) || !std::isfinite(f->height)) return std::nullopt;
  return f;
}

std::optional<std::string> element_role(const AxElement& element) { return element.role(); }

std::vector<AxRef> copy_element_array(const AxElement& element, std::string_view attribute) {
  std::vector<AxRef> out;
  for (auto& e : element.elements(attribute))
    if (e) out.push_back(std::move(e));
  return out;
}

void set_element_true(AxElement& element, std::string_view attribute) {
  element.set_true(attribute);  // errors are ignored
}

AxRef find_ax_window(const AxElement& app, uint64_t number, const Rect& rect,
                     double main_display_height) {
  auto windows = copy_element_array(app, "AXWindows");
  AxRef best;
  double best_distance = 0;
  for (const auto& w : windows) {
    if (auto n = w->window_number(); n && *n == number) return w;
    auto f = element_frame(*w);
    if (!f) continue;
    double dx = std::abs(f->x - rect.x), dw = std::abs(f->width - rect.width),
           dh = std::abs(f->height - rect.height);
    double d = std::min(dx + std::abs(f->y - rect.y) + dw + dh,
                        dx + std::abs((main_display_height - f->y - f->height) - rect.y) + dw + dh);
    if (!best || d < best_distance) {
      best = w;
      best_distance = d;
    }
  }
  return best && best_distance < 64 ? best : nullptr;
}

AxRef deepest_element_at(const AxRef& element, bool flipped, int depth, int& visits,
                         Point window_origin, Point point, double main_display_height) {
  if (depth > kMaxDepth || visits >= kMaxVisits) return nullptr;
  ++visits;
  auto f = element_frame(*element);
  if (!f || !frame_holds(*f, flipped, window_origin, point, main_display_height)) return nullptr;
  auto kids = copy_element_array(*element, "AXVisibleChildren");
  if (kids.empty()) kids = copy_element_array(*element, "AXChildren");
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (auto hit = deepest_element_at(*it, flipped, depth + 1, visits, window_origin, point,
                                      main_display_height))
      return hit;
  return element;
}

std::optional<ElementChain> ui_element_chain_at(int32_t pid, uint32_t number, const Rect& window,
                                                double x, double y) {
  return ui_element_chain_at(default_ax_backend(), pid, number, window, x, y);
}

std::optional<ElementChain> ui_element_chain_at(AxBackend& backend, int32_t pid, uint32_t number,
                                                const Rect& window, double x, double y) {
  Point p{x, y};
  if (pid < 1 || !holds(window, p)) return std::nullopt;
  AxRef app = backend.application(pid);
  if (!app) return std::nullopt;
  const double h = backend.main_display_height();
  const Point origin{window.x, window.y};

  AxRef ax_window = find_ax_window(*app, number, window, h);
  bool flipped = false;
  if (ax_window) {
    if (auto f = element_frame(*ax_window)) {
      flipped = std::abs(f->x - window.x) + std::abs((h - f->y - f->height) - window.y) + 2 <
                std::abs(f->x - window.x) + std::abs(f->y - window.y);
    }
  }

  AxRef found;
  if (pid != backend.own_pid()) {
    for (double hit_y : {y, h - y}) {
      if (hit_y < -80 || hit_y > h + 80) continue;
      AxRef hit = app->element_at(static_cast<float>(x), static_cast<float>(hit_y));
      if (hit && accept_hit(hit, ax_window, flipped, origin, p, h)) {
        found = hit;
        break;
      }
    }
  }
  if (!found && ax_window) {
    int visits = 0;
    found = deepest_element_at(ax_window, flipped, 0, visits, origin, p, h);
  }
  if (!found) return std::nullopt;

  std::vector<AxRef> chain = {found};
  while (chain.size() < kMaxChain) {
    AxRef up = chain.back()->parent();
    if (!up) break;
    chain.push_back(up);
    if (stops_walk(element_role(*up))) break;
  }

  ElementChain out;
  const double window_area = area(window);
  for (const auto& e : chain) {
    auto f = element_frame(*e);
    if (!f) continue;
    std::string role = element_role(*e).value_or("");
    if (role == "AXApplication" || role == "AXMenuBar" || role == "AXWindow") break;
    Rect shown = frame_as_shown(*f, flipped, origin, p, h);
    if (window_area > 1 && area(shown) >= 0.92 * window_area) continue;
    if (is_one_of(role, {"AXHandle", "AXColumn", "AXUnknown", "AXGrowArea", "AXSplitter",
                         "AXLayoutItem", "AXBusyIndicator", "AXValueIndicator"}))
      continue;
    if (!out.frames.empty() && nearly_same(shown, out.frames.back())) continue;
    out.frames.push_back(shown);
  }
  if (out.frames.empty()) return std::nullopt;
  for (size_t i = 0; i < out.frames.size(); ++i) {
    if (!is_small(out.frames[i])) {
      out.start = i;
      break;
    }
  }
  for (auto& f : out.frames) f = rounded(f);
  return out;
}

void remember_scroll_zorder(ContentProvider& provider) {
  auto windows = sources::on_screen_windows(provider);
  std::lock_guard lock(g_zorder_mu);
  g_zorder = std::move(windows);
}

void remember_scroll_zorder_if_empty(ContentProvider& provider) {
  std::lock_guard lock(g_zorder_mu);
  if (!g_zorder) g_zorder = sources::on_screen_windows(provider);
}

void remember_scroll_zorder() { remember_scroll_zorder(default_backend().provider); }
void remember_scroll_zorder_if_empty() {
  remember_scroll_zorder_if_empty(default_backend().provider);
}

void forget_scroll_zorder() {
  std::lock_guard lock(g_zorder_mu);
  g_zorder.reset();
}

std::optional<std::vector<OnScreenWindow>> remembered_scroll_zorder() {
  std::lock_guard lock(g_zorder_mu);
  return g_zorder;
}

bool is_document_scroll_family(std::string_view bundle_id) {
  std::string id = vexil_core::ascii::lower(vexil_core::utf8::trim(bundle_id));
  std::string_view v = id;
  for (std::string_view prefix :
       {"com.apple.iwork.", "cn.wps.", "com.kingsoft.wps", "com.microsoft.excel",
        "com.microsoft.word", "com.microsoft.powerpoint", "com.microsoft.onenote"})
    if (v.starts_with(prefix)) return true;
  return v.find("wpsoffice") != std::string_view::npos;
}

void open_accessibility_settings() {
  vexil_core::diag::SINK.log("accessibility settings: X11 has no settings pane");
}

}  // namespace vexil_capture
