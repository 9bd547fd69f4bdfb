#include "vexil_ui/windows/recordings/capture_bar/state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_core/ascii.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

constexpr double kMinLabel = 56;
constexpr double kMaxLabel = 136;
constexpr double kChevron = 14;

double clamped_label(std::string_view label) {
  return std::clamp(label_estimate(label), kMinLabel, kMaxLabel);
}

}  // namespace

double label_estimate(std::string_view utf8) {
  double width = 16;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    bool whole = lead >= 0x80 && lead >= 0xC0 && lead < 0xF8 && i + length <= utf8.size();
    for (std::size_t k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (lead < 0x80) {
      width += 6.4;
      i += 1;
    } else {
      width += 10;
      i += whole ? length : 1;
    }
  }
  return width;
}

double plain_item_width(bool labeled, std::string_view label) {
  return labeled ? clamped_label(label) : 32;
}

double dropdown_item_width(bool labeled, std::string_view label) {
  return labeled ? clamped_label(label) + kChevron : 40;
}

SizeF estimate_bar_size(const BarLabels& l, bool labeled, bool screenshot) {
  double width = 0;
  if (screenshot) {
    width = dropdown_item_width(labeled, l.fullscreen) + dropdown_item_width(labeled, l.window) +
            dropdown_item_width(labeled, l.area) + plain_item_width(labeled, l.previous) +
            plain_item_width(labeled, l.scrolling) + 239;
  } else {
    width = plain_item_width(labeled, l.fullscreen) + plain_item_width(labeled, l.window) +
            dropdown_item_width(labeled, l.area) + clamped_label(l.audio) + kChevron + 168;
    width += 67;
  }
  return {std::ceil(width), labeled ? 80.0 : 64.0};
}

double extra_height(const ExtraRows& rows) {
  return (rows.disk_warning ? 26 : 0) + (rows.recovery_banner ? 116 : 0) +
         (rows.bluetooth ? 26 : 0) + (rows.error ? 28 : 0) + std::max(rows.wrapped, 0.0);
}

PointF bar_origin(double sx, double sy, double sw, double sh, double width, double height) {
  return {sx + (sw - width) / 2, sy + sh - height - 28};
}

uint16_t placement_key(double value) {
  const double rounded = std::round(value);  // halves away from zero
  if (!(rounded > 0)) return 0;
  return static_cast<uint16_t>(std::min(rounded, 65535.0));
}

bool should_place(PlacementMemo& memo, double width, double height, bool settled) {
  const uint16_t w = placement_key(width);
  const uint16_t h = placement_key(height);
  if (memo.placed && memo.width == w && memo.height == h) {
    if (settled || memo.settle_tries > 11) return false;
    ++memo.settle_tries;
    return true;
  }
  memo = PlacementMemo{true, w, h, static_cast<uint8_t>(settled ? 0 : 1)};
  return true;
}

std::string shortest_number(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string place_log_line(double w, double h, double vw, double vh, bool shot, bool settled) {
  return "capture_control_bar: place size=" + shortest_number(w) + "x" + shortest_number(h) +
         " viewport=" + shortest_number(vw) + "x" + shortest_number(vh) +
         " shot=" + (shot ? "true" : "false") + " settled=" + (settled ? "true" : "false");
}

std::string clock_text(std::optional<uint64_t> ms) {
  if (!ms) return "\u2014";
  const uint64_t total = *ms / 1000;
  const uint64_t h = total / 3600;
  const uint64_t m = total / 60 % 60;
  const uint64_t s = total % 60;
  // Formatted, not joined: GCC 12 warns falsely about `"0" + std::to_string(v)` once inlined.
  auto two = [](uint64_t v) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02llu", static_cast<unsigned long long>(v));
    return std::string(digits);
  };
  if (h == 0) return two(m) + ":" + two(s);
  return std::to_string(h) + ":" + two(m) + ":" + two(s);
}

bool is_droppable_image(std::string_view path) {
  if (path.empty()) return false;
  const std::filesystem::path p{std::string(path)};
  if (vexil_app::shot_package::is_shot_package_path(p)) return true;
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string ext;
  for (char c : name.substr(dot + 1)) ext.push_back(vexil_core::ascii::lower(c));
  static constexpr std::array<std::string_view, 7> kImages = {"png",  "jpg", "jpeg", "gif",
                                                              "webp", "tif", "tiff"};
  return std::find(kImages.begin(), kImages.end(), ext) != kImages.end();
}

SizeF dropdown_size(DropdownKind kind, bool record_mode, bool sys_audio_per_app,
                    MenuContent content) {
  // Home lists at most five; while it loads it keeps the room of five rows.
  constexpr std::size_t kHomeRows = 5;
  const auto n = [&](std::size_t loading) { return double(content.listed.value_or(loading)); };
  switch (kind) {
    case DropdownKind::Cameras:
      return {300, content.listed ? 28 * std::max(n(0), 1.0) + 96 : 152};
    case DropdownKind::Ios:
      if (!content.listed) return {300, 112};
      return {300, 28 * std::max(n(0), 1.0) + 56 + (n(0) == 0 ? 24 : 0)};
    case DropdownKind::SysAudio:
      // The three rows and the divider alone end at their last row; the list of apps beside
      // them keeps room for four.
      return {sys_audio_per_app ? 574.0 : 320.0, sys_audio_per_app ? 140.0 : 3 * 28 + 9 + 12};
    case DropdownKind::Home: {
      const double rows = std::min(n(kHomeRows), double(kHomeRows));
      // Empty, the record mode offers its first recording under the line.
      if (record_mode) return {280, rows == 0 ? 136 : 36 * rows + 68};
      const double height = rows == 0 ? 104 : 68 * rows + 68;
      if (content.previewing) return {578, std::max(height, 208.0)};
      return {300, height};
    }
    default:
      return {300, 140};
  }
}

PointF dropdown_origin(double bar_x, double bar_y, double click_x, double height) {
  return {std::max(bar_x + click_x - 16, 8.0), std::max(bar_y - height - 6, 8.0)};
}

MenuEdge dropdown_kept_edge(double bar_y, double height) {
  return bar_y - height - 6 >= 8 ? MenuEdge::Bottom : MenuEdge::Top;
}

double grown_menu_x(double x, double width, double screen_left, double screen_right) {
  return std::max(std::min(x, screen_right - 8 - width), screen_left + 8);
}

RectF refit_dropdown(const RectF& was, SizeF size, MenuEdge kept, const RectF& screen) {
  double y = kept == MenuEdge::Bottom ? was.y + was.height - size.height : was.y;
  y = std::max(y, screen.y + 8);
  return {grown_menu_x(was.x, size.width, screen.x, screen.x + screen.width), y, size.width,
          size.height};
}

WatchEffects BarWatch::changed(bool recording_active, bool record_mode) {
  WatchEffects e;
  if (!recording_active) {
    latched_ = false;
    e.speaker_notes_rule = record_mode;
    return e;
  }
  if (!latched_) {
    latched_ = true;
    e.hand_to_record_bar = true;
  }
  return e;
}

WatchEffects BarWatch::looked_at(bool recording_active, std::chrono::steady_clock::time_point now) {
  WatchEffects e;
  if (recording_active) return e;
  if (probed_ && now - *probed_ < kProbeGap) return e;
  probed_ = now;
  e.refresh_permissions = true;
  return e;
}

}  // namespace vexil_ui::windows::recordings::capture_bar
