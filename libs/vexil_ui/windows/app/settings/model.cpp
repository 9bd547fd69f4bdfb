#include "vexil_ui/windows/app/settings/model.h"

#include <algorithm>
#include <cstdlib>

#include "vexil_core/ascii.h"
#include "vexil_core/utf8.h"

namespace vexil_ui::windows::app::settings {

namespace {

constexpr std::array<std::string_view, kPageCount> kPageNames{
    "general",   "recording",     "screenshot", "editing", "export",
    "shortcuts", "transcription", "ai",         "advanced"};

constexpr std::array<uint32_t, 5> kGifFps{10, 12, 15, 20, 24};
constexpr std::array<uint32_t, 2> kVideoFps{30, 60};

}  // namespace

std::string_view page_name(SettingsPage page) {
  return kPageNames[std::min<std::size_t>(static_cast<std::size_t>(page), kPageCount - 1)];
}

std::optional<SettingsPage> from_tab(std::string_view name) {
  const std::string key = vexil_core::ascii::lower(vexil_core::utf8::trim(name));
  struct Alias {
    std::string_view name;
    SettingsPage page;
  };
  static constexpr Alias kAliases[] = {
      {"general", SettingsPage::General},
      {"recording", SettingsPage::Recording},
      {"screenshot", SettingsPage::Screenshot},
      {"screenshots", SettingsPage::Screenshot},
      {"editing", SettingsPage::Editing},
      {"annotate", SettingsPage::Editing},
      {"export", SettingsPage::Export},
      {"quickexport", SettingsPage::Export},
      {"quick-export", SettingsPage::Export},
      {"quickaccess", SettingsPage::Export},
      {"shortcuts", SettingsPage::Shortcuts},
      {"transcript", SettingsPage::Transcription},
      {"transcription", SettingsPage::Transcription},
      {"advanced", SettingsPage::Advanced},
  };
  for (const Alias& a : kAliases)
    if (a.name == key) return a.page;
  return std::nullopt;
}

uint32_t parse_brand_hex(std::string_view text) {
  std::string_view rest = vexil_core::utf8::trim(text);
  while (!rest.empty() && rest.front() == '#') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return kBrandFallback;
  uint64_t value = 0;
  for (char c : rest) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return kBrandFallback;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFull) return kBrandFallback;
  }
  return static_cast<uint32_t>(value);
}

const std::array<std::string_view, 12> kBrandPresets{"#0F172A", "#1D4ED8", "#0EA5E9", "#059669",
                                                     "#CA8A04", "#EA580C", "#DC2626", "#DB2777",
                                                     "#7C3AED", "#FFFFFF", "#94A3B8", "#111827"};

bool brand_equal(std::string_view a, std::string_view b) {
  return vexil_core::ascii::equal_ignoring_case(a, b);
}

bool brand_saved(const std::vector<std::string>& saved, std::string_view colour) {
  return std::any_of(saved.begin(), saved.end(),
                     [&](const std::string& s) { return brand_equal(s, colour); });
}

void remove_brand(std::vector<std::string>& saved, std::string_view colour) {
  std::erase_if(saved, [&](const std::string& s) { return brand_equal(s, colour); });
}

void toggle_brand_preset(std::vector<std::string>& saved, std::string_view preset) {
  auto found = std::find_if(saved.begin(), saved.end(),
                            [&](const std::string& s) { return brand_equal(s, preset); });
  if (found != saved.end()) {
    saved.erase(found);
  } else if (saved.size() < kBrandMax) {
    saved.emplace_back(preset);
  }
}

std::optional<std::string> locale_for_chip(std::size_t index) {
  if (index == 0) return std::nullopt;
  return std::string(index == 1 ? "en-US" : "zh-CN");
}

std::optional<std::size_t> chip_for_locale(const std::optional<std::string>& locale) {
  if (!locale) return 0;
  const std::string key = vexil_core::ascii::lower(*locale);
  if (key == "en-us") return 1;
  if (key == "zh-cn") return 2;
  return std::nullopt;
}

uint32_t snap_dwell(uint32_t ms) {
  uint32_t best = kDwellMs[0];
  uint32_t best_distance = ms > best ? ms - best : best - ms;
  for (uint32_t candidate : kDwellMs) {
    const uint32_t d = ms > candidate ? ms - candidate : candidate - ms;
    if (d < best_distance) {
      best = candidate;
      best_distance = d;
    }
  }
  return best;
}

std::span<const uint32_t> export_fps_choices(QuickExportFormat format) {
  if (format == QuickExportFormat::Gif) return kGifFps;
  return kVideoFps;
}

uint32_t fit_fps(QuickExportFormat format, uint32_t fps) {
  const auto choices = export_fps_choices(format);
  if (std::find(choices.begin(), choices.end(), fps) != choices.end()) return fps;
  if (format == QuickExportFormat::Gif && fps >= 30) return 15;
  uint32_t best = choices.front();
  int64_t best_distance = std::llabs(static_cast<int64_t>(fps) - best);
  for (uint32_t c : choices) {
    const int64_t d = std::llabs(static_cast<int64_t>(fps) - c);
    if (d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

std::size_t field_limit(Field field) {
  switch (field) {
    case Field::TranscriptionKey:
    case Field::ProxyPassword:
    case Field::UnsplashKey:
      return 128;
    case Field::AiKey:
      return 256;
    case Field::ProxyPort:
      return 5;
    case Field::AiModel:
    case Field::AiBaseUrl:
    case Field::ProxyHost:
    case Field::ProxyUsername:
      return 200;
  }
  return 200;
}

std::string filter_field_text(Field field, std::string_view text) {
  if (field != Field::ProxyPort) return std::string(text);
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits;
}

uint16_t parse_port(std::string_view text) {
  std::string_view rest = vexil_core::utf8::trim(text);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return 0;
  uint32_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return 0;
    value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), 65535);
  }
  return static_cast<uint16_t>(value);
}

std::string trim_field(std::string_view text) { return std::string(vexil_core::utf8::trim(text)); }

}  // namespace vexil_ui::windows::app::settings
