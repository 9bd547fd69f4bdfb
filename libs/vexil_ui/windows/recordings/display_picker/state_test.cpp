// Which card goes on which screen: listed displays matched to screens of equal geometry, their
// list position kept as the number the recording start reads back.
#include "vexil_ui/windows/recordings/display_picker/state.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::recordings::display_picker {
namespace {

using vexil_capture::sources::DisplaySource;

TEST(DisplayCards, ListedDisplaysFindTheirScreensByGeometry) {
  // The window system lists the right screen first; the backend the left one.
  const std::vector<ScreenBounds> screens{{960, 0, 960, 1080}, {0, 0, 960, 1080}};
  const std::vector<DisplaySource> listed{{0, 0, 0, 960, 1080}, {960, 0, 1, 960, 1080}};
  const auto cards = display_cards(listed, screens);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0], (DisplayCard{0, 1, 960, 1080}));
  EXPECT_EQ(cards[1], (DisplayCard{1, 0, 960, 1080}));
}

TEST(DisplayCards, UnmatchedDisplaysGetNoCardAndNoListFallsBackToTheScreens) {
  const std::vector<ScreenBounds> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const std::vector<DisplaySource> listed{{0, 0, 0, 1920, 1080}, {5000, 0, 1, 800, 600}};
  const auto cards = display_cards(listed, screens);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0], (DisplayCard{0, 0, 1920, 1080}));
  for (const auto& none :
       {std::optional<std::vector<DisplaySource>>(),
        std::optional<std::vector<DisplaySource>>(std::vector<DisplaySource>{})}) {
    const auto fallback = display_cards(none, screens);
    ASSERT_EQ(fallback.size(), 2u);
    EXPECT_EQ(fallback[1], (DisplayCard{1, 1, 1280, 1024}));
  }
  EXPECT_TRUE(display_cards(listed, {}).empty());
  EXPECT_EQ(size_label(1512, 982), "1512\u00D7982");
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::display_picker
