// The running area recording of one picker panel: its tick and actions, the frame grabs on the
// worker pool, the cover and hole over the area, and the bars' layout, presses and keys
// (painting: recorder_paint.cpp; the system's inputs: recorder_inputs.cpp).
#include "vexil_ui/windows/recordings/area_recording/recorder.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/recordings/area_recording/recorder_look.h"

namespace vexil_ui::windows::recordings::area_recording {

namespace rr = vexil_app::region_record;

RegionRecorder::RegionRecorder(QWidget* panel, Hooks hooks)
    : QObject(panel), panel_(panel), hooks_(std::move(hooks)) {
  inputs = system_region_inputs();
  grab = grab_region_frame;
  timer_ = new QTimer(this);
  timer_->setInterval(kRecordTickMs);
  connect(timer_, &QTimer::timeout, this, [this] { tick_now(); });
}

RegionRecorder::~RegionRecorder() = default;

void RegionRecorder::begin(double x, double y, double width, double height,
                           const vexil_app::settings::RegionRecordPrefs& prefs) {
  ++generation_;
  state_ = make_region_record(x, y, width, height, prefs, clock());
  sync_cover();
  relayout();
  follow_tick();
}

void RegionRecorder::follow_tick() {
  const bool needed = state_ && !panels_hidden_ && region_tick_needed(*state_);
  const bool recording =
      state_ && (state_->phase == RegionPhase::Countdown ||
                 state_->phase == RegionPhase::Recording || state_->phase == RegionPhase::Paused);
  // The key watch (a thread and an X connection) serves the clip only: it goes with the recording
  // and comes back with the next one.
  if (!recording && inputs) inputs->release();
  if (needed == timer_->isActive()) return;
  if (!needed) return timer_->stop();
  // What the system saw while the tick slept (keys, clicks of a pause) is not the clip's.
  if (recording) {
    (void)inputs->key_presses();
    (void)inputs->pointer();
  }
  state_->last_play_tick_at = clock();
  timer_->start();
}

void RegionRecorder::end() {
  if (!state_) return;
  vexil_app::settings::RegionRecordPrefs prefs;
  store_region_prefs(*state_, prefs);
  state_.reset();
  ++generation_;
  timer_->stop();
  // The key watch's thread and connection go with the recording, not with the panel (a parked
  // panel keeps its recorder for the next opening).
  if (inputs) inputs->release();
  toolbar_ = {};
  hole_.reset();
  applied_hole_.reset();
  if (hooks_.set_hole) hooks_.set_hole(std::nullopt, {});
  if (hooks_.persist) hooks_.persist(prefs);
  report_playback();
  if (hooks_.exited) hooks_.exited();
  panel_->update();
}

void RegionRecorder::report_playback() {
  const RegionPhase phase = state_ ? state_->phase : RegionPhase::Idle;
  if (phase != reported_phase_) {
    reported_phase_ = phase;
    if (hooks_.phase_changed) hooks_.phase_changed(phase);
  }
  const bool playback = state_ && state_->phase == RegionPhase::Playback;
  if (playback == reported_playback_) return;
  reported_playback_ = playback;
  if (hooks_.playback_changed) hooks_.playback_changed(playback);
}

void RegionRecorder::tick_now() {
  if (!state_) return;
  sync_cover();
  apply(region_tick(*state_, clock(), *inputs));
}

void RegionRecorder::dispatch(RecordActionKind kind, uint32_t value) {
  if (!state_) return;
  if (state_->exp.exporting) return;
  if ((kind == kRecordAgain || kind == kExitRegionRecording) && !may_throw_clip_away()) return;
  apply(run_record_action(*state_, kind, value, clock()));
}

bool RegionRecorder::may_throw_clip_away() {
  if (!state_ || state_->rec.frames.empty() || !hooks_.confirm_discard) return true;
  if (clip_in_saved_file(state_->exp, state_->options, state_->rec)) return true;
  // The question waits for its answer: the recorder or its record may be gone by then.
  QPointer<RegionRecorder> self(this);
  const bool discard = hooks_.confirm_discard();
  return !self.isNull() && state_ && discard;
}

void RegionRecorder::after_annotation() {
  if (!state_) return;
  if (state_->phase == RegionPhase::Recording && hooks_.layers)
    rr::push_layer_keyframe(state_->rec.keyframes, state_->elapsed_ms, hooks_.layers());
  sync_cover();
  relayout();
}

void RegionRecorder::apply(RegionEffects fx) {
  if (!state_) return;
  if (fx.push_keyframe && hooks_.layers)
    rr::push_layer_keyframe(state_->rec.keyframes, state_->elapsed_ms, hooks_.layers());
  if (fx.toast && hooks_.toast) hooks_.toast(*fx.toast);
  if (fx.persist && hooks_.persist) {
    vexil_app::settings::RegionRecordPrefs prefs;
    store_region_prefs(*state_, prefs);
    hooks_.persist(prefs);
  }
  if (fx.reset_annotation && hooks_.reset_annotation) hooks_.reset_annotation();
  if (fx.exit) return end();
  if (fx.move_box && hooks_.move_box) hooks_.move_box(press_x_, press_y_);
  if (fx.capture) start_grab();
  sync_cover();
  if (fx.redraw) relayout();
  follow_tick();
}

void RegionRecorder::start_grab() {
  const CaptureRect rect = state_->capture_rect;
  const uint64_t generation = generation_;
  QPointer<RegionRecorder> self(this);
  auto work = grab;
  QThreadPool::globalInstance()->start([self, work, rect, generation] {
    CaptureResult result = work(rect);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation, result = std::move(result)]() mutable {
          if (self.isNull() || !self->state_ || self->generation_ != generation) return;
          self->apply(apply_capture(*self->state_, self->clock(), std::move(result)));
        },
        Qt::QueuedConnection);
  });
}

