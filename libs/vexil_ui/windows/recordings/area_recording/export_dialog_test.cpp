#include "vexil_ui/windows/recordings/area_recording/export_dialog.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/recordings/area_recording/play_bar.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {

using vexil_app::settings::RegionRecordFormat;
const Instant kNow = Instant{} + std::chrono::hours(4);

ExportDialogLayout lay(const RegionRecordState& s) {
  return layout_export_dialog(
      s, 1920, 1080, [](const std::string& t, int) { return 7.0f * float(t.size()); },
      [](const std::string& id) { return id; });
}

const ToolbarItem* chip(const ExportDialogLayout& d, const std::string& id) {
  for (const auto& c : d.chips)
    if (c.id == id) return &c;
  return nullptr;
}

TEST(RegionExportDialog, FrameRateChipsFollowTheFormat) {
  RegionRecordState s;
  s.exp.export_open = true;
  s.options.format = RegionRecordFormat::Mp4;
  s.options.fps = 24;
  auto d = lay(s);
  EXPECT_TRUE(chip(d, "export-fmt-mp4")->active);
  EXPECT_TRUE(chip(d, "export-fps-24")->active);
  // MP4 at 24, then GIF: 15, and no 24 chip.
  const auto* gif = chip(d, "export-fmt-gif");
  run_region_play_action(s, std::get<PlayActionKind>(gif->action), 0, kNow, gif->arg);
  d = lay(s);
  EXPECT_EQ(s.options.fps, 15u);
  EXPECT_EQ(chip(d, "export-fps-24"), nullptr);
  EXPECT_TRUE(chip(d, "export-fps-15")->active);
  // A stored 24 under GIF shows as 15 without being rewritten.
  s.options.fps = 24;
  EXPECT_TRUE(chip(lay(s), "export-fps-15")->active);
  EXPECT_EQ(s.options.fps, 24u);
  // Back to MP4 keeps the rate and offers 24 again.
  s.options.fps = 15;
  run_region_play_action(s, kSetFormat, 0, kNow, 2);
  EXPECT_NE(chip(lay(s), "export-fps-24"), nullptr);
  EXPECT_EQ(s.options.fps, 15u);
}

TEST(RegionExportDialog, QualityChipsShowTheSnappedLevel) {
  const std::pair<uint8_t, const char*> cases[] = {{62, "export-q-50"},  {63, "export-q-75"},
                                                   {88, "export-q-100"}, {87, "export-q-75"},
                                                   {0, "export-q-50"},   {255, "export-q-100"}};
  for (auto [q, id] : cases) {
    RegionRecordState s;
    s.options.quality = q;
    const auto d = lay(s);
    for (const char* level : {"export-q-50", "export-q-75", "export-q-100"})
      EXPECT_EQ(chip(d, level)->active, std::string(level) == id) << int(q) << " " << level;
  }
}

TEST(RegionExportDialog, TheCardKeepsPressesTheScrimCloses) {
  RegionRecordState s;
  s.exp.export_open = true;
  const auto d = lay(s);
  EXPECT_FALSE(export_dialog_press(d, d.card.x + 5, d.card.y + 5).act);
  const auto outside = export_dialog_press(d, d.card.x - 20, d.card.y);
  EXPECT_TRUE(outside.act);
  EXPECT_EQ(outside.kind, kCloseExport);
  const auto save = export_dialog_press(d, d.save.rect.x + 2, d.save.rect.y + 2);
  EXPECT_EQ(save.kind, kConfirmExport);
  EXPECT_LT(d.cancel.rect.x, d.save.rect.x);
  const auto* q = chip(d, "export-q-100");
  const auto p = export_dialog_press(d, q->rect.x + 2, q->rect.y + 2);
  run_region_play_action(s, PlayActionKind(p.kind), 0, kNow, p.arg);
  EXPECT_EQ(s.options.quality, 100);
  const auto fx = run_region_play_action(s, PlayActionKind(save.kind), 0, kNow, save.arg);
  EXPECT_TRUE(fx.confirm_export);
  EXPECT_FALSE(s.exp.export_open);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording

namespace vexil_ui::windows::recordings::area_recording {
namespace {

TEST(ExportProgress, BarAtLeastTwoPercentAndPercentClamped) {
  auto width = [](const std::string& t, int) { return float(t.size() * 7); };
  auto label = [](const std::string& id) { return id; };
  auto pct = [](uint8_t p) { return "Saving " + std::to_string(p) + "%"; };
  const ExportProgressLayout zero = layout_export_progress(0, 1000, 700, width, label, pct);
  EXPECT_FLOAT_EQ(zero.card.width, 320);
  EXPECT_FLOAT_EQ(zero.card.x, 340);
  EXPECT_EQ(zero.title.text, "shot-region-exporting");
  EXPECT_EQ(zero.percent.text, "Saving 0%");
  EXPECT_FLOAT_EQ(zero.bar.width, zero.track.width * 0.02f);
  EXPECT_EQ(zero.abort.id, "region-export-abort");

  const ExportProgressLayout stray = layout_export_progress(150, 1000, 700, width, label, pct);
  EXPECT_EQ(stray.percent.text, "Saving 100%");
  EXPECT_FLOAT_EQ(stray.bar.width, stray.track.width);

  const ExportProgressLayout half = layout_export_progress(50, 1000, 700, width, label, pct);
  EXPECT_FLOAT_EQ(half.bar.width, half.track.width / 2);
  // Cancel sits at the card's right edge, inside it.
  EXPECT_FLOAT_EQ(half.abort.rect.x + half.abort.rect.width, half.card.x + 320 - 16);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording
