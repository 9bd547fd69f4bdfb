#include "vexil_capture/content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "vexil_capture/sources.h"
#include "vexil_capture/testing/fake_provider.h"
#include "vexil_core/testing/log_capture.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/threads.h"

namespace vexil_capture {
namespace {

using std::chrono::seconds;
using testing::FakeContentProvider;

ContentDisplay display(double x, double y, double w, double h, double scale = 1) {
  return {{x, y, w, h}, uint32_t(w * scale), uint32_t(h * scale)};
}

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now{seconds(1000)};
  ShareableContentCache::Clock fn() {
    return [this] { return now; };
  }
};

TEST(ShareableContentCache, KeepsContentFor120Seconds) {
  FakeContentProvider provider;
  provider.content.displays = {display(0, 0, 100, 100)};
  ManualClock clock;
  ShareableContentCache cache(provider, clock.fn());

  auto first = cache.cached_shareable_content();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(provider.fetches, 1);
  EXPECT_FALSE(provider.fetch_on_screen_only[0]);

  clock.now += seconds(119);
  auto second = cache.cached_shareable_content();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(provider.fetches, 1);
  EXPECT_EQ(second.value().get(), first.value().get());

  clock.now += seconds(1);  // 120 s old: stale
  auto third = cache.cached_shareable_content();
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(provider.fetches, 2);
  EXPECT_NE(third.value().get(), first.value().get());
  // Holders of the old content keep it alive.
  EXPECT_EQ(first.value()->displays.size(), 1u);
}

// Windows that moved or went away make young content stale: its rectangles and ids are wrong.
// A change before a fetch is in that fetch.
TEST(ShareableContentCache, ContentIsFetchedAgainOnceWindowsMoved) {
  FakeContentProvider provider;
  provider.content.displays = {display(0, 0, 100, 100)};
  ManualClock clock;
  ShareableContentCache cache(provider, clock.fn());

  provider.windows_moved = true;
  auto first = cache.cached_shareable_content();
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(cache.cached_shareable_content().ok());
  EXPECT_EQ(provider.fetches, 1);

  provider.windows_moved = true;
  auto after_move = cache.cached_shareable_content();
  ASSERT_TRUE(after_move.ok());
  EXPECT_EQ(provider.fetches, 2);
  EXPECT_NE(after_move.value().get(), first.value().get());
  ASSERT_TRUE(cache.cached_shareable_content().ok());
  EXPECT_EQ(provider.fetches, 2);
}

// A fetch asked for afresh replaces young content, and serves the next use: a move before it is
// in it, a move after it is not.
TEST(ShareableContentCache, AFreshFetchServesTheNextUseUntilWindowsMoveAgain) {
  FakeContentProvider provider;
  provider.content.displays = {display(0, 0, 100, 100)};
  ManualClock clock;
  ShareableContentCache cache(provider, clock.fn());
  ASSERT_TRUE(cache.cached_shareable_content().ok());

  provider.content.displays.push_back(display(100, 0, 100, 100));  // a monitor plugged in
  provider.windows_moved = true;
  auto fresh = cache.fresh_shareable_content();
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(fresh.value()->displays.size(), 2u);
  auto next = cache.cached_shareable_content();
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next.value().get(), fresh.value().get());
  EXPECT_EQ(provider.fetches, 2);

  provider.windows_moved = true;
  ASSERT_TRUE(cache.cached_shareable_content().ok());
  EXPECT_EQ(provider.fetches, 3);
}

// The displays are served from young content though windows moved since: a move changes no
// display. Stale content, or none, is fetched.
TEST(ShareableContentCache, DisplaysComeFromYoungContentThoughWindowsMoved) {
  FakeContentProvider provider;
  provider.content.displays = {display(0, 0, 100, 100)};
  ManualClock clock;
  ShareableContentCache cache(provider, clock.fn());
  auto first = cache.cached_displays();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value().size(), 1u);
  EXPECT_EQ(provider.fetches, 1);

  provider.windows_moved = true;
  ASSERT_TRUE(cache.cached_displays().ok());
  EXPECT_EQ(provider.fetches, 1);
  // The windows are fetched again when they are asked for.
  ASSERT_TRUE(cache.cached_shareable_content().ok());
  EXPECT_EQ(provider.fetches, 2);

  clock.now += seconds(120);
  ASSERT_TRUE(cache.cached_displays().ok());
  EXPECT_EQ(provider.fetches, 3);
}

TEST(ShareableContentCache, FetchTimeInTheFutureCountsAsYoung) {
  FakeContentProvider provider;
  ManualClock clock;
  ShareableContentCache cache(provider, clock.fn());
  ASSERT_TRUE(cache.cached_shareable_content().ok());
  clock.now -= seconds(500);  // the clock went back
  ASSERT_TRUE(cache.cached_shareable_content().ok());
  EXPECT_EQ(provider.fetches, 1);
}

