#include "vexil_ui/windows/recordings/area_recording/activation.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/recordings/area_recording/mini.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {

using Step = ActivationStep;

TEST(RegionActivation, PlanFollowsHoldAndMini) {
  const PickerHoldView live{}, held{true, false}, mini{false, true};
  struct Case {
    const char* what;
    bool playback;
    bool active;
    std::vector<PickerHoldView> pickers;
    Step step;
  };
  const Case cases[] = {
      // Recording, countdown or pause never arm anything.
      {"not in playback, away", false, false, {live}, Step::Nothing},
      {"not in playback, back", false, true, {held}, Step::Nothing},
      {"away during playback", true, false, {live, live}, Step::Hold},
      {"back after away", true, true, {held, held}, Step::Release},
      {"back with nothing held", true, true, {live}, Step::Nothing},
      {"away again while held", true, false, {held}, Step::Nothing},
      {"away with the mini up", true, false, {mini, live}, Step::Nothing},
      {"back with the mini up", true, true, {live, mini}, Step::RestoreFromMini},
      // A hold wins over the mini window when both are seen.
      {"back, held and mini", true, true, {held, mini}, Step::Release},
      {"no picker left, away", true, false, {}, Step::PauseMonitors},
      {"no picker left, back", true, true, {}, Step::Nothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plan_activation(c.playback, c.active, c.pickers), c.step) << c.what;
}

TEST(RegionActivation, MiniBoundsOnTheDisplayUnderThePointer) {
  const std::vector<DisplayRect> displays{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const DisplayRect* primary = &displays[0];
  // The shared edge belongs to the display listed first.
  EXPECT_EQ(mini_display(displays, 1920, 500, primary), &displays[0]);
  EXPECT_EQ(mini_display(displays, 1921, 500, primary), &displays[1]);
  // Off every display: the primary one, else none.
  EXPECT_EQ(mini_display(displays, 5000, 5000, primary), primary);
  EXPECT_EQ(mini_display(displays, 5000, 5000, nullptr), nullptr);

  EXPECT_EQ(mini_bounds(&displays[0]), (MiniBounds{820, 940, 280, 44}));
  EXPECT_EQ(mini_bounds(&displays[1]), (MiniBounds{1920 + 500, 1024 - 44 - 96, 280, 44}));
  EXPECT_EQ(mini_bounds(nullptr), (MiniBounds{820, 940, 280, 44}));
}

TEST(RegionMiniLayout, ExportAddsPercentAndCancel) {
  auto width = [](const std::string& t, int) { return float(t.size() * 7); };
  auto label = [](const std::string& id) {
    if (id == "common-cancel") return std::string("Cancel");
    if (id == "common-discard") return std::string("Discard");
    if (id == "shot-region-mini-discard-ask") return std::string("Discard this clip?");
    return std::string("Back to recording");
  };
  auto pct = [](uint8_t p) { return "Saving " + std::to_string(p) + "%"; };

  const MiniLayout idle = layout_mini(280, 44, std::nullopt, false, width, label, pct);
  EXPECT_FALSE(idle.percent);
  EXPECT_FALSE(idle.cancel);
  EXPECT_EQ(idle.bar.height, 36);
  EXPECT_FLOAT_EQ(idle.bar.x + idle.bar.width / 2, 140);  // centred
  EXPECT_EQ(idle.restore.text, "Back to recording");
  EXPECT_EQ(idle.close.rect.width, 28);
  EXPECT_EQ(mini_hit(idle, idle.close.rect.x + 14, 22), "region-mini-close");
  EXPECT_EQ(mini_hit(idle, idle.restore.rect.x + 5, 22), "region-mini-restore");
  EXPECT_EQ(mini_hit(idle, 1, 1), "");
  EXPECT_FLOAT_EQ(idle.needed_width, 280);

  const MiniLayout saving = layout_mini(280, 44, uint8_t(42), false, width, label, pct);
  ASSERT_TRUE(saving.percent);
  ASSERT_TRUE(saving.cancel);
  EXPECT_EQ(saving.percent->text, "Saving 42%");
  EXPECT_EQ(saving.cancel->id, "region-mini-cancel");
  // In order: restore, percent, Cancel, close.
  EXPECT_LT(saving.restore.rect.x, saving.percent->rect.x);
  EXPECT_LT(saving.percent->rect.x, saving.cancel->rect.x);
  EXPECT_LT(saving.cancel->rect.x, saving.close.rect.x);
  EXPECT_EQ(mini_hit(saving, saving.cancel->rect.x + 3, 22), "region-mini-cancel");
  // The wider bar asks for a wider window instead of being cut.
  EXPECT_GT(saving.needed_width, saving.bar.width);

  // Asking: the close icon gives way to the question and a Discard button, after the export's.
  const MiniLayout asking = layout_mini(280, 44, uint8_t(42), true, width, label, pct);
  ASSERT_TRUE(asking.question);
  EXPECT_EQ(asking.question->text, "Discard this clip?");
  EXPECT_EQ(asking.close.id, "region-mini-discard");
  EXPECT_EQ(asking.close.text, "Discard");
  EXPECT_LT(asking.cancel->rect.x, asking.question->rect.x);
  EXPECT_LT(asking.question->rect.x, asking.close.rect.x);
  EXPECT_GE(asking.close.rect.width, float(std::string("Discard").size() * 7));
  EXPECT_EQ(mini_hit(asking, asking.close.rect.x + 3, 22), "region-mini-discard");
  EXPECT_EQ(mini_hit(asking, asking.question->rect.x + 3, 22), "");
  EXPECT_FALSE(idle.question);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording
