#include "vexil_ui/windows/recordings/area_recording/state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vexil_ui::windows::recordings::area_recording {
namespace {

namespace rr = vexil_app::region_record;
using vexil_app::settings::RegionRecordFormat;

// How long a key our bars took waits for the watch to report its press.
constexpr uint64_t kOwnKeyWaitMs = 1000;

// Whole milliseconds from `from` to `to`; a reading earlier than `from` counts as 0.
uint64_t ms_since(Instant from, Instant to) {
  if (to <= from) return 0;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

int32_t round_i32(double v) {
  const double r = std::round(v);
  if (!(r >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

uint32_t round_side(double v) {
  const double r = std::round(std::fabs(v));
  if (!(r >= 1)) return 1;
  if (r > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(r);
}

// A click for each button that went down: seen down now and not at the last look, or pressed
// again while the last look still saw it down (two clicks in consecutive ticks).
void take_clicks(RegionRecordState& s, uint8_t down, uint8_t pressed, float x, float y) {
  bool* was_down[3] = {&s.left_down, &s.right_down, &s.middle_down};
  for (uint8_t i = 0; i < 3; ++i) {
    const uint8_t bit = uint8_t(1u << i);
    const bool now_down = (down & bit) != 0, fresh = (pressed & bit) != 0;
    bool click = false;
    if (now_down && !*was_down[i]) {
      click = true;
      if (!fresh) s.owed_presses |= bit;
    } else if (fresh) {
      click = (s.owed_presses & bit) == 0;
      s.owed_presses &= uint8_t(~bit);
    }
    if (click) s.rec.clicks.push_back({s.elapsed_ms, x, y, static_cast<rr::RegionClickKind>(i)});
    *was_down[i] = now_down;
  }
}

void sample_input(RegionRecordState& s, RegionInputs& inputs) {
  if (const auto p = inputs.pointer()) {
    const auto& r = s.capture_rect;
    const float x = static_cast<float>((p->first - r.x) / std::max<double>(r.width, 1));
    const float y = static_cast<float>((p->second - r.y) / std::max<double>(r.height, 1));
    if (x >= 0 && x <= 1 && y >= 0 && y <= 1) {
      s.rec.cursor.push_back({s.elapsed_ms, x, y});
      if (s.record_input) take_clicks(s, inputs.buttons(), inputs.presses(), x, y);
    }
  }
  // Presses are taken every tick, so none waits for a later one; kept only with the switch on.
  std::vector<std::string> keys = inputs.key_presses();
  // A key our bars took that the watch never reported stops waiting: it would hide a later one.
  std::erase_if(s.own_keys,
                [&](const auto& own) { return s.elapsed_ms > own.second + kOwnKeyWaitMs; });
  for (auto& k : keys) {
    const auto own = std::find_if(s.own_keys.begin(), s.own_keys.end(),
                                  [&](const auto& o) { return o.first == k; });
    if (own != s.own_keys.end()) {
      s.own_keys.erase(own);
      continue;
    }
    if (s.record_input) s.rec.keys.push_back({std::move(k), s.elapsed_ms});
  }
}

}  // namespace

RegionRecordState make_region_record(double x, double y, double width, double height,
                                     const vexil_app::settings::RegionRecordPrefs& prefs,
                                     Instant now) {
  RegionRecordState s;
  s.capture_rect = {round_i32(width < 0 ? x + width : x), round_i32(height < 0 ? y + height : y),
                    round_side(width), round_side(height)};
  auto& o = s.options;
  o.fps = prefs.fps;
  o.quality = prefs.quality;
  o.format = prefs.format;
  o.show_cursor = prefs.show_cursor;
  o.show_left_click = prefs.show_left_click;
  o.show_right_click = prefs.show_right_click;
  o.show_scroll = prefs.show_scroll;
  o.show_keys = prefs.show_keys;
  o.key_filter = prefs.key_filter;
  o.progress = prefs.progress;
  o.speed = prefs.speed;
  s.delay_secs = prefs.delay_secs;
  s.exp.last_dir = prefs.last_dir;
  start_region_capture(s, now);
  return s;
}

void store_region_prefs(const RegionRecordState& s, vexil_app::settings::RegionRecordPrefs& prefs) {
  const auto& o = s.options;
  prefs.fps = o.fps;
  prefs.quality = o.quality;
  prefs.format = o.format;
  prefs.show_cursor = o.show_cursor;
  prefs.show_left_click = o.show_left_click;
  prefs.show_right_click = o.show_right_click;
  prefs.show_scroll = o.show_scroll;
  prefs.show_keys = o.show_keys;
  prefs.key_filter = o.key_filter;
  prefs.progress = o.progress;
  prefs.speed = o.speed;
  prefs.delay_secs = s.delay_secs;
  prefs.last_dir = s.exp.last_dir;
}

void note_own_key(RegionRecordState& s, const std::string& key) {
  // Reported already: the latest press of that key, taken just now.
  for (auto it = s.rec.keys.rbegin(); it != s.rec.keys.rend(); ++it) {
    if (it->t_ms + kOwnKeyWaitMs < s.elapsed_ms) break;
    if (it->key == key) {
      s.rec.keys.erase(std::next(it).base());
      return;
    }
  }
  s.own_keys.emplace_back(key, s.elapsed_ms);
}

void start_region_capture(RegionRecordState& s, Instant now) {
  s.phase = RegionPhase::Recording;
  s.started_at = now;
  s.elapsed_ms = 0;
  s.paused_at.reset();
  s.last_capture_at.reset();
  s.rec.frames.clear();
  s.rec.keyframes.clear();
  s.rec.cursor.clear();
  s.rec.clicks.clear();
  s.rec.keys.clear();
  s.own_keys.clear();
}

void discard_region_capture(RegionRecordState& s) {
  s.phase = RegionPhase::Idle;
  s.rec.frames.clear();
  s.rec.keyframes.clear();
  s.rec.cursor.clear();
  s.rec.clicks.clear();
  s.rec.keys.clear();
  s.started_at.reset();
  s.exp.playing = false;
  s.elapsed_ms = 0;
  s.playhead_ms = 0;
  s.composed.reset();
  s.open_menu = RegionMenu::None;
  s.exp.export_progress = 0;
  s.exp.exporting = false;
  s.exp.export_open = false;
  s.exp.export_job.reset();  // dropped, not cancelled
  s.exp.last_export.reset();
  s.mini_open = false;
  s.moving = false;
}

uint32_t frame_interval_ms(uint32_t fps) {
  return 1000 / snap_region_fps(RegionRecordFormat::Gif, fps);
}

void stop_to_playback(RegionRecordState& s, Instant now) {
  s.phase = RegionPhase::Playback;
  s.exp.playing = true;
  s.last_play_tick_at = now;
  // The clip starts from its beginning, over its whole length.
  s.playhead_ms = 0;
  s.options.trim_start_ms = 0;
  const uint64_t last_t = s.rec.frames.empty() ? 0 : s.rec.frames.back().t_ms;
  s.options.trim_end_ms = std::max({last_t, s.elapsed_ms, uint64_t{1}});
  s.composed.reset();
  compose_playhead_frame(s);
}

bool region_tick_needed(const RegionRecordState& s) {
  switch (s.phase) {
    case RegionPhase::Countdown:
    case RegionPhase::Recording:
      return true;
    case RegionPhase::Playback:
      return s.exp.playing && !s.exp.exporting && !s.mini_open;
    case RegionPhase::Idle:
    case RegionPhase::Paused:
      return false;
  }
  return false;
}

RegionEffects region_tick(RegionRecordState& s, Instant now, RegionInputs& inputs) {
  RegionEffects out;
  const RegionPhase phase_before = s.phase;
  const uint32_t countdown_before = s.countdown_left;
  const uint64_t playhead_before = s.playhead_ms;
  if (s.phase == RegionPhase::Playback && s.exp.playing && !s.exp.exporting) {
    if (s.last_play_tick_at) {
      const double step = static_cast<double>(ms_since(*s.last_play_tick_at, now)) *
                          static_cast<double>(s.options.speed);
      const uint64_t add = step > 0 ? static_cast<uint64_t>(std::min(step, 1.8e19)) : 0;
      const uint64_t sum = s.playhead_ms > std::numeric_limits<uint64_t>::max() - add
                               ? std::numeric_limits<uint64_t>::max()
                               : s.playhead_ms + add;
      const uint64_t end = std::max(s.options.trim_end_ms, s.options.trim_start_ms + 1);
      s.playhead_ms = sum >= end ? s.options.trim_start_ms : sum;
    }
    s.last_play_tick_at = now;
  }
  if (s.phase == RegionPhase::Recording) {
    if (s.started_at) s.elapsed_ms = ms_since(*s.started_at, now);
    if (s.elapsed_ms >= kMaxRegionRecordMs) {
      if (!s.rec.frames.empty()) {
        stop_to_playback(s, now);
      } else {
        s.phase = RegionPhase::Idle;
        s.started_at.reset();
      }
    }
  }
  if (s.phase == RegionPhase::Countdown && s.countdown_tick_at &&
      ms_since(*s.countdown_tick_at, now) >= 1000) {
    const uint32_t before = s.countdown_left;
    s.countdown_left = before > 0 ? before - 1 : 0;
    s.countdown_tick_at = now;
    if (before <= 1) start_region_capture(s, now);
  }
  if (s.phase == RegionPhase::Recording)
    sample_input(s, inputs);
  else if (s.phase != RegionPhase::Playback)
    (void)inputs.key_presses();  // keys of a pause or a countdown are not the clip's
  // (Playback watches no keys: the recorder lets the watch go.)
  compose_playhead_frame(s);
  if (s.phase == RegionPhase::Recording) out.push_keyframe = true;
  // The clock runs while recording; elsewhere only a new phase, count or playhead shows.
  out.redraw = s.phase == RegionPhase::Recording || s.phase != phase_before ||
               s.countdown_left != countdown_before || s.playhead_ms != playhead_before;
  if (s.phase == RegionPhase::Recording && !s.capture_pending && !s.covered &&
      (!s.last_capture_at ||
       ms_since(*s.last_capture_at, now) >= frame_interval_ms(s.options.fps))) {
    s.capture_pending = true;
    out.capture = true;
  }
  return out;
}

RegionEffects apply_capture(RegionRecordState& s, Instant now, CaptureResult result) {
  RegionEffects out;
  out.redraw = true;
  s.capture_pending = false;
  if (!result.ok) return out;
  s.last_capture_at = now;
  if (s.phase == RegionPhase::Recording && result.frame && result.frame->width > 0 &&
      result.frame->height > 0) {
    result.frame->t_ms = s.elapsed_ms;
    s.rec.frames.push_back(std::move(*result.frame));
  }
  return out;
}

RegionEffects run_record_action(RegionRecordState& s, RecordActionKind kind, uint32_t value,
                                Instant now) {
  RegionEffects out;
  out.redraw = true;
  const bool before_start = s.phase == RegionPhase::Idle || s.phase == RegionPhase::Countdown;
  switch (kind) {
    case kToggleDelayMenu:
      if (before_start)
        s.open_menu = s.open_menu == RegionMenu::Delay ? RegionMenu::None : RegionMenu::Delay;
      break;
    case kToggleFpsMenu:
      if (before_start)
        s.open_menu = s.open_menu == RegionMenu::Fps ? RegionMenu::None : RegionMenu::Fps;
      break;
    case kSetDelay:
      s.delay_secs = vexil_app::settings::clamp_region_record_delay(value);
      s.open_menu = RegionMenu::None;
      out.persist = true;
      break;
    case kSetFps:
      s.options.fps = snap_region_fps(RegionRecordFormat::Gif, value);
      s.open_menu = RegionMenu::None;
      out.persist = true;
      break;
    case kStartStop:
      if (before_start) {
        s.open_menu = RegionMenu::None;
        const uint32_t delay = vexil_app::settings::clamp_region_record_delay(s.delay_secs);
        if (delay > 0) {
          s.phase = RegionPhase::Countdown;
          s.countdown_left = delay;
          s.countdown_tick_at = now;
        } else {
          start_region_capture(s, now);
        }
      } else if (s.phase == RegionPhase::Recording || s.phase == RegionPhase::Paused) {
        if (!s.rec.frames.empty()) {
          stop_to_playback(s, now);
        } else {
          s.phase = RegionPhase::Idle;
          s.started_at.reset();
          out.toast = "shot-region-empty";
        }
      }
      break;
    case kPauseResume:
      if (s.phase == RegionPhase::Recording) {
        s.phase = RegionPhase::Paused;
        s.paused_at = now;
      } else if (s.phase == RegionPhase::Paused) {
        if (s.started_at && s.paused_at) *s.started_at += now - *s.paused_at;
        s.paused_at.reset();
        s.phase = RegionPhase::Recording;
      }
      break;
    case kToggleRecordInput:
      s.record_input = !s.record_input;
      s.options.show_keys = s.record_input;
      out.persist = true;
      break;
    case kMoveBox:
      s.moving = true;
      out.move_box = true;
      break;
    case kExitRegionRecording:
      out.persist = true;
      out.exit = true;
      break;
    case kRecordAgain:
      discard_region_capture(s);
      out.reset_annotation = true;
      break;
    default:
      out.redraw = false;
      break;
  }
  return out;
}

std::optional<PreviewPixels> latest_frame_bgra(RegionRecordState& s, uint32_t width,
                                               uint32_t height) {
  auto& p = s.preview;
  if (!s.rec.frames.empty()) {
    const rr::RegionFrame& f = s.rec.frames.back();
    if (f.width > 0 && f.height > 0) {
      const size_t need = size_t{f.width} * f.height * 4;
      if (p.from_frame && p.frame_key == &f && p.frame_t_ms == f.t_ms &&
          p.frame_count == s.rec.frames.size() && p.bgra.size() == need)
        return PreviewPixels{&p.bgra, p.width, p.height};
      auto decoded = rr::RegionFrame::decode_bgra(f);
      if (decoded.ok() && decoded.value().size() >= need) {
        p.bgra = std::move(decoded.value());
        p.bgra.resize(need);
        p.width = f.width;
        p.height = f.height;
        p.from_frame = true;
        p.frame_key = &f;
        p.frame_t_ms = f.t_ms;
        p.frame_count = s.rec.frames.size();
        return PreviewPixels{&p.bgra, p.width, p.height};
      }
    }
  }
  if (width == 0 || height == 0) return std::nullopt;
  const size_t need = size_t{width} * height * 4;
  if (p.width != width || p.height != height || p.bgra.size() != need) {
    p.bgra.assign(need, 0);
    p.width = width;
    p.height = height;
    p.from_frame = false;
    p.frame_key = nullptr;
  }
  return PreviewPixels{&p.bgra, p.width, p.height};
}

void compose_playhead_frame(RegionRecordState& s) {
  if (s.phase != RegionPhase::Playback) {
    s.composed.reset();
    return;
  }
  const auto& frames = s.rec.frames;
  if (frames.empty()) return;
  auto it = std::upper_bound(frames.begin(), frames.end(), s.playhead_ms,
                             [](uint64_t t, const rr::RegionFrame& f) { return t < f.t_ms; });
  const rr::RegionFrame& frame = it == frames.begin() ? frames.front() : *std::prev(it);
  const uint64_t key = s.playhead_ms ^ (uint64_t{s.options.show_cursor} << 40);
  if (s.composed && s.composed_key == key) return;
  auto decoded = rr::RegionFrame::decode_bgra(frame);
  if (!decoded.ok()) return;
  rr::RegionOverlayOptions o;
  o.start_ms = s.options.trim_start_ms;
  o.end_ms = std::max<uint64_t>(s.options.trim_end_ms, 1);
  o.key_filter = s.options.key_filter;
  o.show_cursor = s.options.show_cursor;
  o.show_left_click = s.options.show_left_click;
  o.show_right_click = s.options.show_right_click;
  o.show_scroll = s.options.show_scroll;
  o.show_keys = s.options.show_keys;
  o.show_progress = s.options.progress;
  const rr::RegionTracks tracks{{}, s.rec.keyframes, s.rec.cursor, s.rec.clicks, s.rec.keys};
  auto out = std::make_shared<ComposedFrame>();
  out->bgra =
      rr::compose_frame(decoded.value(), frame.width, frame.height, s.playhead_ms, tracks, o);
  if (out->bgra.size() < size_t{frame.width} * frame.height * 4) return;
  out->width = frame.width;
  out->height = frame.height;
  s.composed = std::move(out);
  s.composed_key = key;
}

std::string record_clock_text(const RegionRecordState& s) {
  char buf[32];
  if (s.phase == RegionPhase::Countdown) {
    std::snprintf(buf, sizeof buf, "00:%02u", s.countdown_left);
  } else {
    const unsigned long long m = s.elapsed_ms / 60000;
    const unsigned long long sec = (s.elapsed_ms / 1000) % 60;
    std::snprintf(buf, sizeof buf, "%02llu:%02llu", m, sec);
  }
  return buf;
}

}  // namespace vexil_ui::windows::recordings::area_recording