TEST(ShareableContentCache, StoredContentIsServedAndAgesFromTheStore) {
  FakeContentProvider provider;
  ManualClock clock;
  ShareableContentCache cache(provider, clock.fn());
  ShareableContent stored;
  stored.displays = {display(0, 0, 10, 10), display(10, 0, 10, 10)};
  cache.store_shareable_content(stored);
  clock.now += seconds(100);
  auto got = cache.cached_shareable_content();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value()->displays.size(), 2u);
  EXPECT_EQ(provider.fetches, 0);
}

TEST(ShareableContentCache, FetchErrorIsReturnedAndNothingIsCached) {
  FakeContentProvider provider;
  provider.fetch_error = CaptureError::permission_denied(kScreenRecordingPermission);
  ShareableContentCache cache(provider);
  auto got = cache.cached_shareable_content();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), *provider.fetch_error);
  provider.fetch_error.reset();
  ASSERT_TRUE(cache.cached_shareable_content().ok());
  EXPECT_EQ(provider.fetches, 2);
}

TEST(ShareableContentCache, TwoThreadsOnAStaleCacheFetchOnce) {
  FakeContentProvider provider;
  ManualClock clock;
  ShareableContentCache cache(provider, clock.fn());
  ASSERT_TRUE(cache.cached_shareable_content().ok());
  clock.now += seconds(121);  // stale for both threads

  std::atomic<bool> second_started{false};
  std::atomic<long> second_id{0};
  provider.on_fetch = [&] {
    // Hold the first fetch until the second caller is on its way and asleep at the fetch lock;
    // without that lock it would fetch as well.
    while (!second_started) std::this_thread::yield();
    (void)vexil_core::testing::poll_until(
        [&] { return vexil_core::testing::thread_asleep(second_id) || provider.fetches > 2; });
  };
  ContentHandle a, b;
  std::thread t1([&] { a = cache.cached_shareable_content().value(); });
  std::thread t2([&] {
    while (provider.fetches < 2) std::this_thread::yield();  // t1 is inside its fetch
    second_id = vexil_core::testing::this_thread_id();
    second_started = true;
    b = cache.cached_shareable_content().value();
  });
  t1.join();
  t2.join();
  EXPECT_EQ(provider.fetches, 2);  // the first fill and one refresh
  EXPECT_EQ(a.get(), b.get());
}

TEST(BuildFilter, DisplayTargets) {
  FakeContentProvider provider;
  ShareableContent content;
  content.displays = {display(0, 0, 1920, 1080)};
  vexil_core::testing::start_log_capture();

  auto plan = build_filter(CaptureTarget::Display{0}, content, {}, provider);
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan->kind, CapturePlan::Kind::WholeContent);
  EXPECT_EQ(plan->rect, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(plan->pixel_width, 1920u);
  EXPECT_EQ(plan->filter.kind, ContentFilter::Kind::Display);

  auto missing = build_filter(CaptureTarget::Display{1}, content, {}, provider);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(),
            "capture target unavailable: display index 1 does not exist (1 displays available)");
  // Once for a number of displays, again when it changes.
  content.displays.push_back(display(1920, 0, 1920, 1080));
  ASSERT_TRUE(build_filter(CaptureTarget::Display{1}, content, {}, provider).ok());
  ASSERT_TRUE(build_filter(CaptureTarget::Display{1}, content, {}, provider).ok());
  const auto log = vexil_core::testing::captured_log();
  EXPECT_LE(log.size(), 2u);
  EXPECT_EQ(log.back(), "screen display length = 2");
  EXPECT_EQ(static_cast<size_t>(std::count(log.begin(), log.end(), "screen display length = 1")),
            log.size() - 1);
}

TEST(BuildFilter, AreaPlacement) {
  FakeContentProvider provider;
  ShareableContent two;
  two.displays = {display(0, 0, 1000, 800), display(1000, 0, 1000, 800, 2)};
  const struct {
    const char* name;
    CaptureTarget::Area area;
    Rect rect;
    Rect source;
    uint32_t px_w, px_h;
  } cases[] = {
      // The centre lies on the second display: it starts at that display's left edge.
      {"centre on second display",
       {900, 100, 400, 100},
       {1000, 100, 400, 100},
       {0, 100, 400, 100},
       800,
       200},
      {"inside the first display", {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}, 30, 40},
      // Partly above and left of the first display: starts at its edge, keeps its size.
      {"partly above and left", {-50, -30, 200, 100}, {0, 0, 200, 100}, {0, 0, 200, 100}, 200, 100},
      // Past the right and bottom edges of the second display: cut at those edges.
      {"past the edges",
       {1800, 600, 300, 300},
       {1800, 600, 200, 200},
       {800, 600, 200, 200},
       400,
       400},
      // Centre off every display: placed on the first display, one point wide.
      {"off every display", {5000, 5000, 10, 10}, {5000, 5000, 1, 1}, {5000, 5000, 1, 1}, 2, 2},
      // A zero size counts as one point.
      {"zero size", {10, 10, 0, 0}, {10, 10, 1, 1}, {10, 10, 1, 1}, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = build_filter(c.area, two, {}, provider);
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan->kind, CapturePlan::Kind::SourceRect);
    EXPECT_EQ(plan->rect, c.rect);
    EXPECT_EQ(plan->source_rect, c.source);
    EXPECT_EQ(plan->pixel_width, c.px_w);
    EXPECT_EQ(plan->pixel_height, c.px_h);
  }

  ShareableContent none;
  auto no_display = build_filter(CaptureTarget::Area{0, 0, 10, 10}, none, {}, provider);
  ASSERT_FALSE(no_display.ok());
  EXPECT_EQ(no_display.error().message(), "capture target unavailable: no display is available");
}

TEST(BuildFilter, WindowTargets) {
  FakeContentProvider provider;
  ShareableContent content;
  content.displays = {display(0, 0, 1000, 800), display(1000, 0, 1000, 800, 2)};
  content.windows = {{7, "Editor", "App", 10, {1100, 100, 300, 200}, 0, true}};

  auto plan = build_filter(CaptureTarget::Window{7}, content, {.window_only = true}, provider);
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan->filter.kind, ContentFilter::Kind::Window);
  EXPECT_EQ(plan->filter.window, 7u);
  EXPECT_EQ(plan->rect, (Rect{1100, 100, 300, 200}));
  EXPECT_EQ(plan->pixel_width, 600u);  // on the display with two pixels a point

  // The on-screen list's bounds win over the content's frame.
  provider.on_screen = {{"Editor", 7, 1120, 90, 310, 210, 0, 10}};
  plan = build_filter(CaptureTarget::Window{7}, content, {.window_only = true}, provider);
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan->rect, (Rect{1120, 90, 310, 210}));
  // Moved to the other display since the content was fetched: that display's scale.
  provider.on_screen = {{"Editor", 7, 100, 90, 310, 210, 0, 10}};
  plan = build_filter(CaptureTarget::Window{7}, content, {.window_only = true}, provider);
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan->filter.display, 0u);
  EXPECT_EQ(plan->pixel_width, 310u);

  auto missing = build_filter(CaptureTarget::Window{8}, content, {}, provider);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(),
            "capture target unavailable: window id 8 does not exist or is closed");

  content.displays.clear();
  auto no_display = build_filter(CaptureTarget::Window{7}, content, {}, provider);
  ASSERT_FALSE(no_display.ok());
  EXPECT_EQ(no_display.error().message(),
            "capture target unavailable: no display is available for window capture");

  auto ios = build_filter(CaptureTarget::IosDevice{"abc"}, content, {}, provider);
  ASSERT_FALSE(ios.ok());
  EXPECT_EQ(ios.error().message(),
            "capture target unavailable: iOS device capture does not use ScreenCaptureKit");
}

TEST(BuildFilter, OwnWindowsLeftOutOfDisplayCaptures) {
  // The settings window's titles as the program names them from its catalogues.
  const std::vector<std::string> saved = sources::settings_titles();
  sources::set_settings_titles({"Settings", "设置"});
  struct Restore {
    const std::vector<std::string>& titles;
    ~Restore() { sources::set_settings_titles(titles); }
  } restore{saved};
  FakeContentProvider provider;
  provider.own = 50;
  ShareableContent content;
  content.displays = {display(0, 0, 1920, 1080)};
  content.windows = {
      {1, "Vexil Overlay", "vexil", 50, {0, 0, 1920, 1080}, 25, true},  // overlay: out
      {2, " Settings ", "vexil", 50, {10, 10, 300, 200}, 0, true},      // settings: shown
      {3, "设置", "vexil", 50, {10, 10, 300, 200}, 0, true},            // settings: shown
      {4, "Vexil Editor", "vexil", 50, {0, 0, 800, 600}, 3, true},      // large, floating: shown
      {5, "Vexil Editor", "vexil", 50, {0, 0, 800, 600}, 0, true},      // layer 0: out
      {6, "Palette", "vexil", 50, {0, 0, 699.9, 600}, 3, true},         // too narrow: out
      {7, "Vexil Overlay", "other", 51, {0, 0, 1920, 1080}, 0, true},   // another process
      {8, "Vexil Shot Toast", "vexil", 50, {0, 0, 300, 80}, 3, true},   // overlay: out
  };
  auto plan =
      build_filter(CaptureTarget::Display{0}, content, {.exclude_own_windows = true}, provider);
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan->filter.excluded_windows, (std::vector<uint64_t>{1, 5, 6, 8}));

  auto area = build_filter(CaptureTarget::Area{0, 0, 50, 50}, content,
                           {.exclude_own_windows = true}, provider);
  ASSERT_TRUE(area.ok());
  EXPECT_EQ(area->filter.excluded_windows, (std::vector<uint64_t>{1, 5, 6, 8}));

  auto keep_all = build_filter(CaptureTarget::Display{0}, content, {}, provider);
  EXPECT_TRUE(keep_all->filter.excluded_windows.empty());
}

}  // namespace
}  // namespace vexil_capture
