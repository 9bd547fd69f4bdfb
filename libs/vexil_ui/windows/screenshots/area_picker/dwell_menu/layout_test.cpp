// The dwell menu's placement against the anchor and the window edges, its hit tests with the
// flyout's bridge, its pages' rows and chips, and the shortened labels.
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {
namespace {

struct English {
  English() { i18n::manager::init("en-US"); }
  ~English() { i18n::manager::init(std::nullopt); }
};

const MenuItem* find(const std::vector<MenuItem>& items, std::string_view id) {
  for (const MenuItem& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

TEST(DwellPlacement, PanelAndFlyoutKeepToTheWindow) {
  struct Case {
    float x, y, w, v;
    Box panel, flyout;
  };
  const Case cases[] = {
      {100, 100, 1440, 900, {116, 116, 268, 236}, {388, 250, 236, 172}},
      {1300, 100, 1440, 900, {1020, 116, 268, 236}, {780, 250, 236, 172}},
      {100, 850, 1440, 900, {116, 602, 268, 236}, {388, 720, 236, 172}},
      // Too small for either side: never above or left of 8.
      {50, 50, 200, 200, {8, 8, 268, 236}, {8, 20, 236, 172}},
  };
  for (const Case& c : cases) {
    const Placement at = place_menu(DwellMenu{c.x, c.y, kPageMain, true}, 0, c.w, c.v);
    EXPECT_EQ(at.panel, c.panel) << c.x << "," << c.y;
    EXPECT_EQ(at.flyout, c.flyout) << c.x << "," << c.y;
  }
}

// The picker's drawing bar under the selection: the panel goes below it, or above it near the
// bottom, or beside it when neither fits; the flyout also keeps off it.
TEST(DwellPlacement, KeepsOffTheDrawingBar) {
  struct Case {
    float x, y, w, v;
    Box bar;
    Box panel;
    float flyout_top;
  };
  const Case cases[] = {
      // Drag (100,100)-(500,400) at rest: the bar 8..775 × 408..452 under the selection.
      {500, 400, 1440, 900, {8, 408, 767, 44}, {516, 460, 268, 236}, 594},
      // Bar clear of the menu: the usual place.
      {500, 400, 1440, 900, {8, 700, 767, 44}, {516, 416, 268, 236}, 550},
      // No room below the bar: above it.
      {500, 600, 1440, 900, {8, 640, 767, 44}, {516, 396, 268, 236}, 530},
      // Neither above nor below in a short window: right of the bar.
      {500, 100, 1440, 300, {8, 120, 767, 44}, {783, 8, 268, 236}, 120},
  };
  for (const Case& c : cases) {
    DwellMenu menu{c.x, c.y, kPageMain, true, c.bar};
    const Placement at = place_menu(menu, 0, c.w, c.v);
    EXPECT_EQ(at.panel, c.panel) << c.x << "," << c.y;
    EXPECT_EQ(at.flyout.y, c.flyout_top) << c.x << "," << c.y;
    // The menu's hit test follows the panel where it went.
    EXPECT_TRUE(point_in_dwell_menu(menu, 0, c.panel.x + 5, c.panel.y + 5, c.w, c.v));
  }
}

TEST(DwellPlacement, PageHeightsAndAPageChangeNearTheBottom) {
  EXPECT_EQ(menu_height(kPageMain, 0), 236);
  EXPECT_EQ(menu_height(kPageTranslate, 0), 204);
  EXPECT_EQ(menu_height(kPageDelay, 0), 140);
  EXPECT_EQ(menu_height(kPageFixed, 0), 108);
  EXPECT_EQ(menu_height(kPageFixed, 2), 172);
  // A sub-page opens where the main page stood, even where it alone would fit below the anchor.
  EXPECT_EQ(place_menu(DwellMenu{100, 700, kPageMain, false}, 0, 1440, 900).panel.y, 452);
  EXPECT_EQ(place_menu(DwellMenu{100, 700, kPageDelay, false}, 0, 1440, 900).panel.y, 452);
  // A fixed-size page taller than the main page moves up only as far as it must to fit.
  EXPECT_EQ(place_menu(DwellMenu{100, 850, kPageFixed, false}, 10, 1440, 900).panel,
            (Box{116, 900 - 8 - 428, 268, 428}));
  // The translate page, shorter than the main page, ends where the Translate row's page did.
  EXPECT_EQ(place_menu(DwellMenu{100, 100, kPageTranslate, false}, 0, 1440, 900).panel,
            (Box{116, 116 + 236 - 204, 268, 204}));
}

// Each chip that opens a page, pressed at its middle: the page it opens lies under the pointer,
// wherever the menu had to go and however many presets the fixed-size page lists.
TEST(DwellPlacement, APageOpensUnderTheChipThatOpenedIt) {
  English english;
  const char* chips[] = {"dwell-delay-secs", "dwell-fixed-preset", "dwell-translate-lang"};
  const DwellPage pages[] = {kPageDelay, kPageFixed, kPageTranslate};
  const std::pair<float, float> anchors[] = {{100, 100}, {100, 850}, {1300, 850}, {700, 500}};
  for (const auto& [x, y] : anchors)
    for (size_t presets : {0u, 2u, 12u})
      for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(::testing::Message()
                     << chips[i] << " at " << x << "," << y << ", " << presets << " presets");
        MenuInput in;
        in.menu = DwellMenu{x, y, kPageMain, false};
        in.preset_names.assign(presets, "Preset");
        in.view_width = 1440;
        in.view_height = 900;
        const std::vector<MenuItem> items = menu_items(in);
        const MenuItem* chip = find(items, chips[i]);
        ASSERT_NE(chip, nullptr);
        const float cx = chip->rect.x + chip->rect.width / 2;
        const float cy = chip->rect.y + chip->rect.height / 2;
        const DwellMenu page{x, y, pages[i], false};
        EXPECT_TRUE(point_in_dwell_menu(page, presets, cx, cy, 1440, 900));
      }
}

TEST(DwellHitTests, OcrZoneIncludesTheBridge) {
  const DwellMenu menu{100, 100, kPageMain, true};
  // OCR row: y 250–282 on x 116–384; flyout 388–624 × 250–422.
  EXPECT_TRUE(point_in_ocr_zone(menu, 200, 260, 1440, 900));
  EXPECT_TRUE(point_in_ocr_zone(menu, 500, 400, 1440, 900));
  EXPECT_TRUE(point_in_ocr_zone(menu, 386, 270, 1440, 900));   // the 4-point gap
  EXPECT_FALSE(point_in_ocr_zone(menu, 200, 240, 1440, 900));  // the scroll row
  EXPECT_FALSE(point_in_ocr_zone(menu, 386, 300, 1440, 900));  // below the bridge
  EXPECT_FALSE(point_in_ocr_zone(DwellMenu{100, 100, kPageDelay, true}, 200, 260, 1440, 900));

  EXPECT_TRUE(point_in_dwell_menu(menu, 0, 116, 116, 1440, 900));  // edges count
  EXPECT_TRUE(point_in_dwell_menu(menu, 0, 384, 352, 1440, 900));
  EXPECT_TRUE(point_in_dwell_menu(menu, 0, 500, 400, 1440, 900));
  EXPECT_FALSE(point_in_dwell_menu(DwellMenu{100, 100, kPageMain, false}, 0, 500, 400, 1440, 900));
  EXPECT_FALSE(point_in_dwell_menu(menu, 0, 115, 200, 1440, 900));
  // The fixed-size page grows with its presets.
  EXPECT_FALSE(point_in_dwell_menu(DwellMenu{100, 100, kPageFixed, false}, 0, 200, 300, 1440, 900));
  EXPECT_TRUE(point_in_dwell_menu(DwellMenu{100, 100, kPageFixed, false}, 6, 200, 300, 1440, 900));
}

TEST(DwellLabels, LongerThanFourCharactersAreCut) {
  EXPECT_EQ(short_label("Instagram"), "Inst\u2026");
  EXPECT_EQ(short_label("Portrait"), "Port\u2026");
  EXPECT_EQ(short_label("HD"), "HD");
  EXPECT_EQ(short_label("Wide"), "Wide");
  EXPECT_EQ(short_label("竖屏海报图"), "竖屏海报\u2026");
  EXPECT_EQ(short_label(""), "");
}

TEST(DwellItems, MainPageRowsChipsAndBadges) {
  English english;
  MenuInput in;
  in.menu = DwellMenu{100, 100, kPageMain, false};
  in.delay_secs = 3;
  in.fixed_label = "None";
  in.view_width = 1440;
  in.view_height = 900;
  const std::vector<MenuItem> items = menu_items(in);
  const char* rows[] = {"dwell-now",    "dwell-delay", "dwell-fixed",
                        "dwell-scroll", "dwell-ocr",   "dwell-qr"};
  for (size_t i = 0; i < 6; ++i) {
    const MenuItem* row = find(items, rows[i]);
    ASSERT_NE(row, nullptr) << rows[i];
    EXPECT_EQ(row->rect, (Box{122, 122 + 32 * float(i), 256, 32})) << rows[i];
    EXPECT_GT(row->label_box.width, 60) << rows[i];
  }
  EXPECT_EQ(find(items, "dwell-delay")->text, "Delay 3s");
  EXPECT_EQ(find(items, "dwell-delay-secs")->text, "3s");
  EXPECT_EQ(find(items, "dwell-now-key")->text, "C");
  EXPECT_EQ(find(items, "dwell-qr-key")->text, "Q");
  EXPECT_EQ(find(items, "dwell-ocr-key"), nullptr);
  EXPECT_EQ(find(items, "dwell-ocr-flyout"), nullptr);
  EXPECT_EQ(find(items, "dwell-fixed-preset")->text, "None");
  EXPECT_EQ(find(items, "dwell-scroll-axis")->icon, "arrows-out-line-vertical");
  EXPECT_EQ(find(items, "dwell-scroll-axis")->tip, "Vertical scrolling");
  EXPECT_EQ(find(items, "dwell-fixed-edit")->tip, "Customize size\u2026");
  // The pencil sits left of the pill, both left of the badge, none over the label.
  const Box edit = find(items, "dwell-fixed-edit")->rect,
            pill = find(items, "dwell-fixed-preset")->rect;
  const Box badge = find(items, "dwell-fixed-key")->rect;
  EXPECT_EQ(edit.x + edit.width + 4, pill.x);
  EXPECT_EQ(pill.x + pill.width + 8, badge.x);
  EXPECT_EQ(badge.x + badge.width, 122 + 256 - 8);
  const Box label = find(items, "dwell-fixed")->label_box;
  EXPECT_LE(label.x + label.width, edit.x);

  // A press goes to the chip before its row, and to the row elsewhere.
  const auto centre = [](const Box& b) { return std::pair{b.x + b.width / 2, b.y + b.height / 2}; };
  const auto [px, py] = centre(pill);
  EXPECT_EQ(item_at(items, px, py)->action.kind, kFixedPage);
  const auto [ex, ey] = centre(edit);
  EXPECT_EQ(item_at(items, ex, ey)->action.kind, kOpenFixedEditor);
  EXPECT_EQ(item_at(items, 160, 200)->action.kind, kApplyDefaultFixed);
  const auto [dx, dy] = centre(find(items, "dwell-delay-secs")->rect);
  EXPECT_EQ(item_at(items, dx, dy)->action.kind, kDelayPage);
  EXPECT_EQ(item_at(items, 160, 170)->action.kind, kTimedCapture);
  const auto [ax, ay] = centre(find(items, "dwell-annotate")->rect);
  EXPECT_EQ(item_at(items, ax, ay)->action.kind, kCaptureAnnotate);
  EXPECT_EQ(item_at(items, 118, 119)->part, Part::Panel);  // the panel's padding swallows it
  EXPECT_EQ(item_at(items, 50, 50), nullptr);
}

TEST(DwellItems, TheMainPageIsFilledToItsLastRow) {
  English english;
  MenuInput in;
  in.menu = DwellMenu{100, 100, kPageMain, false};
  in.view_width = 1440;
  in.view_height = 900;
  in.translate_lang = TranslateLang::Ja;
  const std::vector<MenuItem> items = menu_items(in);
  const MenuItem* panel = find(items, "shot-dwell-menu");
  const MenuItem* last = find(items, "dwell-translate");
  ASSERT_NE(last, nullptr);
  // Seven rows in the 236-point panel: only the 6-point inset stays under the last one.
  EXPECT_EQ(last->rect, (Box{122, 122 + 6 * 32, 256, 32}));
  EXPECT_EQ(panel->rect.y + panel->rect.height - (last->rect.y + last->rect.height), 6);
  float bottom = 0;
  for (const MenuItem& item : items)
    if (item.part != Part::Panel) bottom = std::max(bottom, item.rect.y + item.rect.height);
  EXPECT_EQ(bottom, last->rect.y + last->rect.height);
  EXPECT_EQ(last->text, "Translate");
  EXPECT_EQ(last->action.kind, kTranslateConfigured);
  EXPECT_EQ(find(items, "dwell-translate-key")->text, "L");
  // Its pill names the target and leads to the languages.
  const MenuItem* pill = find(items, "dwell-translate-lang");
  EXPECT_EQ(pill->text, "JA");
  EXPECT_EQ(pill->action.kind, kTranslatePage);
  EXPECT_EQ(item_at(items, pill->rect.x + 2, pill->rect.y + 2), pill);
  // Without a target set the text read decides it: the pill says so.
  in.translate_follows_text = true;
  EXPECT_EQ(find(menu_items(in), "dwell-translate-lang")->text, "Auto");
}

TEST(DwellItems, FlyoutAndSubPages) {
  English english;
  MenuInput in;
  in.menu = DwellMenu{100, 100, kPageMain, true};
  in.view_width = 1440;
  in.view_height = 900;
  in.scroll_horizontal = true;
  std::vector<MenuItem> items = menu_items(in);
  ASSERT_NE(find(items, "dwell-ocr-flyout"), nullptr);
  EXPECT_EQ(find(items, "dwell-ocr-text")->rect, (Box{394, 256, 224, 32}));
  EXPECT_EQ(find(items, "dwell-ocr-text-key")->text, "T");
  EXPECT_TRUE(find(items, "dwell-ocr")->hovered);
  EXPECT_EQ(find(items, "dwell-scroll-axis")->icon, "arrows-out-line-horizontal");

  in.menu.page = kPageFixed;
  in.preset_names = {"Instagram", "HD"};
  items = menu_items(in);
  EXPECT_EQ(find(items, "dwell-ocr-flyout"), nullptr);
  EXPECT_EQ(find(items, "shot-dwell-menu")->rect.height, 172);
  EXPECT_EQ(find(items, "dwell-fixed-back")->text, "Fixed size");
  EXPECT_EQ(find(items, "dwell-fixed-0")->text, "Inst\u2026");
  EXPECT_EQ(find(items, "dwell-fixed-1")->action, DwellAction::preset(1));
  EXPECT_EQ(find(items, "dwell-fixed-manage")->action.kind, kOpenFixedManager);
  EXPECT_EQ(find(items, "dwell-fixed-none")->action.kind, kClearDefaultFixed);
  EXPECT_EQ(find(items, "dwell-fixed-0-key"), nullptr);

  in.menu.page = kPageDelay;
  items = menu_items(in);
  EXPECT_EQ(find(items, "dwell-delay-back")->text, "Delay for");
  EXPECT_EQ(find(items, "dwell-delay-10")->action, DwellAction::set_delay(10));
  EXPECT_EQ(find(items, "dwell-delay-10")->text, "Delay 10s");

  in.menu.page = kPageTranslate;
  items = menu_items(in);
  EXPECT_EQ(find(items, "ja")->action, DwellAction::translate_into(TranslateLang::Ja));
  EXPECT_EQ(find(items, "dwell-tr-back")->action.kind, kMainPage);
}

TEST(DwellItems, HoverFollowsThePointer) {
  English english;
  MenuInput in;
  in.menu = DwellMenu{100, 100, kPageMain, false};
  in.view_width = 1440;
  in.view_height = 900;
  in.pointer = std::pair{160.f, 186.f};  // the edge between two rows lights the lower
  const std::vector<MenuItem> items = menu_items(in);
  EXPECT_TRUE(find(items, "dwell-fixed")->hovered);
  EXPECT_FALSE(find(items, "dwell-delay")->hovered);
  EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const MenuItem& i) { return i.hovered; }),
            1);
}