void RegionRecorder::sync_cover() {
  if (!state_) return;
  RegionRecordState& s = *state_;
  const ToolSummary tools = hooks_.tools ? hooks_.tools() : ToolSummary{};
  const bool drawing = tools.tool && tools.tool != picker_tools::Tool::select;
  // The live screen shows through the area while nothing is drawn over it; a drawing tool, a
  // pause or the playback cover it with the newest frame and the layers.
  const bool open =
      !s.moving && (s.phase == RegionPhase::Idle || s.phase == RegionPhase::Countdown ||
                    (s.phase == RegionPhase::Recording && !drawing));
  s.covered = !open;
  hole_ = open ? std::optional(s.capture_rect) : std::nullopt;
  apply_hole();
}

void RegionRecorder::apply_hole() {
  if (!hooks_.set_hole) return;
  // The bars (with their shadows) stay on the panel where they lie over the hole.
  std::vector<BarRect> kept;
  auto keep = [&](const BarRect& r) {
    if (r.width > 0 && r.height > 0) kept.push_back({r.x - 2, r.y - 2, r.width + 4, r.height + 6});
  };
  if (hole_) {
    if (!toolbar_.items.empty()) keep(toolbar_.bar);
    if (toolbar_.menu_row) keep(*toolbar_.menu_row);
    if (toolbar_.panel_x && hooks_.panel_row)
      if (const auto row = hooks_.panel_row()) keep(*row);
    if (play_bar_) {
      keep(play_bar_->timeline);
      keep(play_bar_->row);
    }
    if (popover_) keep(popover_->frame);
  }
  auto next = std::make_pair(hole_, kept);
  if (applied_hole_ && applied_hole_->first == next.first &&
      applied_hole_->second.size() == kept.size() &&
      std::equal(kept.begin(), kept.end(), applied_hole_->second.begin(),
                 [](const BarRect& a, const BarRect& b) {
                   return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
                 }))
    return;
  applied_hole_ = next;
  hooks_.set_hole(hole_, kept);
}

