// The card's layout: centred on the picker, its rows' fields enabled by their boxes, the
// drop-down's entries with and without presets, and presses found by id.
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/card_layout.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {
namespace {

const CardItem* find(const std::vector<CardItem>& items, std::string_view id) {
  for (const CardItem& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

TEST(FixedCardLayout, CentredWithRowsEnabledByTheirBoxes) {
  FixedSizeEditor e = editor_from_selection(Rect{0, 0, 400, 300});
  e.lock_aspect = true;
  std::vector<CardItem> items = card_items(e, {}, CardTexts{}, 1440, 900);
  const CardItem* card = find(items, "shot-fixed-editor");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->rect.x, 540);
  EXPECT_EQ(card->rect.width, 360);
  EXPECT_EQ(find(items, "shot-fixed-editor-scrim")->rect, (Box{0, 0, 1440, 900}));
  EXPECT_FALSE(find(items, "fixed-num-x")->enabled);
  EXPECT_EQ(find(items, "fixed-step-x1"), nullptr);
  EXPECT_TRUE(find(items, "fixed-num-w")->enabled);
  EXPECT_EQ(find(items, "fixed-num-w")->text, "400");
  EXPECT_NE(find(items, "fixed-step-w-1"), nullptr);
  EXPECT_TRUE(find(items, "fixed-aspect")->enabled);

  // Size unticked: its fields and the lock grey out, the lock keeps its tick.
  e.use_size = false;
  items = card_items(e, {}, CardTexts{}, 1440, 900);
  EXPECT_FALSE(find(items, "fixed-num-w")->enabled);
  EXPECT_FALSE(find(items, "fixed-num-h")->enabled);
  EXPECT_FALSE(find(items, "fixed-aspect")->enabled);
  EXPECT_TRUE(find(items, "fixed-aspect")->on);
  EXPECT_FALSE(find(items, "fixed-size-cb")->on);

  // The active field shows the typed text exactly.
  e.use_size = true;
  begin_field(e, kHeight);
  e.text.clear();
  items = card_items(e, {}, CardTexts{}, 1440, 900);
  EXPECT_EQ(find(items, "fixed-num-h")->text, "");
  EXPECT_TRUE(find(items, "fixed-num-h")->on);
}

TEST(FixedCardLayout, DropDownEntries) {
  FixedSizeEditor e;
  e.presets_open = true;
  std::vector<CardItem> items = card_items(e, {}, CardTexts{}, 1440, 900);
  EXPECT_NE(find(items, "fixed-pre-save"), nullptr);
  EXPECT_NE(find(items, "fixed-pre-manage"), nullptr);
  EXPECT_EQ(find(items, "fixed-pre-divider"), nullptr);
  EXPECT_EQ(find(items, "fixed-pre-0"), nullptr);
  EXPECT_EQ(find(items, "fixed-preset-btn")->text, "Presets");

  const std::vector<FixedSizePreset> presets = {{"a", "Square", 100, 100, {}, {}, {}, false},
                                                {"b", "Shelf", 90, 160, {}, {}, {}, false}};
  e.preset_id = "b";
  items = card_items(e, presets, CardTexts{}, 1440, 900);
  EXPECT_EQ(find(items, "fixed-preset-btn")->text, "Shelf");
  EXPECT_FALSE(find(items, "fixed-pre-0")->on);
  EXPECT_TRUE(find(items, "fixed-pre-1")->on);
  EXPECT_NE(find(items, "fixed-pre-divider"), nullptr);
  // It opens upwards above the button; its entries take presses before the card.
  const CardItem* drop = find(items, "fixed-preset-drop");
  EXPECT_LT(drop->rect.y + drop->rect.height, find(items, "fixed-preset-btn")->rect.y);
  const Box entry = find(items, "fixed-pre-1")->rect;
  EXPECT_EQ(card_item_at(items, entry.x + 5, entry.y + 5)->id, "fixed-pre-1");
  EXPECT_EQ(card_item_at(items, 5, 5)->id, "shot-fixed-editor-scrim");

  // A long list is cut, the two actions stay.
  std::vector<FixedSizePreset> many(20, presets[0]);
  items = card_items(e, many, CardTexts{}, 1440, 900);
  EXPECT_LE(find(items, "fixed-preset-drop")->rect.height, 240);
  EXPECT_NE(find(items, "fixed-pre-manage"), nullptr);
  EXPECT_EQ(find(items, "fixed-pre-19"), nullptr);
}

TEST(FixedCardLayout, IdsNameFieldsAndSteps) {
  EXPECT_EQ(field_of_id("fixed-num-delay"), kDelay);
  EXPECT_EQ(field_of_id("fixed-step-w-1"), kWidth);
  EXPECT_EQ(step_of_id("fixed-step-w-1"), -1);
  EXPECT_EQ(step_of_id("fixed-step-h1"), 1);
  EXPECT_EQ(step_of_id("fixed-num-h"), 0);
  EXPECT_EQ(field_of_id("fixed-apply"), std::nullopt);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
