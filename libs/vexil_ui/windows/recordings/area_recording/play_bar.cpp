#include "vexil_ui/windows/recordings/area_recording/play_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vexil_ui::windows::recordings::area_recording {
namespace {

using vexil_app::settings::RegionRecordFormat;

constexpr float kPad = 8;
constexpr float kGap = 4;
constexpr float kButton = 32;
constexpr float kTimelineHeight = 18;
constexpr float kRowHeight = 44;
constexpr float kTrack = kPlayBarWidth - 2 * kPad;

void scrub(RegionRecordState& s, PlayScrub target, float fraction, Instant now) {
  const uint64_t length = kept_range(s).length;
  const float f = std::clamp(std::isnan(fraction) ? 0.0f : fraction, 0.0f, 1.0f);
  const uint64_t at = static_cast<uint64_t>(std::floor(double(f) * double(length)));
  if (target == kScrubPlayhead) {
    s.exp.playing = false;
    s.playhead_ms = at;
    s.last_play_tick_at = now;
  } else if (target == kScrubTrimStart || target == kScrubTrimEnd) {
    uint64_t end, start;
    if (target == kScrubTrimStart) {
      end = std::max<uint64_t>(std::min(length, s.options.trim_end_ms), 1);
      start = std::min(end - 1, at);
    } else {
      end = std::max<uint64_t>(at, 1);
      start = std::min(end - 1, s.options.trim_start_ms);
    }
    s.options.trim_start_ms = start;
    s.options.trim_end_ms = end;
    s.playhead_ms = std::clamp(s.playhead_ms, start, end);
  }
  s.composed.reset();
  compose_playhead_frame(s);
}

}  // namespace

KeptRange kept_range(const RegionRecordState& s) {
  KeptRange r;
  const uint64_t last = s.rec.frames.empty() ? 0 : s.rec.frames.back().t_ms;
  r.length = std::max({last, s.elapsed_ms, uint64_t{1}});
  r.end = std::max<uint64_t>(std::min(s.options.trim_end_ms, r.length), 1);
  r.start = std::min(s.options.trim_start_ms, r.end - 1);
  return r;
}

std::string play_clock_text(const RegionRecordState& s) {
  const KeptRange r = kept_range(s);
  const uint64_t pos = s.playhead_ms > r.start ? s.playhead_ms - r.start : 0;
  return vexil_app::region_record::format_clock_pair(pos, r.end - r.start);
}

std::string speed_text(float speed) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1fX", double(speed));
  return buf;
}

std::string format_label(RegionRecordFormat format) {
  switch (format) {
    case RegionRecordFormat::Webp:
      return "WEBP";
    case RegionRecordFormat::Mp4:
      return "MP4";
    case RegionRecordFormat::Gif:
      break;
  }
  return "GIF";
}

PlayBarLayout layout_play_bar(const BarRect& selection, const RegionRecordState& s, float vw,
                              float vh) {
  PlayBarLayout out;
  const BarPoint at = place_bar_near_selection(selection, vw, vh, kPlayBarWidth, kPlayBarHeight);
  out.timeline = {at.x, at.y, kPlayBarWidth, kTimelineHeight};
  out.track = {at.x + kPad, at.y + (kTimelineHeight - 4) / 2, kTrack, 4};
  out.row = {at.x, at.y + kTimelineHeight + 6, kPlayBarWidth, kRowHeight};
  const KeptRange r = kept_range(s);
  out.start_fraction = float(double(r.start) / double(r.length));
  out.end_fraction = float(double(r.end) / double(r.length));
  out.playhead_fraction = std::min(1.0f, float(double(s.playhead_ms) / double(r.length)));

  float x = at.x + kPad;
  auto add = [&](ToolbarItem item, float width, float height = kButton) {
    item.rect = {x, out.row.y + (kRowHeight - height) / 2, width, height};
    x += width + kGap;
    out.items.push_back(std::move(item));
  };
  auto button = [&](const char* id, const char* icon, const char* key, const char* tip,
                    PlayActionKind kind, bool active) {
    ToolbarItem b;
    b.id = id;
    b.icon = icon;
    b.key = key;
    b.tip = tip;
    b.action = kind;
    b.active = active;
    return b;
  };
  const bool playing = s.exp.playing;
  add(button("play-toggle", playing ? "pause" : "play", "\u2423",
             playing ? "shot-region-pause" : "shot-region-play", kTogglePlayback, playing),
      kButton);
  ToolbarItem clock;
  clock.id = "play-clock";
  clock.text = play_clock_text(s);
  clock.clickable = false;
  add(std::move(clock), 88);
  ToolbarItem speed = button("play-speed", "", "L", "shot-region-speed", kToggleSpeedMenu, false);
  speed.text = speed_text(s.options.speed);
  add(std::move(speed), 52);
  add(button("play-mouse", "cursor", "M", "shot-region-mouse", kMouseMenu, s.options.show_cursor),
      kButton);
  add(button("play-keys", "keyboard", "K", "shot-region-keys", kKeysMenu, s.options.show_keys),
      kButton);
  add(button("play-progress", "progress", "P", "shot-region-progress", kToggleProgress,
             s.options.progress),
      kButton);
  ToolbarItem format =
      button("play-format", "", "F", "shot-region-format", kToggleFormatMenu, false);
  format.text = format_label(s.options.format);
  add(std::move(format), 54);
  ToolbarItem divider;
  divider.divider = true;
  divider.clickable = false;
  add(std::move(divider), 1, 20);
  const bool exporting = s.exp.exporting;
  auto export_button = [&](const char* id, const char* icon, const char* key, const char* tip,
                           PlayActionKind kind) {
    ToolbarItem b = button(id, icon, key, tip, kind, false);
    if (exporting) {
      b.opacity = 0.35f;
      b.clickable = false;
    }
    return b;
  };
  add(export_button("play-save", "download-simple", "S", "shot-region-save", kOpenExport), kButton);
  add(export_button("play-quick", "folder", "Q", "shot-region-quick-save", kQuickSave), kButton);
  add(export_button("play-copy", "copy", "C", "shot-region-copy", kCopyGif), kButton);
  ToolbarItem move = button("play-move", "arrows-out-line-horizontal", "",
                            "shot-region-record-move", kPlayMoveBox, s.moving);
  move.on_press = true;
  add(std::move(move), kButton);
  add(export_button("play-rerecord", "arrows-clockwise", "N", "shot-region-record-rerecord",
                    kPlayRecordAgain),
      kButton);
  return out;
}