void RegionRecorder::relayout() {
  if (!state_) return;
  report_playback();
  const auto sel = hooks_.selection ? hooks_.selection() : std::nullopt;
  const ToolbarLayout old = toolbar_;
  if (sel && state_->phase != RegionPhase::Playback) {
    const QFontMetricsF metrics(recorder_mono_font(11));
    toolbar_ = layout_record_toolbar(
        *sel, *state_, hooks_.tools ? hooks_.tools() : ToolSummary{}, float(panel_->width()),
        float(panel_->height()),
        [&](const std::string& t) {
          return float(metrics.horizontalAdvance(QString::fromStdString(t)));
        },
        [](const std::string& id, uint32_t secs) {
          return secs == 0 ? i18n::manager::lookup_message(id)
                           : i18n::manager::lookup_message(id, {i18n::Arg("secs", secs)});
        });
  } else {
    toolbar_ = {};
  }
  const std::optional<PlayBarLayout> old_play = play_bar_;
  play_bar_.reset();
  const std::optional<PlayPopover> old_popover = popover_;
  popover_.reset();
  if (sel && state_->phase == RegionPhase::Playback) {
    play_bar_ = layout_play_bar(*sel, *state_, float(panel_->width()), float(panel_->height()));
    const QFontMetricsF metrics(recorder_mono_font(11));
    popover_ = layout_play_popover(
        *sel, *state_, float(panel_->width()), float(panel_->height()),
        [&](const std::string& t) {
          return float(metrics.horizontalAdvance(QString::fromStdString(t)));
        },
        [](const std::string& id) { return i18n::manager::lookup_message(id); });
  }
  const bool had_dialog = dialog_.has_value();
  dialog_.reset();
  if (state_->exp.export_open && !state_->exp.exporting) {
    dialog_ = layout_export_dialog(
        *state_, float(panel_->width()), float(panel_->height()),
        [](const std::string& t, int size) {
          return float(
              QFontMetricsF(recorder_ui_font(size)).horizontalAdvance(QString::fromStdString(t)));
        },
        [](const std::string& id) { return i18n::manager::lookup_message(id); });
  }
  const bool had_progress = progress_.has_value();
  progress_.reset();
  if (state_->exp.exporting) {
    progress_ = layout_export_progress(
        state_->exp.export_progress, float(panel_->width()), float(panel_->height()),
        [](const std::string& t, int size) {
          return float(
              QFontMetricsF(recorder_ui_font(size)).horizontalAdvance(QString::fromStdString(t)));
        },
        [](const std::string& id) { return i18n::manager::lookup_message(id); },
        [](uint8_t p) { return i18n::manager::t_percent(p).toStdString(); });
  }
  if (had_dialog || dialog_ || had_progress || progress_) panel_->update();
  for (const auto& p : {old_popover, popover_})
    if (p) panel_->update(to_qrect(p->frame).adjusted(-16, -8, 16, 32).toAlignedRect());
  // The bars and the area repaint; the rest of the panel stays.
  QRectF dirty = to_qrect(old.bar).united(to_qrect(toolbar_.bar));
  for (const auto& p : {old_play, play_bar_})
    if (p)
      dirty =
          dirty.united(to_qrect(p->timeline).united(to_qrect(p->row)).adjusted(-16, -8, 16, 32));
  dirty = dirty.adjusted(-24, -kPopoverRise - 24, 24, 32);
  if (sel) dirty = dirty.united(to_qrect(*sel).adjusted(-4, -4, 4, 4));
  panel_->update(dirty.toAlignedRect());
  apply_hole();
  follow_tick();
}

bool RegionRecorder::press(float x, float y) {
  if (!state_) return false;
  press_x_ = x;
  press_y_ = y;
  const auto sel = hooks_.selection ? hooks_.selection() : std::nullopt;
  if (!sel) return false;
  RegionRecordState& s = *state_;
  const float vw = float(panel_->width()), vh = float(panel_->height());
  // While an export runs only its Cancel acts; the scrim takes every other press.
  if (s.exp.exporting) {
    if (progress_ && progress_->abort.rect.contains(x, y)) {
      cancel_region_export(*this);
      relayout();
    }
    return true;
  }
  if (s.phase != RegionPhase::Playback && in_record_toolbar_zone(*sel, x, y, vw, vh)) {
    if (const auto hit = toolbar_hit(toolbar_, x, y)) {
      if (const auto* kind = std::get_if<RecordActionKind>(&hit->action)) {
        dispatch(*kind, *kind == kSetDelay || *kind == kSetFps ? hit->value : 0);
      } else if (const auto* annotate = std::get_if<AnnotateAction>(&hit->action);
                 annotate != nullptr && hooks_.annotate) {
        hooks_.annotate(*annotate);
      }
    }
    return true;
  }
  if (dialog_) {
    const DialogPress p = export_dialog_press(*dialog_, x, y);
    if (p.act) play(p.kind, 0, p.arg);
    return true;
  }
  if (s.phase == RegionPhase::Playback) {
    if (popover_) {
      for (const auto& p : popover_->items)
        if (p.item.rect.contains(x, y)) {
          if (const auto* kind = std::get_if<PlayActionKind>(&p.item.action))
            play(*kind, p.speed, p.item.arg);
          return true;
        }
      if (popover_->frame.contains(x, y)) return true;
    }
    if (play_bar_) {
      for (const auto& it : play_bar_->items)
        if (it.clickable && !it.divider && it.rect.contains(x, y)) {
          if (const auto* kind = std::get_if<PlayActionKind>(&it.action)) play(*kind);
          return true;
        }
    }
    const KeptRange r = kept_range(s);
    const auto hit = hit_play_bar(*sel, x, y, vw, vh, float(double(r.start) / r.length),
                                  float(double(r.end) / r.length));
    if (hit) {
      play(hit->zone == kZoneStartHandle ? kGrabTrimStart
           : hit->zone == kZoneEndHandle ? kGrabTrimEnd
                                         : kSeek,
           hit->fraction);
      return true;
    }
    if (in_play_bar_zone(*sel, x, y, vw, vh)) return true;
  }
  // A box move the release did not end: a press outside the bars ends it.
  if (s.moving) {
    end_move();
    return true;
  }
  // Elsewhere: menus close; a drawing tool draws on the area; nothing starts a new selection.
  if (s.open_menu != RegionMenu::None) {
    s.open_menu = RegionMenu::None;
    relayout();
  }
  const bool inside = sel->contains(x, y);
  return !(inside && s.covered && s.phase == RegionPhase::Recording);
}

bool RegionRecorder::drag(float x, float /*y*/) {
  if (!state_ || !state_->scrub_target || !play_bar_) return false;
  const float left = play_bar_->timeline.x + 8;
  play(kSeek, std::clamp((x - left) / std::max(kPlayBarWidth - 16, 1.0f), 0.0f, 1.0f));
  return true;
}

void RegionRecorder::end_move() {
  if (!state_) return;
  state_->moving = false;
  // Frames from now on are of the box where it stands.
  if (hooks_.area)
    if (const auto area = hooks_.area()) state_->capture_rect = *area;
  if (hooks_.end_move) hooks_.end_move();
  sync_cover();
  relayout();
  panel_->update();
}

bool RegionRecorder::release() {
  if (!state_) return false;
  if (state_->moving) {
    if (state_->phase == RegionPhase::Playback) play(kEndScrub);
    end_move();
    return true;
  }
  if (state_->phase != RegionPhase::Playback) return false;
  const bool dragging = state_->scrub_target.has_value();
  play(kEndScrub);
  return dragging;
}

void RegionRecorder::play(PlayActionKind kind, float fraction, uint8_t arg) {
  if (!state_ || state_->exp.exporting) return;
  if (kind == kPlayRecordAgain && !may_throw_clip_away()) return;
  apply_play(run_region_play_action(*state_, kind, fraction, clock(), arg));
}

void RegionRecorder::apply_play(PlayEffects fx) {
  if (!state_) return;
  if (fx.persist) persist_options();
  if (fx.reset_annotation && hooks_.reset_annotation) hooks_.reset_annotation();
  if (fx.move_box && hooks_.move_box) hooks_.move_box(press_x_, press_y_);
  if (fx.confirm_export) save_region_recording(*this, SaveMode::Dialog);
  if (fx.quick_save) save_region_recording(*this, SaveMode::Quick);
  if (fx.copy_gif) copy_region_gif(*this);
  sync_cover();
  if (fx.redraw) relayout();
  if (fx.open_mini && hooks_.open_mini) hooks_.open_mini();
  follow_tick();
}

std::shared_ptr<const RegionRecording> RegionRecorder::recording() const {
  if (!state_) return std::make_shared<RegionRecording>();
  return std::make_shared<RegionRecording>(state_->rec);
}

RegionExportOptions RegionRecorder::export_options() const {
  return state_ ? state_->options : RegionExportOptions{};
}

RegionExportState& RegionRecorder::export_state() { return state_ ? state_->exp : idle_export_; }

std::filesystem::path RegionRecorder::screenshot_dir() const {
  return hooks_.screenshot_dir ? hooks_.screenshot_dir() : std::filesystem::path();
}

void RegionRecorder::persist_options() {
  if (!state_ || !hooks_.persist) return;
  vexil_app::settings::RegionRecordPrefs prefs;
  store_region_prefs(*state_, prefs);
  hooks_.persist(prefs);
}

void RegionRecorder::close_dialog_and_menus() {
  if (!state_) return;
  state_->exp.export_open = false;
  state_->open_menu = RegionMenu::None;
}

void RegionRecorder::hide_for_save_panel() {
  panels_hidden_ = true;
  follow_tick();
  if (hooks_.hide_panels) hooks_.hide_panels();
}

void RegionRecorder::show_after_save_panel() {
  panels_hidden_ = false;
  if (hooks_.show_panels) hooks_.show_panels();
  relayout();
}

bool RegionRecorder::escape() {
  if (!state_) return false;
  RegionRecordState& s = *state_;
  if (s.exp.exporting) {
    cancel_region_export(*this);
    return true;
  }
  if (s.exp.export_open) {
    play(kCloseExport);
    return true;
  }
  if (s.open_menu != RegionMenu::None) {
    s.open_menu = RegionMenu::None;
    relayout();
    return true;
  }
  return false;
}

void RegionRecorder::took_key(const std::string& name) {
  if (state_) note_own_key(*state_, name);
}

bool RegionRecorder::key(char32_t key) {
  if (!state_) return false;
  // The dialog and a running export take the letters away from the bars.
  if (state_->exp.exporting || state_->exp.export_open) return true;
  if (state_->phase == RegionPhase::Playback) {
    const auto kind = play_key_action(key);
    if (!kind) return false;
    play(*kind);
    return true;
  }
  const auto action = toolbar_key_action(key);
  if (!action) return false;
  if (const auto* kind = std::get_if<RecordActionKind>(&action->action)) {
    dispatch(*kind, 0);
  } else if (const auto* annotate = std::get_if<AnnotateAction>(&action->action);
             annotate != nullptr && hooks_.annotate) {
    hooks_.annotate(*annotate);
  }
  return true;
}

}  // namespace vexil_ui::windows::recordings::area_recording
