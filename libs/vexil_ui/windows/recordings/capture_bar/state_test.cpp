// The capture bar's arithmetic: sizes from label texts, placement and its bounded re-placing,
// the drop filter, menu positions and the watch's hand-over latch.
#include "vexil_ui/windows/recordings/capture_bar/state.h"

#include <gtest/gtest.h>

#include <string>

namespace vexil_ui::windows::recordings::capture_bar {
namespace {

BarLabels english() {
  return {"Full Screen", "Window", "Area", "Capture Previous Area", "Scrolling Capture", "Audio"};
}

std::string repeat(const std::string& unit, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

TEST(CaptureBarSize, CompactBarsAreFixedWhateverTheLanguage) {
  EXPECT_EQ(estimate_bar_size(english(), false, true), (SizeF{423, 64}));
  BarLabels chinese{"全屏", "窗口", "区域", "捕获上一次区域", "滚动截图", "音频"};
  EXPECT_EQ(estimate_bar_size(chinese, false, true), (SizeF{423, 64}));
  // Record mode: the audio chip keeps its labeled width even in compact style.
  EXPECT_EQ(estimate_bar_size(english(), false, false).width, 409);
  EXPECT_EQ(estimate_bar_size(english(), true, true).height, 80);
}

TEST(CaptureBarSize, LabelWidthsClampAndCountCharacters) {
  struct Case {
    std::string label;
    double plain;
    double dropdown;
  };
  const Case cases[] = {
      {"ab", 56, 70},
      {repeat("a", 30), 136, 150},
      {repeat("区", 4), 56, 70},
      {repeat("区", 10), 116, 130},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(plain_item_width(true, c.label), c.plain) << c.label;
    EXPECT_DOUBLE_EQ(dropdown_item_width(true, c.label), c.dropdown) << c.label;
  }
  EXPECT_DOUBLE_EQ(plain_item_width(false, "anything"), 32);
  EXPECT_DOUBLE_EQ(dropdown_item_width(false, "anything"), 40);
  // A broken sequence counts byte by byte rather than swallowing what follows.
  EXPECT_DOUBLE_EQ(label_estimate("\xE5"
                                  "a"),
                   16 + 10 + 6.4);
}

TEST(CaptureBarSize, ExtraRowsAddTheirHeights) {
  EXPECT_EQ(extra_height({}), 0);
  EXPECT_EQ(extra_height({false, true, false, false}), 116);
  EXPECT_EQ(extra_height({true, true, true, true}), 196);
  EXPECT_EQ(extra_height({true, false, false, true, 28}), 26 + 28 + 28);
}

TEST(CaptureBarPlacement, CentredTwentyEightAboveTheBottom) {
  EXPECT_EQ(bar_origin(0, 0, 1920, 1080, 423, 64), (PointF{748.5, 988}));
  EXPECT_EQ(bar_origin(1920, 100, 1280, 800, 400, 80), (PointF{2360, 792}));
}

TEST(CaptureBarPlacement, AnUnsettledSizeIsPlacedTwelveTimesThenLeft) {
  PlacementMemo memo;
  int placed = 0;
  for (int i = 0; i < 40; ++i) placed += should_place(memo, 612.5, 80, false) ? 1 : 0;
  EXPECT_EQ(placed, 12);
  EXPECT_TRUE(should_place(memo, 500, 80, false));  // a new size starts over
  PlacementMemo settled;
  EXPECT_TRUE(should_place(settled, 423, 64, true));
  EXPECT_FALSE(should_place(settled, 423, 64, true));
  EXPECT_EQ(placement_key(612.5), 613);
  EXPECT_EQ(placement_key(1e9), 65535);
}

TEST(CaptureBarPlacement, LogLinePrintsShortestNumbers) {
  EXPECT_EQ(place_log_line(612.5, 80, 600, 80, true, false),
            "capture_control_bar: place size=612.5x80 viewport=600x80 shot=true settled=false");
  EXPECT_EQ(shortest_number(612), "612");
}

TEST(CaptureBarDrops, OnlyImagesAndPackages) {
  struct Case {
    const char* path;
    bool ok;
  };
  const Case cases[] = {
      {"/tmp/IMAGE.JPEG", true},
      {"x.glim", true},
      {"/a/Shot.PNG", true},
      {"b.tiff", true},
      {"png", false},
      {".png", false},
      {"a..", false},
      {"notes.txt", false},
      {"/dir/..", false},
      {"", false},
      {"/a.png/notes", false},
      {"c.webp", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_droppable_image(c.path), c.ok) << c.path;
}

TEST(CaptureBarMenus, SizesAndPositions) {
  EXPECT_EQ(dropdown_origin(10, 900, 4, 408).x, 8);
  EXPECT_EQ(dropdown_origin(700, 988, 300, 408), (PointF{984, 574}));
  EXPECT_EQ(dropdown_origin(700, 100, 300, 408).y, 8);
  EXPECT_EQ(dropdown_size(DropdownKind::SysAudio, true, false), (SizeF{320, 105}));
  EXPECT_EQ(dropdown_size(DropdownKind::SysAudio, true, true), (SizeF{574, 140}));
  EXPECT_EQ(dropdown_size(DropdownKind::Home, false, false), (SizeF{300, 408}));
  EXPECT_EQ(dropdown_size(DropdownKind::Home, true, false), (SizeF{280, 248}));
}

TEST(CaptureBarMenus, SizeFollowsWhatTheListHolds) {
  struct Case {
    DropdownKind kind;
    bool record;
    MenuContent content;
    SizeF size;
  };
  const std::optional<std::size_t> loading;
  const Case cases[] = {
      {DropdownKind::Cameras, true, {loading}, {300, 152}},
      {DropdownKind::Cameras, true, {0}, {300, 124}},
      {DropdownKind::Cameras, true, {3}, {300, 180}},
      {DropdownKind::Ios, true, {loading}, {300, 112}},
      {DropdownKind::Ios, true, {0}, {300, 108}},
      {DropdownKind::Ios, true, {1}, {300, 84}},
      {DropdownKind::Ios, true, {2}, {300, 112}},
      {DropdownKind::Home, true, {loading}, {280, 248}},
      {DropdownKind::Home, true, {0}, {280, 136}},
      {DropdownKind::Home, true, {2}, {280, 140}},
      {DropdownKind::Home, false, {loading}, {300, 408}},
      {DropdownKind::Home, false, {0}, {300, 104}},
      {DropdownKind::Home, false, {1}, {300, 136}},
      {DropdownKind::Home, false, {3}, {300, 272}},
      {DropdownKind::Home, false, {9}, {300, 408}},  // never more than five rows
      {DropdownKind::Home, false, {3, true}, {578, 272}},
      {DropdownKind::Home, false, {1, true}, {578, 208}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dropdown_size(c.kind, c.record, false, c.content), c.size)
        << "kind " << int(c.kind) << " record " << c.record << " listed "
        << (c.content.listed ? std::to_string(*c.content.listed) : "none") << " previewing "
        << c.content.previewing;
  }
}

TEST(CaptureBarMenus, AResizedMenuKeepsTheEdgeFacingTheBar) {
  const RectF screen{0, 0, 1920, 1080};
  // Opened above a bar at y 988: the bottom edge stays 6 above the bar.
  EXPECT_EQ(dropdown_kept_edge(988, 408), MenuEdge::Bottom);
  const RectF home{700, 574, 300, 408};
  EXPECT_EQ(refit_dropdown(home, {300, 136}, MenuEdge::Bottom, screen),
            (RectF{700, 846, 300, 136}));
  // A preview widens it to the right, kept 8 inside the screen's right edge.
  EXPECT_EQ(refit_dropdown({1500, 846, 300, 136}, {578, 208}, MenuEdge::Bottom, screen),
            (RectF{1334, 774, 578, 208}));
  // Held by the screen's top (a bar near the top): the top edge stays.
  EXPECT_EQ(dropdown_kept_edge(100, 408), MenuEdge::Top);
  EXPECT_EQ(refit_dropdown({700, 8, 300, 408}, {300, 136}, MenuEdge::Top, screen),
            (RectF{700, 8, 300, 136}));
  // Growing above the screen's top stops 8 below it.
  EXPECT_EQ(refit_dropdown({700, 100, 300, 136}, {300, 408}, MenuEdge::Bottom, screen).y, 8);
}

TEST(CaptureBarWatch, HandsOverOncePerRecording) {
  // Told by changes, or by the user coming to the bar meanwhile: one hand-over per recording.
  using Clock = std::chrono::steady_clock;
  BarWatch watch;
  int handed = 0;
  for (int i = 0; i < 100; ++i) {
    const WatchEffects e =
        i % 3 == 0 ? watch.looked_at(true, Clock::now()) : watch.changed(true, i % 2 == 0);
    handed += e.hand_to_record_bar ? 1 : 0;
    EXPECT_FALSE(e.refresh_permissions || e.speaker_notes_rule) << i;
  }
  EXPECT_EQ(handed, 1);
  watch.changed(false, false);
  EXPECT_TRUE(watch.changed(true, false).hand_to_record_bar);
}

TEST(CaptureBarWatch, ProbesOnlyWhenTheUserComesAndNotTwiceInAGap) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0{std::chrono::hours(1)};
  const auto ms = [](int n) { return std::chrono::milliseconds(n); };
  BarWatch idle;
  // A change of state asks for no probe: only the notes' rule, in record mode only.
  EXPECT_EQ(idle.changed(false, false), WatchEffects{});
  EXPECT_EQ(idle.changed(false, true), (WatchEffects{false, false, true}));
  struct Case {
    Clock::time_point at;
    bool probes;
  } cases[] = {
      {t0, true},                                 // the first look
      {t0 + ms(10), false},                       // the pointer crossing the bar
      {t0 + BarWatch::kProbeGap - ms(1), false},  // still within the gap
      {t0 + BarWatch::kProbeGap, true},           // a gap later
      {t0 + BarWatch::kProbeGap + ms(1), false},  // counted from that probe
  };
  for (const auto& c : cases)
    EXPECT_EQ(idle.looked_at(false, c.at).refresh_permissions, c.probes) << (c.at - t0).count();
  // While a recording runs nothing is probed.
  BarWatch recording;
  EXPECT_FALSE(recording.looked_at(true, t0).refresh_permissions);
}

TEST(CaptureBarBanner, DurationAsClock) {
  EXPECT_EQ(clock_text(247000), "04:07");
  EXPECT_EQ(clock_text(3847000), "1:04:07");
  EXPECT_EQ(clock_text(std::nullopt), "\u2014");
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::capture_bar