TEST(DwellItems, ARowToRowHoverRepaintsOnlyThoseRows) {
  English english;
  MenuInput in;
  in.menu = DwellMenu{100, 100, kPageMain, false};
  in.view_width = 1440;
  in.view_height = 900;
  in.pointer = std::pair{160.f, 186.f};
  const std::vector<MenuItem> on_fixed = menu_items(in);
  in.pointer = std::pair{160.f, 170.f};
  const std::vector<MenuItem> on_delay = menu_items(in);
  const auto changed = changed_item_boxes(on_fixed, on_delay);
  ASSERT_TRUE(changed);
  ASSERT_EQ(changed->size(), 2u);
  EXPECT_EQ((*changed)[0], find(on_fixed, "dwell-delay")->rect);
  EXPECT_EQ((*changed)[1], find(on_fixed, "dwell-fixed")->rect);
  EXPECT_TRUE(changed_item_boxes(on_delay, on_delay)->empty());
  // The flyout opening adds its items: they repaint (the flyout with its shadow's reach) with
  // the OCR row that stays lit, and nothing else; closing it repaints the same.
  in.menu.flyout = true;
  in.pointer.reset();
  const std::vector<MenuItem> flyout = menu_items(in);
  const Box shadowed{388 - 32, 250 - 32, 236 + 64, 172 + 64};
  const std::vector<Box> opened{
      find(flyout, "dwell-ocr")->rect, find(on_delay, "dwell-delay")->rect, shadowed,
      find(flyout, "dwell-ocr-text")->rect, find(flyout, "dwell-ocr-text-key")->rect};
  auto sorted = [](std::vector<Box> boxes) {
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
      return std::tie(a.y, a.x, a.width) < std::tie(b.y, b.x, b.width);
    });
    return boxes;
  };
  ASSERT_TRUE(changed_item_boxes(on_delay, flyout, 32));
  EXPECT_EQ(sorted(*changed_item_boxes(on_delay, flyout, 32)), sorted(opened));
  EXPECT_EQ(sorted(*changed_item_boxes(flyout, on_delay, 32)), sorted(opened));
  // A page change moves everything: all of it repaints.
  in.menu = DwellMenu{100, 100, kPageDelay, false};
  EXPECT_FALSE(changed_item_boxes(on_delay, menu_items(in)));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