namespace {

// Seeking and the trim handles: the first move of a drag takes what it moves and whether playback
// resumes when it ends.
bool run_scrub_action(RegionRecordState& s, PlayActionKind kind, float fraction, Instant now) {
  switch (kind) {
    case kSeek:
    case kGrabTrimStart:
    case kGrabTrimEnd:
      if (!s.scrub_target) {
        s.resume_after_scrub = s.exp.playing;
        s.scrub_target = kind == kSeek            ? kScrubPlayhead
                         : kind == kGrabTrimStart ? kScrubTrimStart
                                                  : kScrubTrimEnd;
      }
      scrub(s, *s.scrub_target, fraction, now);
      return true;
    case kEndScrub:
      if (s.scrub_target || s.moving) {
        s.scrub_target.reset();
        s.moving = false;
        if (s.resume_after_scrub) {
          s.exp.playing = true;
          s.last_play_tick_at = now;
        }
        s.resume_after_scrub = false;
      }
      return true;
    case kTogglePlayback:
      s.exp.playing = !s.exp.playing;
      s.last_play_tick_at = now;
      return true;
    default:
      return false;
  }
}

// What the replay draws over the picture: the pointer, the clicks, the keys and the progress bar.
// Each change is kept in the settings and composes the replay again.
bool run_drawn_input_action(RegionRecordState& s, PlayActionKind kind, uint8_t arg,
                            PlayEffects& out) {
  switch (kind) {
    case kMouseMenu:
      if (s.open_menu == RegionMenu::Mouse)
        s.options.show_cursor = !s.options.show_cursor;
      else
        s.open_menu = RegionMenu::Mouse;
      break;
    case kKeysMenu:
      if (s.open_menu == RegionMenu::Keys)
        s.options.show_keys = !s.options.show_keys;
      else
        s.open_menu = RegionMenu::Keys;
      break;
    case kToggleProgress:
      s.options.progress = !s.options.progress;
      break;
    case kToggleLeftClicks:
    case kToggleRightClicks:
    case kToggleScrollWheel: {
      bool& flag = kind == kToggleLeftClicks    ? s.options.show_left_click
                   : kind == kToggleRightClicks ? s.options.show_right_click
                                                : s.options.show_scroll;
      flag = !flag;
      break;
    }
    case kSetKeyFilter:
      if (arg <= 2) s.options.key_filter = static_cast<vexil_app::settings::KeyFilter>(arg);
      s.options.show_keys = true;
      s.open_menu = RegionMenu::None;
      break;
    default:
      return false;
  }
  s.composed.reset();
  out.persist = true;
  return true;
}

// The export's settings and its panel: speed, format, frame rate and quality, open and confirm.
bool run_export_action(RegionRecordState& s, PlayActionKind kind, float fraction, uint8_t arg,
                       PlayEffects& out) {
  auto toggle_menu = [&](RegionMenu menu) {
    s.open_menu = s.open_menu == menu ? RegionMenu::None : menu;
  };
  switch (kind) {
    case kToggleSpeedMenu:
      toggle_menu(RegionMenu::Speed);
      return true;
    case kToggleFormatMenu:
      toggle_menu(RegionMenu::Format);
      return true;
    case kSetExportFps:
      s.options.fps = arg;
      out.persist = true;
      return true;
    case kSetQuality:
      s.options.quality = arg;
      out.persist = true;
      return true;
    case kCloseExport:
      s.exp.export_open = false;
      return true;
    case kConfirmExport:
      s.exp.export_open = false;
      out.persist = true;
      out.confirm_export = true;
      return true;
    case kSetSpeed:
      if (std::isfinite(fraction) && fraction > 0) s.options.speed = fraction;
      s.open_menu = RegionMenu::None;
      out.persist = true;
      return true;
    case kSetFormat:
      if (arg <= 2) s.options.format = static_cast<RegionRecordFormat>(arg);
      s.options.fps = vexil_app::settings::clamp_region_record_fps_for(
          s.options.fps, s.options.format != RegionRecordFormat::Gif);
      s.open_menu = RegionMenu::None;
      out.persist = true;
      return true;
    case kOpenExport:
      s.exp.export_open = true;
      s.open_menu = RegionMenu::None;
      return true;
    default:
      return false;
  }
}

// The actions that leave the bar to the window: the mini player, saving, copying, moving the
// box and recording again.
bool run_hand_off_action(RegionRecordState& s, PlayActionKind kind, PlayEffects& out) {
  switch (kind) {
    case kOpenMini:
      if (s.phase != RegionPhase::Playback) {
        out.redraw = false;
        return true;
      }
      s.exp.playing = false;
      s.exp.export_open = false;
      s.mini_open = true;
      s.open_menu = RegionMenu::None;
      out.open_mini = true;
      return true;
    case kQuickSave:
      out.quick_save = true;
      return true;
    case kCopyGif:
      out.copy_gif = true;
      return true;
    case kPlayMoveBox:
      s.moving = true;
      out.move_box = true;
      return true;
    case kPlayRecordAgain:
      discard_region_capture(s);
      out.reset_annotation = true;
      return true;
    default:
      return false;
  }
}

}  // namespace

