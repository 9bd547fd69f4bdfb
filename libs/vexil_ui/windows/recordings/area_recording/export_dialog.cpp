#include "vexil_ui/windows/recordings/area_recording/export_dialog.h"

#include <algorithm>

namespace vexil_ui::windows::recordings::area_recording {
namespace {

using vexil_app::settings::RegionRecordFormat;

constexpr float kCardWidth = 380;
constexpr float kPad = 16;
constexpr float kGap = 14;
constexpr float kChipHeight = 28;
constexpr float kChipGap = 6;
constexpr float kButtonHeight = 32;

const char* lower_name(RegionRecordFormat f) { return region_format_extension(f); }

}  // namespace

std::vector<uint32_t> export_fps_choices(RegionRecordFormat format) {
  if (format == RegionRecordFormat::Gif) return {8, 10, 12, 15};
  return {8, 10, 12, 15, 24};
}

ExportDialogLayout layout_export_dialog(
    const RegionRecordState& s, float vw, float vh,
    const std::function<float(const std::string&, int)>& text_width,
    const std::function<std::string(const std::string&)>& label) {
  ExportDialogLayout out;
  constexpr float kTitle = 20, kHint = 16, kLabel = 14;
  constexpr float kSection = kLabel + 6 + kChipHeight;
  const float height =
      kPad + kTitle + kGap + kHint + 3 * (kGap + kSection) + kGap + kButtonHeight + kPad;
  out.card = {(vw - kCardWidth) / 2, (vh - height) / 2, kCardWidth, height};
  const float left = out.card.x + kPad;
  const float inner = kCardWidth - 2 * kPad;
  float y = out.card.y + kPad;
  out.texts.push_back({label("shot-region-export-title"), {left, y, inner, kTitle}, 15, true});
  y += kTitle + kGap;
  out.texts.push_back({label("shot-region-export-hint"), {left, y, inner, kHint}, 12, false, true});
  y += kHint + kGap;

  auto section = [&](const char* title, auto&& chips) {
    out.texts.push_back({label(title), {left, y, inner, kLabel}, 11, false, true});
    float x = left;
    const float cy = y + kLabel + 6;
    for (auto [id, text, kind, arg, on] : chips) {
      ToolbarItem c;
      c.id = id;
      c.text = text;
      c.action = kind;
      c.arg = arg;
      c.active = on;
      const float w = text_width(text, 12) + 20;
      c.rect = {x, cy, w, kChipHeight};
      x += w + kChipGap;
      out.chips.push_back(std::move(c));
    }
    y += kSection + kGap;
  };
  using Chip = std::tuple<std::string, std::string, PlayActionKind, uint8_t, bool>;
  std::vector<Chip> formats;
  for (uint8_t f = 0; f < 3; ++f) {
    const auto format = static_cast<RegionRecordFormat>(f);
    formats.emplace_back(std::string("export-fmt-") + lower_name(format), format_label(format),
                         kSetFormat, f, s.options.format == format);
  }
  section("shot-region-format", formats);
  std::vector<Chip> rates;
  const uint32_t shown_fps = snap_region_fps(s.options.format, s.options.fps);
  for (uint32_t r : export_fps_choices(s.options.format))
    rates.emplace_back("export-fps-" + std::to_string(r), std::to_string(r), kSetExportFps,
                       uint8_t(r), r == shown_fps);
  section("shot-region-record-fps", rates);
  std::vector<Chip> qualities;
  const uint8_t shown_q = snap_region_quality(s.options.quality);
  const std::pair<uint8_t, const char*> kLevels[] = {{50, "shot-region-quality-small"},
                                                     {75, "shot-region-quality-ok"},
                                                     {100, "shot-region-quality-sharp"}};
  for (auto [q, id] : kLevels)
    qualities.emplace_back("export-q-" + std::to_string(q), label(id), kSetQuality, q,
                           q == shown_q);
  section("shot-region-quality", qualities);

  // The buttons, right-aligned: Cancel then Save.
  out.save.id = "region-export-go";
  out.save.text = label("shot-region-save");
  out.save.action = kConfirmExport;
  out.save.active = true;
  out.cancel.id = "region-export-cancel";
  out.cancel.text = label("common-cancel");
  out.cancel.action = kCloseExport;
  const float save_w = text_width(out.save.text, 13) + 28;
  const float cancel_w = text_width(out.cancel.text, 13) + 28;
  const float right = out.card.x + kCardWidth - kPad;
  out.save.rect = {right - save_w, y, save_w, kButtonHeight};
  out.cancel.rect = {right - save_w - 8 - cancel_w, y, cancel_w, kButtonHeight};
  return out;
}

DialogPress export_dialog_press(const ExportDialogLayout& layout, float x, float y) {
  const auto kind_of = [](const ToolbarItem& item) {
    const auto* kind = std::get_if<PlayActionKind>(&item.action);
    return kind != nullptr ? *kind : kCloseExport;
  };
  for (const ToolbarItem* b : {&layout.cancel, &layout.save})
    if (b->rect.contains(x, y)) return {kind_of(*b), 0, true};
  for (const auto& c : layout.chips)
    if (c.rect.contains(x, y)) return {kind_of(c), c.arg, true};
  if (layout.card.contains(x, y)) return {};
  return {kCloseExport, 0, true};
}

ExportProgressLayout layout_export_progress(
    uint8_t percent, float vw, float vh,
    const std::function<float(const std::string&, int)>& text_width,
    const std::function<std::string(const std::string&)>& label,
    const std::function<std::string(uint8_t)>& percent_text) {
  constexpr float kWidth = 320, kTitle = 20, kText = 16, kTrack = 8, kColumnGap = 12;
  ExportProgressLayout out;
  out.shown_percent = std::min<uint8_t>(percent, 100);
  const float height =
      kPad + kTitle + kColumnGap + kText + kColumnGap + kTrack + kColumnGap + kButtonHeight + kPad;
  out.card = {(vw - kWidth) / 2, (vh - height) / 2, kWidth, height};
  const float left = out.card.x + kPad, inner = kWidth - 2 * kPad;
  float y = out.card.y + kPad;
  out.title = {label("shot-region-exporting"), {left, y, inner, kTitle}, 15, true};
  y += kTitle + kColumnGap;
  out.percent = {percent_text(out.shown_percent), {left, y, inner, kText}, 12, false, true};
  y += kText + kColumnGap;
  out.track = {left, y, inner, kTrack};
  const float f = std::clamp(float(out.shown_percent) / 100.0f, 0.02f, 1.0f);
  out.bar = {left, y, inner * f, kTrack};
  y += kTrack + kColumnGap;
  out.abort.id = "region-export-abort";
  out.abort.text = label("common-cancel");
  const float w = text_width(out.abort.text, 13) + 28;
  out.abort.rect = {left + inner - w, y, w, kButtonHeight};
  return out;
}

}  // namespace vexil_ui::windows::recordings::area_recording
