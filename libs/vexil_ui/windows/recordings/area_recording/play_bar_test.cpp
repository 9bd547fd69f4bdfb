#include "vexil_ui/windows/recordings/area_recording/play_bar.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::recordings::area_recording {
namespace {
namespace play_bar_test {

namespace rr = vexil_app::region_record;

const Instant kNow = Instant{} + std::chrono::hours(3);

RegionRecordState playback(uint64_t last_t, uint64_t elapsed) {
  RegionRecordState s;
  std::vector<uint8_t> px(4 * 4 * 4, 100);
  for (uint64_t t = 0; t <= last_t; t += 1000) {
    auto f = rr::RegionFrame::from_bgra(t, px, 4, 4).value();
    s.rec.frames.push_back(std::move(f));
  }
  s.elapsed_ms = elapsed;
  s.phase = RegionPhase::Recording;
  stop_to_playback(s, kNow);
  return s;
}

const ToolbarItem* find(const PlayBarLayout& lay, const std::string& id) {
  for (const auto& i : lay.items)
    if (i.id == id) return &i;
  return nullptr;
}

TEST(RegionPlayBar, ClockSpeedAndFormatTexts) {
  auto s = playback(12000, 12000);
  s.playhead_ms = 3400;
  EXPECT_EQ(play_clock_text(s), "00:03/00:12");
  RegionRecordState empty;
  EXPECT_EQ(play_clock_text(empty), "00:00/00:00");
  EXPECT_EQ(kept_range(empty).end, 1u);
  const std::pair<float, const char*> speeds[] = {{0.5f, "0.5X"}, {2.0f, "2.0X"}, {1.5f, "1.5X"}};
  for (auto [v, text] : speeds) EXPECT_EQ(speed_text(v), text);
  EXPECT_EQ(format_label(vexil_app::settings::RegionRecordFormat::Webp), "WEBP");
  // A start beyond the end shows and uses the end − 1 ms.
  s.options.trim_start_ms = 20000;
  EXPECT_EQ(kept_range(s).start, 11999u);
}

TEST(RegionPlayBar, OpenMiniOnlyInPlayback) {
  RegionRecordState recording;
  recording.phase = RegionPhase::Recording;
  recording.exp.playing = true;
  const PlayEffects none = run_region_play_action(recording, kOpenMini, 0, kNow);
  EXPECT_FALSE(none.open_mini);
  EXPECT_FALSE(recording.mini_open);
  EXPECT_TRUE(recording.exp.playing);

  auto s = playback(3000, 3000);
  s.exp.export_open = true;
  s.open_menu = RegionMenu::Speed;
  ASSERT_TRUE(s.exp.playing);
  const PlayEffects fx = run_region_play_action(s, kOpenMini, 0, kNow);
  EXPECT_TRUE(fx.open_mini);
  EXPECT_TRUE(s.mini_open);
  EXPECT_FALSE(s.exp.playing);
  EXPECT_FALSE(s.exp.export_open);
  EXPECT_EQ(s.open_menu, RegionMenu::None);

  // Ignored while an export runs, like every play action.
  auto busy = playback(3000, 3000);
  busy.exp.exporting = true;
  EXPECT_FALSE(run_region_play_action(busy, kOpenMini, 0, kNow).open_mini);
  EXPECT_FALSE(busy.mini_open);
}

TEST(RegionPlayBar, HandlesStayApartAtTheEnds) {
  auto s = playback(12000, 12000);
  run_region_play_action(s, kGrabTrimStart, 1.0f, kNow);
  run_region_play_action(s, kEndScrub, 0, kNow);
  EXPECT_EQ(s.options.trim_start_ms, 11999u);
  EXPECT_EQ(s.options.trim_end_ms, 12000u);
  run_region_play_action(s, kGrabTrimEnd, 0.0f, kNow);
  run_region_play_action(s, kEndScrub, 0, kNow);
  EXPECT_EQ(s.options.trim_end_ms, 1u);
  EXPECT_EQ(s.options.trim_start_ms, 0u);
  EXPECT_LE(s.playhead_ms, 1u);
}

TEST(RegionPlayBar, ATimelineDragPausesAndReleaseResumes) {
  auto s = playback(12000, 12000);
  ASSERT_TRUE(s.exp.playing);
  run_region_play_action(s, kSeek, 0.25f, kNow);
  EXPECT_FALSE(s.exp.playing);
  EXPECT_EQ(s.playhead_ms, 3000u);
  // A drag continues the grabbed target, whatever the kind of the next action.
  run_region_play_action(s, kSeek, 0.5f, kNow);
  EXPECT_EQ(s.playhead_ms, 6000u);
  run_region_play_action(s, kEndScrub, 0, kNow);
  EXPECT_TRUE(s.exp.playing);
  EXPECT_FALSE(s.scrub_target);
  ASSERT_TRUE(s.composed);
}

TEST(RegionPlayBar, ExportDimsItsButtonsAndFreezesEverything) {
  auto s = playback(3000, 3000);
  s.exp.exporting = true;
  const auto lay = layout_play_bar({600, 200, 400, 300}, s, 1920, 1080);
  for (const char* id : {"play-save", "play-quick", "play-copy", "play-rerecord"}) {
    ASSERT_NE(find(lay, id), nullptr) << id;
    EXPECT_FLOAT_EQ(find(lay, id)->opacity, 0.35f) << id;
    EXPECT_FALSE(find(lay, id)->clickable) << id;
  }
  EXPECT_TRUE(find(lay, "play-toggle")->clickable);
  const auto fx = run_region_play_action(s, kTogglePlayback, 0, kNow);
  EXPECT_FALSE(fx.redraw);
  EXPECT_TRUE(s.exp.playing);
}

TEST(RegionPlayBar, MenusAndOverlaySwitches) {
  auto s = playback(3000, 3000);
  run_region_play_action(s, kMouseMenu, 0, kNow);
  EXPECT_EQ(s.open_menu, RegionMenu::Mouse);
  EXPECT_TRUE(s.options.show_cursor);
  auto fx = run_region_play_action(s, kMouseMenu, 0, kNow);
  EXPECT_FALSE(s.options.show_cursor);
  EXPECT_TRUE(fx.persist);
  EXPECT_FALSE(s.composed);  // composed again at the next tick
  run_region_play_action(s, kToggleFormatMenu, 0, kNow);
  EXPECT_EQ(s.open_menu, RegionMenu::Format);
  fx = run_region_play_action(s, kOpenExport, 0, kNow);
  EXPECT_TRUE(s.exp.export_open);
  EXPECT_EQ(s.open_menu, RegionMenu::None);
  fx = run_region_play_action(s, kPlayRecordAgain, 0, kNow);
  EXPECT_TRUE(fx.reset_annotation);
  EXPECT_EQ(s.phase, RegionPhase::Idle);
}

TEST(RegionPlayBar, LayoutColumnsAndKeys) {
  auto s = playback(3000, 3000);
  const auto lay = layout_play_bar({600, 200, 400, 300}, s, 1920, 1080);
  const float bx = lay.row.x;
  const std::pair<const char*, float> cols[] = {{"play-toggle", 8},  {"play-clock", 44},
                                                {"play-speed", 136}, {"play-format", 300},
                                                {"play-save", 363},  {"play-rerecord", 507}};
  for (auto [id, x] : cols) EXPECT_FLOAT_EQ(find(lay, id)->rect.x - bx, x) << id;
  EXPECT_EQ(find(lay, "play-toggle")->icon, "pause");
  EXPECT_FLOAT_EQ(lay.track.width, 561);
  EXPECT_EQ(play_key_action('M'), kMouseMenu);
  EXPECT_EQ(play_key_action(' '), kTogglePlayback);
  EXPECT_EQ(play_key_action('s'), kOpenExport);
  EXPECT_FALSE(play_key_action('w'));
}

}  // namespace play_bar_test
}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording

namespace vexil_ui::windows::recordings::area_recording {
namespace {
namespace play_bar_test {

std::optional<PlayPopover> popover_of(const RegionRecordState& s) {
  return layout_play_popover(
      {600, 200, 400, 300}, s, 1920, 1080,
      [](const std::string& t) { return 7.0f * float(t.size()); },
      [](const std::string& id) { return id; });
}

// An item of `p`, which must outlive the answer (never a temporary).
const PopoverItem* item(const std::optional<PlayPopover>& p, const std::string& id) {
  for (const auto& i : p->items)
    if (i.item.id == id) return &i;
  return nullptr;
}
const PopoverItem* item(std::optional<PlayPopover>&& p, const std::string& id) = delete;

TEST(RegionPlayPopover, SpeedSelectionNeedsAHundredthOrCloser) {
  auto s = playback(3000, 3000);
  s.open_menu = RegionMenu::Speed;
  s.options.speed = 0.995f;
  auto p = popover_of(s);
  ASSERT_TRUE(p);
  EXPECT_TRUE(item(p, "speed-1")->item.active);
  s.options.speed = 1.02f;
  p = popover_of(s);
  for (const auto& i : p->items) EXPECT_FALSE(i.item.active) << i.item.id;
  EXPECT_EQ(item(p, "speed-1.5")->item.text, "1.5X");
  run_region_play_action(s, kSetSpeed, item(p, "speed-2")->speed, kNow);
  EXPECT_FLOAT_EQ(s.options.speed, 2.0f);
  EXPECT_EQ(s.open_menu, RegionMenu::None);
  EXPECT_FALSE(popover_of(s));
  // The row stands 46 above the bar.
  s.open_menu = RegionMenu::Format;
  const auto bar = layout_play_bar({600, 200, 400, 300}, s, 1920, 1080);
  EXPECT_FLOAT_EQ(popover_of(s)->frame.y, bar.timeline.y - 46);
}

TEST(RegionPlayPopover, MouseRowStaysOpenKeysRowTurnsTheOverlayOn) {
  auto s = playback(3000, 3000);
  s.open_menu = RegionMenu::Mouse;
  ASSERT_TRUE(s.composed);
  for (int i = 0; i < 2; ++i) {
    const auto menu = popover_of(s);
    const auto* left = item(menu, "mouse-left");
    run_region_play_action(s, std::get<PlayActionKind>(left->item.action), 0, kNow, left->item.arg);
    EXPECT_EQ(s.open_menu, RegionMenu::Mouse);
    EXPECT_FALSE(s.composed);  // recomposed at the next tick
    compose_playhead_frame(s);
  }
  EXPECT_TRUE(s.options.show_left_click);

  s.open_menu = RegionMenu::Keys;
  s.options.key_filter = vexil_app::settings::KeyFilter::Letters;
  s.options.show_keys = false;
  const auto keys = popover_of(s);
  const auto* letters = item(keys, "keys-letters");
  EXPECT_TRUE(letters->item.active);
  run_region_play_action(s, std::get<PlayActionKind>(letters->item.action), 0, kNow,
                         letters->item.arg);
  EXPECT_TRUE(s.options.show_keys);
  EXPECT_EQ(s.open_menu, RegionMenu::None);
}

TEST(RegionPlayPopover, GifFormatSnapsTheRateDown) {
  auto s = playback(3000, 3000);
  s.options.format = vexil_app::settings::RegionRecordFormat::Mp4;
  s.options.fps = 24;
  s.open_menu = RegionMenu::Format;
  const auto formats = popover_of(s);
  const auto* gif = item(formats, "GIF");
  ASSERT_NE(gif, nullptr);
  const auto fx =
      run_region_play_action(s, std::get<PlayActionKind>(gif->item.action), 0, kNow, gif->item.arg);
  EXPECT_TRUE(fx.persist);
  EXPECT_EQ(s.options.format, vexil_app::settings::RegionRecordFormat::Gif);
  EXPECT_EQ(s.options.fps, 15u);
  EXPECT_EQ(s.open_menu, RegionMenu::None);
  // Nothing changes while an export runs.
  s.exp.exporting = true;
  run_region_play_action(s, kSetFormat, 0, kNow, 2);
  EXPECT_EQ(s.options.format, vexil_app::settings::RegionRecordFormat::Gif);
}

}  // namespace play_bar_test
}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording
