// The cards' sizes, stacking, the rows of tall shots and the backdrop.
#include "vexil_ui/windows/screenshots/card/layout.h"

#include <gtest/gtest.h>

#include <set>

namespace vexil_ui::windows::screenshots::card {
namespace {

TEST(CardLayout, SizesAndSteps) {
  struct Case {
    uint32_t w, h;
    CardSize want;
    double step;
  } cases[] = {{1, 1, {200, 140, 156, false}, 166},
               {2000, 1400, {200, 140, 156, true}, 166},
               {2000, 1000, {200, 100, 116, true}, 126},
               {175, 1000, {200, 140, 156, false}, 166}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(card_size(c.w, c.h), c.want);
    EXPECT_EQ(stack_step(card_size(c.w, c.h)), c.step);
  }
}

// A card that says what its shot lacks grows by that band, and steps the stack by it too; every
// shortfall has its own words, a whole shot none.
TEST(CardLayout, ANotedCardGrowsByItsNote) {
  using Shortfall = vexil_app::screenshot::ShotShortfall;
  const CardSize noted = card_size(800, 32768, true);
  EXPECT_EQ(noted.window_height, 156 + kNoteGap + kNoteHeight);
  EXPECT_EQ(noted.box_height, 140);
  EXPECT_EQ(stack_step(noted), 166 + kNoteGap + kNoteHeight);
  EXPECT_EQ(card_size(800, 32768).note_height, 0);
  EXPECT_EQ(shortfall_note_id(Shortfall::None), std::nullopt);
  std::set<std::string_view> ids;
  for (const Shortfall s :
       {Shortfall::LengthCap, Shortfall::LostPage, Shortfall::Stopped, Shortfall::SideLeftOut})
    ids.insert(shortfall_note_id(s).value_or(""));
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_FALSE(ids.contains(""));
}

TEST(CardLayout, StackingSkipsClosingCards) {
  const CardSize small = card_size(1, 1), wide = card_size(2000, 1000);
  const auto offsets = stack_offsets({wide, small, small, wide}, {false, false, true, false});
  ASSERT_EQ(offsets.size(), 4u);
  EXPECT_EQ(offsets[0], 0.0);
  EXPECT_EQ(offsets[1], 126.0);
  EXPECT_FALSE(offsets[2]);
  EXPECT_EQ(offsets[3], 292.0);
}

TEST(CardLayout, TallShotsFeedTheirTopRows) {
  EXPECT_EQ(thumb_rows(1000, 10000), 700u);
  EXPECT_EQ(thumb_rows(1000, 700), 700u);
  EXPECT_EQ(thumb_rows(2000, 1000), 1000u);
  EXPECT_EQ(thumb_rows(1, 10000), 1u);
  vexil_app::bgra::Image tall{std::vector<uint8_t>(size_t{10} * 100 * 4, 9), 10, 100};
  auto thumb = thumbnail_pixels(tall);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->height, 7u);
  vexil_app::bgra::Image huge{std::vector<uint8_t>(size_t{4096} * 3000 * 4, 9), 4096, 3000};
  EXPECT_EQ(thumbnail_pixels(huge)->width, 2048u);
  tall.pixels.pop_back();
  EXPECT_FALSE(thumbnail_pixels(tall));
}

TEST(CardLayout, Backdrop) {
  EXPECT_EQ(frost_byte(0), 162);
  EXPECT_EQ(frost_byte(255), 243);
  // A black picture 720 wide becomes 360 wide, light grey, alpha kept.
  vexil_app::bgra::Image black{std::vector<uint8_t>(size_t{720} * 40 * 4, 0), 720, 40};
  for (size_t i = 3; i < black.pixels.size(); i += 4) black.pixels[i] = 255;
  const auto frosted = frosted_backdrop(black);
  EXPECT_EQ(frosted.width, 360u);
  EXPECT_EQ(frosted.height, 20u);
  EXPECT_EQ(frosted.pixels[0], 162);
  EXPECT_EQ(frosted.pixels[3], 255);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::card
