#include "vexil_ui/windows/recordings/area_recording/toolbar.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::recordings::area_recording {
namespace {

using picker_actions::PickerActionKind;

constexpr float kVw = 1920;
constexpr float kVh = 1080;

TEST(RegionBarPlacement, BelowAboveInsideAndKeptInTheView) {
  struct Case {
    BarRect sel;
    BarPoint want;
  };
  const Case cases[] = {
      {{600, 200, 400, 300}, {406, 508}},             // below, centred
      {{600, 700, 400, 372}, {406, 700 - 44 - 8}},    // touching the bottom: above
      {{0, 0, kVw, kVh}, {566, kVh - 44 - 8}},        // full screen: inside at the bottom
      {{0, 300, 200, 100}, {8, 408}},                 // left edge: x 8
      {{1800, 300, 100, 100}, {kVw - 788 - 8, 408}},  // right edge: kept inside
  };
  for (const auto& c : cases) {
    const BarPoint got = place_bar_near_selection(c.sel, kVw, kVh, kToolbarWidth, kToolbarHeight);
    EXPECT_EQ(got, c.want) << c.sel.x << "," << c.sel.y;
  }
  // A viewport smaller than the bar puts it at 8.
  EXPECT_EQ(place_bar_near_selection({0, 0, 100, 20}, 300, 40, 788, 44), (BarPoint{8, 8}));
}

TEST(RegionBarPlacement, HoverZoneReaches46AboveTheToolbar) {
  const BarRect sel{600, 200, 400, 300};
  const BarPoint bar = place_bar_near_selection(sel, kVw, kVh, kToolbarWidth, kToolbarHeight);
  EXPECT_TRUE(in_record_toolbar_zone(sel, bar.x + 10, bar.y - 46, kVw, kVh));
  EXPECT_FALSE(in_record_toolbar_zone(sel, bar.x + 10, bar.y - 47, kVw, kVh));
  EXPECT_TRUE(in_record_toolbar_zone(sel, bar.x + 788, bar.y + 44 + 46, kVw, kVh));
  EXPECT_FALSE(in_record_toolbar_zone(sel, bar.x - 1, bar.y, kVw, kVh));
  const BarPoint play = place_bar_near_selection(sel, kVw, kVh, kPlayBarWidth, kPlayBarHeight);
  EXPECT_TRUE(in_play_bar_zone(sel, play.x, play.y - 46, kVw, kVh));
  EXPECT_FALSE(in_play_bar_zone(sel, play.x, play.y - 47, kVw, kVh));
}

TEST(RegionBarPlacement, TimelineBandHandlesAndFractions) {
  const BarRect sel{600, 200, 400, 300};
  const BarPoint bar = place_bar_near_selection(sel, kVw, kVh, kPlayBarWidth, kPlayBarHeight);
  const float left = bar.x + 8;
  // Both handles at one spot: the start handle.
  auto hit = hit_play_bar(sel, left + 280.5f, bar.y + 10, kVw, kVh, 0.5f, 0.5f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->zone, kZoneStartHandle);
  EXPECT_NEAR(hit->fraction, 0.5f, 1e-4);
  hit = hit_play_bar(sel, left + 561 + 4, bar.y, kVw, kVh, 0.0f, 1.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->zone, kZoneEndHandle);
  EXPECT_FLOAT_EQ(hit->fraction, 1.0f);
  hit = hit_play_bar(sel, left + 100, bar.y + 36, kVw, kVh, 0.0f, 1.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->zone, kZoneTimeline);
  EXPECT_FALSE(hit_play_bar(sel, left + 100, bar.y + 37, kVw, kVh, 0, 1));
  EXPECT_FALSE(hit_play_bar(sel, bar.x + 1, bar.y, kVw, kVh, 0, 1));
}

TEST(RegionToolbar, PanelOffsetsFollowTheToolOrder) {
  using picker_tools::BarMenu;
  const std::pair<BarMenu, float> cases[] = {{BarMenu::palette, 275},    {BarMenu::arrow, 311},
                                             {BarMenu::text_style, 419}, {BarMenu::rectangle, 491},
                                             {BarMenu::ellipse, 8},      {BarMenu::mosaic, 8}};
  for (auto [flyout, x] : cases) EXPECT_EQ(region_panel_offset(flyout), x) << int(flyout);
  EXPECT_TRUE(is_light_colour(0xFFFFFF));
  EXPECT_TRUE(is_light_colour(0xEAB308));
  EXPECT_FALSE(is_light_colour(0xEF4444));
}

struct Fixture {
  RegionRecordState s;
  ToolSummary tools;
  BarRect sel{600, 200, 400, 300};
  ToolbarLayout lay() const {
    return layout_record_toolbar(
        sel, s, tools, kVw, kVh, [](const std::string& t) { return 7.0f * float(t.size()); },
        [](const std::string& id, uint32_t secs) { return id + ":" + std::to_string(secs); });
  }
  static const ToolbarItem* find(const std::vector<ToolbarItem>& items, const std::string& id) {
    for (const auto& i : items)
      if (i.id == id) return &i;
    return nullptr;
  }
};

TEST(RegionToolbar, ClockPauseAndStopFollowThePhase) {
  Fixture f;
  f.s.phase = RegionPhase::Countdown;
  f.s.countdown_left = 3;
  auto lay = f.lay();
  EXPECT_EQ(Fixture::find(lay.items, "region-clock")->text, "00:03");
  EXPECT_TRUE(Fixture::find(lay.items, "region-clock")->clickable);
  EXPECT_FLOAT_EQ(Fixture::find(lay.items, "region-pause")->opacity, 0.35f);
  EXPECT_FALSE(Fixture::find(lay.items, "region-pause")->clickable);
  EXPECT_EQ(Fixture::find(lay.items, "region-rec")->icon, "record");

  f.s.phase = RegionPhase::Recording;
  f.s.elapsed_ms = 7900;
  lay = f.lay();
  EXPECT_EQ(Fixture::find(lay.items, "region-clock")->text, "00:07");
  EXPECT_FALSE(Fixture::find(lay.items, "region-clock")->clickable);
  const auto* rec = Fixture::find(lay.items, "region-rec");
  EXPECT_EQ(rec->icon, "stop");
  EXPECT_TRUE(rec->active);
  EXPECT_EQ(rec->tip, "shot-region-record-stop");
  EXPECT_FLOAT_EQ(Fixture::find(lay.items, "region-pause")->opacity, 1.0f);

  f.s.phase = RegionPhase::Paused;
  lay = f.lay();
  EXPECT_FALSE(Fixture::find(lay.items, "region-rec")->active);
  EXPECT_TRUE(Fixture::find(lay.items, "region-pause")->active);
  EXPECT_EQ(Fixture::find(lay.items, "region-pause")->tip, "shot-region-record-resume");

  f.s.phase = RegionPhase::Idle;
  f.s.elapsed_ms = 0;
  lay = f.lay();
  EXPECT_FLOAT_EQ(Fixture::find(lay.items, "region-pause")->opacity, 0.35f);
}

TEST(RegionToolbar, ControlsInOrderAtTheirColumns) {
  Fixture f;
  f.tools.tool = picker_tools::Tool::pen;
  const auto lay = f.lay();
  const float bx = lay.bar.x;
  const std::pair<const char*, float> cols[] = {{"region-clock", 8},
                                                {"region-fps", 68},
                                                {"region-rec", 126},
                                                {"region-pause", 162},
                                                {"region-input", 198},
                                                {"region-tool-select", 239},
                                                {"picker-annotate-color", 275},
                                                {"region-tool-pen", 311},
                                                {"region-tool-rectangle", 455},
                                                {"region-undo", 491},
                                                {"region-rerecord", 635}};
  for (auto [id, x] : cols) {
    const auto* item = Fixture::find(lay.items, id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_FLOAT_EQ(item->rect.x - bx, x) << id;
  }
  EXPECT_TRUE(Fixture::find(lay.items, "region-tool-pen")->active);
  EXPECT_FALSE(Fixture::find(lay.items, "region-undo")->clickable);
  // A press on the dimmed undo button is no action; on the pen it chooses the pen.
  const auto* undo = Fixture::find(lay.items, "region-undo");
  EXPECT_FALSE(toolbar_hit(lay, undo->rect.x + 4, undo->rect.y + 4));
  const auto* pen = Fixture::find(lay.items, "region-tool-pen");
  const auto hit = toolbar_hit(lay, pen->rect.x + 4, pen->rect.y + 4);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->action,
            BarAction(AnnotateAction{PickerActionKind::kChooseTool, picker_tools::Tool::pen}));
}

TEST(RegionToolbar, MenusMarkTheSnappedValueAndThePanelWins) {
  Fixture f;
  f.s.phase = RegionPhase::Idle;
  f.s.options.fps = 24;
  f.s.open_menu = RegionMenu::Fps;
  auto lay = f.lay();
  EXPECT_EQ(Fixture::find(lay.items, "region-fps")->text, "15FPS");
  ASSERT_EQ(lay.menu_items.size(), 4u);
  EXPECT_TRUE(Fixture::find(lay.menu_items, "fps-15")->active);
  EXPECT_FALSE(Fixture::find(lay.menu_items, "fps-8")->active);
  EXPECT_FALSE(Fixture::find(lay.menu_items, "fps-24"));
  ASSERT_TRUE(lay.menu_row);
  EXPECT_FLOAT_EQ(lay.menu_row->y, lay.bar.y - 46);

  f.s.open_menu = RegionMenu::Delay;
  f.s.delay_secs = 0;
  lay = f.lay();
  const auto* none = Fixture::find(lay.menu_items, "delay-0");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->active);
  EXPECT_EQ(none->text, "shot-region-record-delay-none:0");
  EXPECT_EQ(Fixture::find(lay.menu_items, "delay-5")->text, "shot-region-record-delay:5");
  const auto hit = toolbar_hit(lay, none->rect.x + 2, none->rect.y + 2);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->action, BarAction(kSetDelay));

  // The text panel beats the delay menu; closing it brings the menu back.
  f.tools.flyout = picker_tools::BarMenu::text_style;
  lay = f.lay();
  EXPECT_TRUE(lay.menu_items.empty());
  ASSERT_TRUE(lay.panel_x);
  EXPECT_FLOAT_EQ(*lay.panel_x - lay.bar.x, 419);
  f.tools.flyout.reset();
  EXPECT_FALSE(f.lay().menu_items.empty());
  // The playback bar's menus show nothing here.
  f.s.open_menu = RegionMenu::Speed;
  EXPECT_FALSE(f.lay().menu_row);
}

TEST(RegionToolbar, KeysSendTheButtonsActions) {
  const std::pair<char32_t, BarAction> keys[] = {{'w', kToggleDelayMenu},
                                                 {'F', kToggleFpsMenu},
                                                 {' ', kStartStop},
                                                 {'p', kPauseResume},
                                                 {'I', kToggleRecordInput},
                                                 {'z', AnnotateAction{PickerActionKind::kUndo, {}}},
                                                 {'x', AnnotateAction{PickerActionKind::kRedo, {}}},
                                                 {'n', kRecordAgain}};
  for (const auto& [key, action] : keys) {
    const auto got = toolbar_key_action(key);
    ASSERT_TRUE(got) << char(key);
    EXPECT_EQ(got->action, action) << char(key);
  }
  EXPECT_EQ(toolbar_key_action('a')->action,
            BarAction(AnnotateAction{PickerActionKind::kChooseTool, picker_tools::Tool::arrow}));
  EXPECT_EQ(toolbar_key_action('D')->action,
            BarAction(AnnotateAction{PickerActionKind::kChooseTool, picker_tools::Tool::pen}));
  EXPECT_FALSE(toolbar_key_action('e'));  // ellipse has no place here
  EXPECT_FALSE(toolbar_key_action('m'));
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording
