#include "vexil_capture/content.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "vexil_capture/sources.h"
#include "vexil_capture/x11/content_provider.h"
#include "vexil_core/diag.h"
#include "vexil_core/utf8.h"

namespace vexil_capture {

namespace {

constexpr double at_least_one(double v) { return std::max(v, 1.0); }

// left ≤ px < left + max(width, 1), and the same downwards.
bool contains(const Rect& r, double px, double py) {
  return r.x <= px && px < r.x + at_least_one(r.width) && r.y <= py &&
         py < r.y + at_least_one(r.height);
}

// The first display whose bounds contain the point, else the first display.
std::optional<uint32_t> display_index_at(const ShareableContent& content, double px, double py) {
  if (content.displays.empty()) return std::nullopt;
  for (size_t i = 0; i < content.displays.size(); ++i) {
    if (contains(content.displays[i].bounds, px, py)) return static_cast<uint32_t>(i);
  }
  return 0;
}

Rect bounds_of(const ContentDisplay& d) {
  return {d.bounds.x, d.bounds.y, at_least_one(d.bounds.width), at_least_one(d.bounds.height)};
}

double scale_of(const ContentDisplay& d) { return d.pixel_width / at_least_one(d.bounds.width); }

// round half away from zero, at least 2, saturated to u32.
uint32_t pixels_for(double points, double scale) {
  double v = std::round(points * scale);
  if (!(v >= 2)) return 2;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(v);
}

ContentFilter display_filter(uint32_t display, const ShareableContent& content,
                             const CaptureFilterOptions& options, int32_t own_pid) {
  if (options.exclude_own_windows)
    return display_filter_without_own_windows(display, content, own_pid);
  ContentFilter f;
  f.kind = ContentFilter::Kind::Display;
  f.display = display;
  return f;
}

}  // namespace

uint32_t display_id_at(const ShareableContent& content, size_t position) {
  return content.displays[position].id.value_or(uint32_t(position));
}

std::optional<size_t> display_position(const ShareableContent& content, uint32_t id) {
  for (size_t i = 0; i < content.displays.size(); ++i)
    if (display_id_at(content, i) == id) return i;
  return std::nullopt;
}

ShareableContentCache::ShareableContentCache(ContentProvider& provider, Clock clock)
    : provider_(provider),
      clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

ContentHandle ShareableContentCache::young_content(TimePoint now) const {
  if (!content_) return nullptr;
  // A fetch time in the future counts as young.
  if (now < fetched_at_ || now - fetched_at_ < kMaxAge) return content_;
  return nullptr;
}

vexil_core::Result<ContentHandle, CaptureError> ShareableContentCache::cached_shareable_content() {
  {
    std::lock_guard slot(slot_mu_);
    // Windows that moved or went away since the fetch: their rectangles and ids are not to be
    // served (a capture would use a moved window's old place, or a dead window's under a reused
    // id).
    if (content_ && provider_.windows_changed()) content_.reset();
    if (ContentHandle c = young_content(clock_())) return c;
    content_.reset();
  }
  std::lock_guard fetch(fetch_mu_);
  {
    std::lock_guard slot(slot_mu_);
    if (ContentHandle c = young_content(clock_())) return c;
  }
  return fetch_and_keep();
}

vexil_core::Result<std::vector<ContentDisplay>, CaptureError>
ShareableContentCache::cached_displays() {
  {
    std::lock_guard slot(slot_mu_);
    if (ContentHandle c = young_content(clock_())) return c->displays;
  }
  auto content = cached_shareable_content();
  if (!content.ok()) return vexil_core::Err{std::move(content).error()};
  return content.value()->displays;
}

vexil_core::Result<ContentHandle, CaptureError> ShareableContentCache::fresh_shareable_content() {
  std::lock_guard fetch(fetch_mu_);
  return fetch_and_keep();
}

vexil_core::Result<ContentHandle, CaptureError> ShareableContentCache::fetch_and_keep() {
  // What changed until now is in the fetch below; only later changes count against it.
  (void)provider_.windows_changed();
  auto fetched = provider_.shareable_content(/*on_screen_only=*/false);
  if (!fetched.ok()) return vexil_core::Err{std::move(fetched).error()};
  auto handle = std::make_shared<const ShareableContent>(std::move(fetched).value());
  std::lock_guard slot(slot_mu_);
  fetched_at_ = clock_();
  content_ = handle;
  return handle;
}

void ShareableContentCache::store_shareable_content(ShareableContent content) {
  auto handle = std::make_shared<const ShareableContent>(std::move(content));
  std::lock_guard slot(slot_mu_);
  fetched_at_ = clock_();
  content_ = std::move(handle);
}

CaptureBackend default_backend() {
  // Never destroyed: capture calls may still run on other threads while the process exits.
  static auto* provider = new x11::X11ContentProvider();
  static auto* cache = new ShareableContentCache(*provider);
  return {*provider, *cache};
}

vexil_core::Result<ContentHandle, CaptureError> cached_shareable_content() {
  return default_backend().cache.cached_shareable_content();
}

vexil_core::Result<std::vector<ContentDisplay>, CaptureError> cached_displays() {
  return default_backend().cache.cached_displays();
}

void store_shareable_content(ShareableContent content) {
  default_backend().cache.store_shareable_content(std::move(content));
}

vexil_core::Result<CapturePlan, CaptureError> build_filter(const CaptureTarget& target,
                                                           const ShareableContent& content,
                                                           const CaptureFilterOptions& options,
                                                           ContentProvider& provider) {
  // Written when the number of displays changes, not on every capture.
  static std::atomic<size_t> logged_displays{SIZE_MAX};
  if (logged_displays.exchange(content.displays.size()) != content.displays.size())
    vexil_core::diag::SINK.log("screen display length = " +
                               std::to_string(content.displays.size()));
  using R = vexil_core::Result<CapturePlan, CaptureError>;
  const auto n_displays = content.displays.size();

  if (auto* d = std::get_if<CaptureTarget::Display>(&target.value)) {
    const std::optional<size_t> position = display_position(content, d->id);
    if (!position) {
      return vexil_core::Err{CaptureError::target_unavailable(
          "display index " + std::to_string(d->id) + " does not exist (" +
          std::to_string(n_displays) + " displays available)")};
    }
    const ContentDisplay& display = content.displays[*position];
    CapturePlan plan;
    plan.kind = CapturePlan::Kind::WholeContent;
    plan.filter = display_filter(uint32_t(*position), content, options, provider.own_pid());
    plan.rect = bounds_of(display);
    plan.pixel_width = std::max(display.pixel_width, 2u);
    plan.pixel_height = std::max(display.pixel_height, 2u);
    return R(std::move(plan));
  }

  if (auto* a = std::get_if<CaptureTarget::Area>(&target.value)) {
    const double want_w = at_least_one(a->width);
    const double want_h = at_least_one(a->height);
    auto held = area_display(content, Rect{double(a->x), double(a->y), want_w, want_h});
    if (!held) return vexil_core::Err{CaptureError::target_unavailable("no display is available")};
    const ContentDisplay& display = held->display;
    const Rect b = bounds_of(display);
    const double local_x = std::max(a->x - b.x, 0.0);
    const double local_y = std::max(a->y - b.y, 0.0);
    const double w = std::min(want_w, at_least_one(b.width - local_x));
    const double h = std::min(want_h, at_least_one(b.height - local_y));
    const double scale = scale_of(display);
    CapturePlan plan;
    plan.kind = CapturePlan::Kind::SourceRect;
    plan.filter = display_filter(held->index, content, options, provider.own_pid());
    plan.source_rect = {local_x, local_y, w, h};
    plan.rect = {b.x + local_x, b.y + local_y, w, h};
    plan.pixel_width = pixels_for(w, scale);
    plan.pixel_height = pixels_for(h, scale);
    return R(std::move(plan));
  }

  if (auto* w = std::get_if<CaptureTarget::Window>(&target.value)) {
    auto it = std::find_if(content.windows.begin(), content.windows.end(),
                           [&](const ContentWindow& cw) { return cw.id == w->id; });
    if (it == content.windows.end()) {
      return vexil_core::Err{window_gone(w->id)};
    }
    // Where the window is now, not where it was when the content was fetched.
    Rect rect = it->frame;
    if (auto bounds = sources::window_bounds(provider, w->id)) rect = *bounds;
    auto index = display_index_at(content, rect.x + rect.width * 0.5, rect.y + rect.height * 0.5);
    if (!index) {
      return vexil_core::Err{
          CaptureError::target_unavailable("no display is available for window capture")};
    }
    const double scale = scale_of(content.displays[*index]);
    CapturePlan plan;
    plan.kind = CapturePlan::Kind::WholeContent;
    plan.filter.kind = ContentFilter::Kind::Window;
    plan.filter.window = w->id;
    plan.filter.display = *index;
    plan.rect = rect;
    plan.pixel_width = pixels_for(rect.width, scale);
    plan.pixel_height = pixels_for(rect.height, scale);
    return R(std::move(plan));
  }

  return vexil_core::Err{
      CaptureError::target_unavailable("iOS device capture does not use ScreenCaptureKit")};
}

CaptureError window_gone(uint64_t id) {
  return CaptureError::target_unavailable("window id " + std::to_string(id) +
                                          " does not exist or is closed");
}

ContentFilter display_filter_without_own_windows(uint32_t display, const ShareableContent& content,
                                                 int32_t own_pid) {
  ContentFilter f;
  f.kind = ContentFilter::Kind::Display;
  f.display = display;
  for (const ContentWindow& w : content.windows) {
    if (w.pid != own_pid) continue;
    const std::string_view title = vexil_core::utf8::trim(sources::own_rule_name(w.title, w.role));
    bool excluded;
    if (sources::is_own_overlay_title(title)) {
      excluded = true;
    } else if (sources::is_settings_title(title)) {
      excluded = false;
    } else {
      const uint32_t width = sources::whole_points(w.frame.width);
      const uint32_t height = sources::whole_points(w.frame.height);
      excluded = width < 700 || height < 500 || w.layer == 0;
    }
    if (excluded) f.excluded_windows.push_back(w.id);
  }
  return f;
}

std::optional<AreaDisplay> area_display(const ShareableContent& content, const Rect& area) {
  auto index = display_index_at(content, area.x + area.width * 0.5, area.y + area.height * 0.5);
  if (!index) return std::nullopt;
  AreaDisplay held{*index, content.displays[*index]};
  const ContentDisplay& centre = content.displays[*index];
  const double s = scale_of(centre);
  // Pixels = points × scale + offset, the same on every display joined.
  const double off_x = centre.pixel_x - centre.bounds.x * s;
  const double off_y = centre.pixel_y - centre.bounds.y * s;
  Rect& b = held.display.bounds;
  for (const ContentDisplay& d : content.displays) {
    const Rect& o = d.bounds;
    const bool touches = o.x < area.x + area.width && area.x < o.x + o.width &&
                         o.y < area.y + area.height && area.y < o.y + o.height;
    if (!touches || &d == &centre || std::abs(scale_of(d) - s) > 1e-9 ||
        std::abs(d.pixel_x - o.x * s - off_x) > 0.5 || std::abs(d.pixel_y - o.y * s - off_y) > 0.5)
      continue;
    const double x1 = std::max(b.x + b.width, o.x + o.width);
    const double y1 = std::max(b.y + b.height, o.y + o.height);
    b.x = std::min(b.x, o.x);
    b.y = std::min(b.y, o.y);
    b.width = x1 - b.x;
    b.height = y1 - b.y;
  }
  held.display.pixel_x = int32_t(std::lround(b.x * s + off_x));
  held.display.pixel_y = int32_t(std::lround(b.y * s + off_y));
  held.display.pixel_width = uint32_t(std::lround(b.width * s));
  held.display.pixel_height = uint32_t(std::lround(b.height * s));
  return held;
}

}  // namespace vexil_capture
