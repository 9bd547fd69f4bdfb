// The settings window's rules without Qt: pages and their tab names, brand colour texts, the
// value tables behind the chip groups, frame-rate fitting, the dwell snap shown by the
// screenshot page, and the text fields' limits, filters and stored values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/settings/enums.h"

namespace vexil_ui::windows::app::settings {

// The nine pages, in the order of their numbers.
enum class SettingsPage : uint8_t {
  General,
  Recording,
  Screenshot,
  Editing,
  Export,
  Shortcuts,
  Transcription,
  Ai,
  Advanced,
};
inline constexpr std::size_t kPageCount = 9;

// "general", "recording", "screenshot", ... as the tab element ids end.
std::string_view page_name(SettingsPage page);

// A tab name as other windows and the open-settings command pass it: white space trimmed, ASCII
// case folded, then one of the accepted names; none for an empty or unknown name (the AI page has
// no name).
std::optional<SettingsPage> from_tab(std::string_view name);

// The group of the shortcuts page that a visit to the screenshot page selects.
inline constexpr uint8_t kScreenshotShortcutGroup = 1;

// ---- Brand colours ----

// The swatch colour of a brand colour text as 0xRRGGBB (only the low 24 bits are painted);
// 0x888888 when the text is not a hexadecimal number after trimming and dropping leading '#'.
uint32_t parse_brand_hex(std::string_view text);
inline constexpr uint32_t kBrandFallback = 0x888888;

// The twelve presets offered under the saved colours.
extern const std::array<std::string_view, 12> kBrandPresets;
// At most this many colours are added by the presets.
inline constexpr std::size_t kBrandMax = 8;

// Equal texts once ASCII letters are folded (equal lengths required).
bool brand_equal(std::string_view a, std::string_view b);
bool brand_saved(const std::vector<std::string>& saved, std::string_view colour);
// A click on a saved swatch: every equal entry goes.
void remove_brand(std::vector<std::string>& saved, std::string_view colour);
// A click on a preset: the first equal entry goes; else the preset is appended while fewer than
// eight are saved.
void toggle_brand_preset(std::vector<std::string>& saved, std::string_view preset);

// ---- Chip tables ----

// The value at `index`; past the end, the last value.
template <class T, std::size_t N>
T chip_value(const std::array<T, N>& table, std::size_t index) {
  return table[index < N ? index : N - 1];
}
// The position of `value` in `table`, or none.
template <class T, std::size_t N>
std::optional<std::size_t> chip_index(const std::array<T, N>& table, const T& value) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] == value) return i;
  return std::nullopt;
}

inline constexpr std::array<uint32_t, 5> kDwellMs{0, 500, 1000, 1500, 2000};
inline constexpr std::array<uint32_t, 3> kDelaySecs{3, 5, 10};
inline constexpr std::array<uint32_t, 4> kAutoCloseSecs{0, 5, 8, 15};
inline constexpr std::array<uint32_t, 3> kRetentionDays{7, 30, 90};
using vexil_app::settings::ExportCompression;
using vexil_app::settings::ExportResolution;
using vexil_app::settings::QuickExportFormat;
using vexil_app::settings::ShotOverlayCorner;
using vexil_app::settings::ThemeMode;
inline constexpr std::array<ThemeMode, 3> kThemes{ThemeMode::Dark, ThemeMode::Light,
                                                  ThemeMode::System};
inline constexpr std::array<QuickExportFormat, 6> kFormats{
    QuickExportFormat::Mp4,       QuickExportFormat::Mov, QuickExportFormat::MovHevc,
    QuickExportFormat::MovProRes, QuickExportFormat::Gif, QuickExportFormat::FcpXml};
// The resolution chips in their shown order (Original first).
inline constexpr std::array<ExportResolution, 4> kResolutions{
    ExportResolution::Original, ExportResolution::P720, ExportResolution::P1080,
    ExportResolution::Uhd4k};
inline constexpr std::array<ExportCompression, 4> kCompressions{
    ExportCompression::Studio, ExportCompression::Social, ExportCompression::Web,
    ExportCompression::WebLow};
inline constexpr std::array<ShotOverlayCorner, 4> kCorners{
    ShotOverlayCorner::TopLeft, ShotOverlayCorner::TopRight, ShotOverlayCorner::BottomLeft,
    ShotOverlayCorner::BottomRight};

// The language chips: 0 follows the system, 1 English, 2 (and above) Chinese.
std::optional<std::string> locale_for_chip(std::size_t index);
// The chip of a stored language: 0 when absent, 1 for "en-us", 2 for "zh-cn" (ASCII case
// ignored), none for any other text.
std::optional<std::size_t> chip_for_locale(const std::optional<std::string>& locale);

// The dwell shown: the nearest of 0, 500, 1000, 1500, 2000, the smaller on a tie.
uint32_t snap_dwell(uint32_t ms);

// The frame rates a format offers: 10, 12, 15, 20, 24 for GIF; 30, 60 otherwise.
std::span<const uint32_t> export_fps_choices(QuickExportFormat format);
// The frame rate kept when the container becomes `format`: unchanged when offered; 15 for GIF
// from 30 or more; else the nearest choice, the earlier on a tie.
uint32_t fit_fps(QuickExportFormat format, uint32_t fps);

// ---- Text fields ----

enum class Field : uint8_t {
  TranscriptionKey,
  AiKey,
  AiModel,
  AiBaseUrl,
  ProxyHost,
  ProxyPort,
  ProxyUsername,
  ProxyPassword,
  UnsplashKey,
};

// The longest text a field holds, in characters.
std::size_t field_limit(Field field);
// What of an inserted text the field keeps: the ASCII digits for the port, all else unchanged.
std::string filter_field_text(Field field, std::string_view text);
// The port stored for a field text: trimmed, an optional leading '+', decimal digits, at most
// 65535; 0 for an empty or invalid text.
uint16_t parse_port(std::string_view text);
// Unicode white space trimmed from both ends.
std::string trim_field(std::string_view text);

}  // namespace vexil_ui::windows::app::settings
