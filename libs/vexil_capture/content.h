// The shareable content (displays and windows that may be captured), its process-wide cache, and
// the builder that turns a capture target into a capture plan: the display or window to grab, the
// rectangle it covers in global points and the pixel size it asks for.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "vexil_capture/provider.h"
#include "vexil_capture/target.h"

namespace vexil_capture {

using ContentHandle = std::shared_ptr<const ShareableContent>;

// Content fetched through the provider, kept for 120 seconds. Only one fetch runs at a time: two
// callers that find the cache stale fetch once.
class ShareableContentCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds kMaxAge{120};

  // `clock` defaults to std::chrono::steady_clock::now.
  explicit ShareableContentCache(ContentProvider& provider, Clock clock = {});

  // The cached content when younger than 120 s, else a fresh fetch (which fills the cache).
  // A fetch error is returned unchanged and leaves the cache empty.
  vexil_core::Result<ContentHandle, CaptureError> cached_shareable_content();
  // Puts freshly fetched content into the cache.
  void store_shareable_content(ShareableContent content);
  // The displays of the cached content while it is young, though windows moved since (the
  // displays are the same); else those of a fresh fetch. Reading every window again only to
  // know the displays costs a round trip a window.
  vexil_core::Result<std::vector<ContentDisplay>, CaptureError> cached_displays();
  // A fetch now, kept in the cache as a stale one would be: what changed until it is in it, and
  // only later changes count against it (stored from outside, a change just before the fetch
  // would have the next use fetch again).
  vexil_core::Result<ContentHandle, CaptureError> fresh_shareable_content();

  ContentProvider& provider() const { return provider_; }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  // The slot's content when it is young at `now`; callers hold slot_mu_.
  ContentHandle young_content(TimePoint now) const;
  // Fetches and fills the slot; callers hold fetch_mu_.
  vexil_core::Result<ContentHandle, CaptureError> fetch_and_keep();

  ContentProvider& provider_;
  Clock clock_;
  std::mutex fetch_mu_;  // taken before slot_mu_, held for the whole fetch
  std::mutex slot_mu_;   // held only to read or replace the slot
  TimePoint fetched_at_{};
  ContentHandle content_;
};

// The provider and the cache the capture functions work with.
struct CaptureBackend {
  ContentProvider& provider;
  ShareableContentCache& cache;
};

// The process-wide backend: the X11 provider on $DISPLAY and its cache.
CaptureBackend default_backend();

// The process-wide cache (of default_backend()).
vexil_core::Result<ContentHandle, CaptureError> cached_shareable_content();
vexil_core::Result<std::vector<ContentDisplay>, CaptureError> cached_displays();
void store_shareable_content(ShareableContent content);

// What a plan grabs: a display (with the windows to leave out) or one window alone.
struct ContentFilter {
  enum class Kind { Display, Window };
  Kind kind = Kind::Display;
  uint32_t display = 0;  // position in the content's display list (Display kind)
  uint64_t window = 0;   // window number (Window kind)
  std::vector<uint64_t> excluded_windows;
};

struct CapturePlan {
  enum class Kind { WholeContent, SourceRect };
  Kind kind = Kind::WholeContent;
  Rect source_rect;  // display-local points (SourceRect kind only)
  ContentFilter filter;
  Rect rect;  // what the capture covers, in global points
  uint32_t pixel_width = 2;
  uint32_t pixel_height = 2;
};

// The session's number of the display at `position` of the content's list, from 0.
uint32_t display_id_at(const ShareableContent& content, size_t position);
// The position in the content's list of the display the session numbers `id`; none when no
// display listed has it.
std::optional<size_t> display_position(const ShareableContent& content, uint32_t id);

// Builds the plan of `target`. The provider answers the window bounds and the own process id.
// Logs "screen display length = N" through the diagnostic sink.
vexil_core::Result<CapturePlan, CaptureError> build_filter(const CaptureTarget& target,
                                                           const ShareableContent& content,
                                                           const CaptureFilterOptions& options,
                                                           ContentProvider& provider);

// The error of a window target that is not (or no longer) there:
// "window id N does not exist or is closed".
CaptureError window_gone(uint64_t id);

// A filter of display `display` that leaves out the program's own windows (those of `own_pid`)
// except the settings window and large windows above the normal layer.
ContentFilter display_filter_without_own_windows(uint32_t display, const ShareableContent& content,
                                                 int32_t own_pid);

// The display an area is captured from: the one holding its centre, widened to the displays the
// area also touches when they share its scale and its way of mapping points to pixels (side by
// side monitors of one X screen), so an area across their boundary is captured whole.
struct AreaDisplay {
  uint32_t index = 0;  // the display holding the centre; its filter is used
  ContentDisplay display;
};
std::optional<AreaDisplay> area_display(const ShareableContent& content, const Rect& area);

}  // namespace vexil_capture