PlayEffects run_region_play_action(RegionRecordState& s, PlayActionKind kind, float fraction,
                                   Instant now, uint8_t arg) {
  PlayEffects out;
  if (s.exp.exporting) return out;
  out.redraw = true;
  if (!run_scrub_action(s, kind, fraction, now) && !run_drawn_input_action(s, kind, arg, out) &&
      !run_export_action(s, kind, fraction, arg, out) && !run_hand_off_action(s, kind, out))
    out.redraw = false;
  return out;
}

std::optional<PlayPopover> layout_play_popover(
    const BarRect& selection, const RegionRecordState& s, float vw, float vh,
    const std::function<float(const std::string&)>& text_width,
    const std::function<std::string(const std::string&)>& label) {
  if (s.open_menu < RegionMenu::Speed || s.open_menu > RegionMenu::Format) return std::nullopt;
  const BarPoint at = place_bar_near_selection(selection, vw, vh, kPlayBarWidth, kPlayBarHeight);
  PlayPopover out;
  const float top = at.y - kPopoverRise;
  float x = at.x + 6;
  auto add = [&](std::string id, std::string text, PlayActionKind kind, uint8_t arg, bool on,
                 float speed = 0) {
    PopoverItem p;
    p.item.id = std::move(id);
    p.item.text = std::move(text);
    p.item.action = kind;
    p.item.arg = arg;
    p.item.active = on;
    p.speed = speed;
    const float w = text_width(p.item.text) + 16;
    p.item.rect = {x, top + 7, w, 26};
    x += w + kGap;
    out.items.push_back(std::move(p));
  };
  const auto& o = s.options;
  switch (s.open_menu) {
    case RegionMenu::Speed: {
      static constexpr std::pair<float, const char*> kSpeeds[] = {
          {0.5f, "speed-0.5"}, {1.0f, "speed-1"}, {1.5f, "speed-1.5"}, {2.0f, "speed-2"}};
      for (auto [v, id] : kSpeeds)
        add(id, speed_text(v), kSetSpeed, 0, std::fabs(o.speed - v) < 0.01f, v);
      break;
    }
    case RegionMenu::Mouse:
      add("mouse-cursor", label("shot-region-mouse-cursor"), kMouseMenu, 0, o.show_cursor);
      add("mouse-left", label("shot-region-mouse-left"), kToggleLeftClicks, 0, o.show_left_click);
      add("mouse-right", label("shot-region-mouse-right"), kToggleRightClicks, 0,
          o.show_right_click);
      add("mouse-scroll", label("shot-region-mouse-scroll"), kToggleScrollWheel, 0, o.show_scroll);
      break;
    case RegionMenu::Keys: {
      using vexil_app::settings::KeyFilter;
      add("keys-all", label("shot-region-keys-all"), kSetKeyFilter, 0,
          o.key_filter == KeyFilter::All);
      add("keys-mods", label("shot-region-keys-mods"), kSetKeyFilter, 1,
          o.key_filter == KeyFilter::Modifiers);
      add("keys-letters", label("shot-region-keys-letters"), kSetKeyFilter, 2,
          o.key_filter == KeyFilter::Letters);
      break;
    }
    default:
      for (uint8_t f = 0; f < 3; ++f) {
        const auto format = static_cast<RegionRecordFormat>(f);
        add(format_label(format), format_label(format), kSetFormat, f, o.format == format);
      }
      break;
  }
  out.frame = {at.x, top, x - kGap + 6 - at.x, 40};
  return out;
}

std::optional<PlayActionKind> play_key_action(char32_t key) {
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  switch (key) {
    case ' ':
      return kTogglePlayback;
    case 'l':
      return kToggleSpeedMenu;
    case 'm':
      return kMouseMenu;
    case 'k':
      return kKeysMenu;
    case 'p':
      return kToggleProgress;
    case 'f':
      return kToggleFormatMenu;
    case 's':
      return kOpenExport;
    case 'q':
      return kQuickSave;
    case 'c':
      return kCopyGif;
    case 'n':
      return kPlayRecordAgain;
    default:
      return std::nullopt;
  }
}

}  // namespace vexil_ui::windows::recordings::area_recording
