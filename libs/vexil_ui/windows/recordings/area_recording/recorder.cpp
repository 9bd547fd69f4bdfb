#include "vexil_ui/windows/recordings/area_recording/recorder.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <mutex>

#include "vexil_capture/input.h"
#include "vexil_capture/still.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {

namespace rr = vexil_app::region_record;
using vexil_icons::Icon;

// Palette entries the bars use.
enum : size_t {
  kCardBg = 1,
  kCardTranslucent = 2,
  kHoverFill = 3,
  kBorder = 5,
  kBorderFaint = 7,
  kText = 8,
  kTextSecondary = 9,
  kTextTertiary = 10,
  kOnAccent = 12,
  kAccent = 13,
  kAccentSoft = 15,
};

QColor qc(const theme::ThemePalette& pal, size_t entry) { return theme::to_qcolor(pal[entry]); }
QRectF qrect(const BarRect& r) { return QRectF(r.x, r.y, r.width, r.height); }

// A soft drop shadow: rings of faint black growing around the shape moved down by `drop`.
void soft_shadow(QPainter& painter, const QRectF& shape, qreal radius, qreal drop, int alpha) {
  painter.save();
  painter.setPen(Qt::NoPen);
  constexpr int kRings = 8;
  for (int i = kRings; i >= 1; --i) {
    painter.setBrush(QColor(0, 0, 0, alpha / kRings));
    painter.drawRoundedRect(
        shape.translated(0, drop).adjusted(-i * 1.5, -i * 1.5 + 4, i * 1.5, i * 1.5),
        radius + i * 1.5, radius + i * 1.5);
  }
  painter.restore();
}

QFont mono_font(int size) {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(size);
  return f;
}

QFont ui_font(int size) {
  QFont f;
  f.setPixelSize(size);
  return f;
}

Icon icon_named(const std::string& name) {
  static const std::pair<const char*, Icon> kIcons[] = {
      {"record", Icon::Record},
      {"stop", Icon::Stop},
      {"pause", Icon::Pause},
      {"keyboard", Icon::Keyboard},
      {"arrow-u-up-left", Icon::ArrowUUpLeft},
      {"arrow-u-up-right", Icon::ArrowUUpRight},
      {"arrows-out-line-horizontal", Icon::ArrowsOutLineHorizontal},
      {"x", Icon::X},
      {"arrows-clockwise", Icon::ArrowsClockwise},
      {"cursor", Icon::Cursor},
      {"pencil-simple", Icon::PencilSimple},
      {"number-circle-one", Icon::NumberCircleOne},
      {"text-t", Icon::TextT},
      {"highlighter", Icon::Highlighter},
      {"square", Icon::Square},
      {"play", Icon::Play},
      {"download-simple", Icon::DownloadSimple},
      {"folder", Icon::Folder},
      {"copy", Icon::Copy},
  };
  for (const auto& [n, icon] : kIcons)
    if (name == n) return icon;
  return Icon::X;
}

// One connection for the pointer queries of every recorder.
class PointerQuery {
 public:
  static PointerQuery& get() {
    static PointerQuery q;
    return q;
  }
  std::optional<xcb_query_pointer_reply_t> query() {
    std::lock_guard lock(mutex_);
    if (conn_ == nullptr || xcb_connection_has_error(conn_) || root_ == 0) return std::nullopt;
    xcb_generic_error_t* err = nullptr;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), &err);
    free(err);
    if (reply == nullptr) return std::nullopt;
    xcb_query_pointer_reply_t out = *reply;
    free(reply);
    return out;
  }

 private:
  PointerQuery() {
    conn_ = xcb_connect(nullptr, nullptr);
    if (conn_ == nullptr || xcb_connection_has_error(conn_)) return;
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (it.rem > 0) root_ = it.data->root;
  }
  ~PointerQuery() {
    if (conn_ != nullptr) xcb_disconnect(conn_);
  }
  std::mutex mutex_;
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
};

class SystemInputs : public RegionInputs {
 public:
  std::optional<std::pair<double, double>> pointer() override {
    last_ = PointerQuery::get().query();
    if (!last_) return std::nullopt;
    return std::pair<double, double>{last_->root_x, last_->root_y};
  }
  uint8_t buttons() override {
    if (!last_) return 0;
    const uint16_t m = last_->mask;
    return uint8_t(((m & XCB_BUTTON_MASK_1) ? 1 : 0) | ((m & XCB_BUTTON_MASK_3) ? 2 : 0) |
                   ((m & XCB_BUTTON_MASK_2) ? 4 : 0));
  }
  std::vector<std::string> pressed_keys() override { return vexil_capture::pressed_key_names(); }

 private:
  std::optional<xcb_query_pointer_reply_t> last_;
};

}  // namespace

std::unique_ptr<RegionInputs> system_region_inputs() { return std::make_unique<SystemInputs>(); }

CaptureResult grab_region_frame(const CaptureRect& r) {
  vexil_capture::CaptureFilterOptions options;
  auto still = vexil_capture::capture_still(
      vexil_capture::CaptureTarget::Area{r.x, r.y, r.width, r.height}, options);
  CaptureResult out;
  if (!still) return out;
  out.ok = true;
  if (still->width == 0 || still->height == 0) return out;
  auto frame = rr::RegionFrame::from_bgra(0, still->pixels, still->width, still->height);
  if (frame.ok()) out.frame = std::move(frame.value());
  return out;
}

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
  if (!timer_->isActive()) timer_->start();
  sync_cover();
  relayout();
}

void RegionRecorder::end() {
  if (!state_) return;
  vexil_app::settings::RegionRecordPrefs prefs;
  store_region_prefs(*state_, prefs);
  state_.reset();
  ++generation_;
  timer_->stop();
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
  const uint8_t phase = state_ ? uint8_t(state_->phase) : 0;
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

void RegionRecorder::dispatch(uint8_t kind, uint32_t value) {
  if (!state_) return;
  if (state_->exp.exporting) return;
  apply(run_record_action(*state_, kind, value, clock()));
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
  const bool drawing = tools.tool != 12 && tools.tool != 0;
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
    const QFontMetricsF metrics(mono_font(11));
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
    const QFontMetricsF metrics(mono_font(11));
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
          return float(QFontMetricsF(ui_font(size)).horizontalAdvance(QString::fromStdString(t)));
        },
        [](const std::string& id) { return i18n::manager::lookup_message(id); });
  }
  const bool had_progress = progress_.has_value();
  progress_.reset();
  if (state_->exp.exporting) {
    progress_ = layout_export_progress(
        state_->exp.export_progress, float(panel_->width()), float(panel_->height()),
        [](const std::string& t, int size) {
          return float(QFontMetricsF(ui_font(size)).horizontalAdvance(QString::fromStdString(t)));
        },
        [](const std::string& id) { return i18n::manager::lookup_message(id); },
        [](uint8_t p) { return i18n::manager::t_percent(p).toStdString(); });
  }
  if (had_dialog || dialog_ || had_progress || progress_) panel_->update();
  for (const auto& p : {old_popover, popover_})
    if (p) panel_->update(qrect(p->frame).adjusted(-16, -8, 16, 32).toAlignedRect());
  // The bars and the area repaint; the rest of the panel stays.
  QRectF dirty = qrect(old.bar).united(qrect(toolbar_.bar));
  for (const auto& p : {old_play, play_bar_})
    if (p) dirty = dirty.united(qrect(p->timeline).united(qrect(p->row)).adjusted(-16, -8, 16, 32));
  dirty = dirty.adjusted(-24, -kPopoverRise - 24, 24, 32);
  if (sel) dirty = dirty.united(qrect(*sel).adjusted(-4, -4, 4, 4));
  panel_->update(dirty.toAlignedRect());
  apply_hole();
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
      if (hit->kind >= kToggleDelayMenu && hit->kind <= kRecordAgain) {
        dispatch(hit->kind, hit->kind == kSetDelay || hit->kind == kSetFps ? hit->value : 0);
      } else if (hooks_.annotate) {
        hooks_.annotate(hit->kind, hit->arg);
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
          play(p.item.kind, p.speed, p.item.arg);
          return true;
        }
      if (popover_->frame.contains(x, y)) return true;
    }
    if (play_bar_) {
      for (const auto& it : play_bar_->items)
        if (it.clickable && !it.divider && it.rect.contains(x, y)) {
          play(it.kind);
          return true;
        }
    }
    const KeptRange r = kept_range(s);
    const PlayBarHit hit = hit_play_bar(*sel, x, y, vw, vh, float(double(r.start) / r.length),
                                        float(double(r.end) / r.length));
    if (hit.zone != kZoneOutside) {
      play(hit.zone == kZoneStartHandle ? kGrabTrimStart
           : hit.zone == kZoneEndHandle ? kGrabTrimEnd
                                        : kSeek,
           hit.fraction);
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
  if (!state_ || state_->scrub_target == kScrubNone || !play_bar_) return false;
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
  const bool dragging = state_->scrub_target != kScrubNone;
  play(kEndScrub);
  return dragging;
}

void RegionRecorder::play(uint8_t kind, float fraction, uint8_t arg) {
  if (!state_ || state_->exp.exporting) return;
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
  if (hooks_.hide_panels) hooks_.hide_panels();
}

void RegionRecorder::show_after_save_panel() {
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
  if (action->kind >= kToggleDelayMenu) {
    dispatch(action->kind, 0);
  } else if (hooks_.annotate) {
    hooks_.annotate(action->kind, action->arg);
  }
  return true;
}

void RegionRecorder::paint(QPainter& painter) {
  if (!state_) return;
  const auto sel = hooks_.selection ? hooks_.selection() : std::nullopt;
  if (!sel) return;
  if (state_->covered) paint_frame(painter, *sel);
  if (toolbar_.items.empty()) relayout();
  if (!hooks_.palette) return;
  const theme::ThemePalette& pal = hooks_.palette();
  if (state_->phase != RegionPhase::Playback) paint_toolbar(painter, pal);
  if (play_bar_) paint_play_bar(painter, pal);
  if (dialog_) paint_dialog(painter, pal);
  if (progress_) paint_export_progress(painter, pal);
  if (popover_) {
    // The same look as the toolbar's menu row.
    ToolbarLayout row;
    row.menu_row = popover_->frame;
    for (const auto& p : popover_->items) row.menu_items.push_back(p.item);
    std::swap(row, toolbar_);
    paint_toolbar(painter, pal);
    std::swap(row, toolbar_);
  }
}

void RegionRecorder::paint_dialog(QPainter& painter, const theme::ThemePalette& pal) {
  const ExportDialogLayout& d = *dialog_;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(panel_->rect(), QColor(0, 0, 0, 82));
  const QRectF card = qrect(d.card);
  soft_shadow(painter, card, 16, 12, 115);
  painter.setPen(QPen(qc(pal, kBorder), 1));
  painter.setBrush(qc(pal, kCardBg));
  painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  for (const DialogText& t : d.texts) {
    QFont f = ui_font(t.size);
    if (t.bold) f.setWeight(QFont::DemiBold);
    painter.setFont(f);
    painter.setPen(t.secondary ? qc(pal, kTextSecondary) : qc(pal, kText));
    painter.drawText(qrect(t.rect), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(t.text));
  }
  auto chip = [&](const ToolbarItem& c, int size, QColor fill, QColor ink) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(qrect(c.rect), 8, 8);
    painter.setFont(ui_font(size));
    painter.setPen(ink);
    painter.drawText(qrect(c.rect), Qt::AlignCenter, QString::fromStdString(c.text));
  };
  for (const ToolbarItem& c : d.chips)
    chip(c, 12, c.active ? qc(pal, kAccentSoft) : qc(pal, kHoverFill),
         c.active ? qc(pal, kAccent) : qc(pal, kText));
  chip(d.cancel, 13, qc(pal, kHoverFill), qc(pal, kText));
  chip(d.save, 13, qc(pal, kAccent), qc(pal, kOnAccent));
  painter.restore();
}

void RegionRecorder::paint_export_progress(QPainter& painter, const theme::ThemePalette& pal) {
  const ExportProgressLayout& e = *progress_;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRectF(0, 0, panel_->width(), panel_->height()), QColor(0, 0, 0, 82));
  const QRectF card = qrect(e.card);
  soft_shadow(painter, card, 16, 8, 90);
  painter.setPen(QPen(qc(pal, kBorder), 1));
  painter.setBrush(qc(pal, kCardBg));
  painter.drawRoundedRect(card, 16, 16);
  painter.setFont(ui_font(15));
  QFont bold = painter.font();
  bold.setWeight(QFont::DemiBold);
  painter.setFont(bold);
  painter.setPen(qc(pal, kText));
  painter.drawText(qrect(e.title.rect), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(e.title.text));
  painter.setFont(ui_font(12));
  painter.setPen(qc(pal, kTextSecondary));
  painter.drawText(qrect(e.percent.rect), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(e.percent.text));
  painter.setPen(Qt::NoPen);
  painter.setBrush(qc(pal, kHoverFill));
  painter.drawRoundedRect(qrect(e.track), 4, 4);
  painter.setBrush(qc(pal, kAccent));
  painter.drawRoundedRect(qrect(e.bar), 4, 4);
  painter.setBrush(qc(pal, kHoverFill));
  painter.drawRoundedRect(qrect(e.abort.rect), 8, 8);
  painter.setFont(ui_font(13));
  painter.setPen(qc(pal, kText));
  painter.drawText(qrect(e.abort.rect), Qt::AlignCenter, QString::fromStdString(e.abort.text));
  painter.restore();
}

void RegionRecorder::paint_play_bar(QPainter& painter, const theme::ThemePalette& pal) {
  const PlayBarLayout& lay = *play_bar_;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The timeline: track, kept range, playhead, trim handles.
  const QRectF track = qrect(lay.track);
  painter.setPen(Qt::NoPen);
  painter.setBrush(qc(pal, kHoverFill));
  painter.drawRoundedRect(track, 2, 2);
  QColor kept = qc(pal, kAccent);
  kept.setAlphaF(kept.alphaF() * 0.45f);
  painter.setBrush(kept);
  const qreal kept_w = std::max<qreal>((lay.end_fraction - lay.start_fraction) * track.width(),
                                       track.width() * 0.01);
  painter.drawRoundedRect(
      QRectF(track.x() + lay.start_fraction * track.width(), track.y(), kept_w, track.height()), 2,
      2);
  painter.setBrush(qc(pal, kAccent));
  painter.drawEllipse(QRectF(track.x() + lay.playhead_fraction * track.width() - 5,
                             track.y() - 4 + (track.height() - 10) / 2 + 3, 10, 10));
  painter.setBrush(qc(pal, kText));
  for (float f : {lay.start_fraction, lay.end_fraction})
    painter.drawRoundedRect(QRectF(track.x() + f * track.width() - 4, track.y() - 5, 8, 14), 2, 2);
  // The control row.
  soft_shadow(painter, qrect(lay.row), 12, 8, 90);
  painter.setPen(QPen(qc(pal, kBorderFaint), 1));
  painter.setBrush(qc(pal, kCardTranslucent));
  painter.drawRoundedRect(qrect(lay.row).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  for (const ToolbarItem& it : lay.items) {
    const QRectF r = qrect(it.rect);
    if (it.divider) {
      painter.fillRect(r, qc(pal, kBorder));
      continue;
    }
    painter.setOpacity(it.opacity);
    if (it.active) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(qc(pal, kAccentSoft));
      painter.drawRoundedRect(r, 8, 8);
    }
    const QColor ink = it.active ? qc(pal, kAccent) : qc(pal, kTextSecondary);
    if (!it.text.empty()) {
      painter.setFont(mono_font(11));
      painter.setPen(qc(pal, kText));
      painter.drawText(r, Qt::AlignCenter, QString::fromStdString(it.text));
    } else if (it.icon == "progress") {
      // A bar two-thirds filled.
      const QRectF g(r.center().x() - 7, r.center().y() - 2.5, 14, 5);
      painter.setPen(QPen(ink, 1.2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(g, 2.5, 2.5);
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawRoundedRect(QRectF(g.x(), g.y(), g.width() * 0.66, g.height()), 2.5, 2.5);
    } else if (!it.icon.empty()) {
      icons::paint_icon(painter, icon_named(it.icon), ink,
                        QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16));
    }
    if (!it.key.empty()) {
      painter.setFont(ui_font(8));
      painter.setPen(qc(pal, kTextTertiary));
      painter.drawText(QRectF(r.x(), r.y(), r.width() - 3, r.height() - 1),
                       Qt::AlignRight | Qt::AlignBottom, QString::fromStdString(it.key));
    }
    painter.setOpacity(1);
  }
  painter.restore();
}

void RegionRecorder::paint_frame(QPainter& painter, const BarRect& sel) {
  RegionRecordState& s = *state_;
  QImage image;
  std::vector<uint8_t> drawn;
  if (s.phase == RegionPhase::Playback) {
    compose_playhead_frame(s);
    if (!s.composed) return;
    image = QImage(s.composed->bgra.data(), int(s.composed->width), int(s.composed->height),
                   int(s.composed->width) * 4, QImage::Format_RGB32);
  } else {
    const auto px = latest_frame_bgra(s, s.capture_rect.width, s.capture_rect.height);
    if (!px || !s.preview.from_frame) return;
    // The newest frame with the layers as they are now.
    std::vector<rr::LayerKeyframe> now;
    if (hooks_.layers) now.push_back({hooks_.layers(), 0});
    rr::RegionOverlayOptions none;
    none.show_cursor = none.show_left_click = none.show_right_click = none.show_scroll = false;
    const rr::RegionTracks tracks{{}, now, {}, {}, {}};
    drawn = rr::compose_frame(*px->bgra, px->width, px->height, 0, tracks, none);
    if (drawn.size() < size_t{px->width} * px->height * 4) return;
    image = QImage(drawn.data(), int(px->width), int(px->height), int(px->width) * 4,
                   QImage::Format_RGB32);
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(qrect(sel), image);
  painter.restore();
}

void RegionRecorder::paint_toolbar(QPainter& painter, const theme::ThemePalette& pal) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  auto shell = [&](const BarRect& r, qreal radius) {
    soft_shadow(painter, qrect(r), radius, 8, 90);
    painter.setPen(QPen(qc(pal, kBorderFaint), 1));
    painter.setBrush(qc(pal, kCardTranslucent));
    painter.drawRoundedRect(qrect(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  };
  auto badge = [&](const ToolbarItem& it, const QRectF& r) {
    if (it.key.empty()) return;
    painter.setFont(ui_font(8));
    painter.setPen(qc(pal, kTextTertiary));
    painter.drawText(QRectF(r.x(), r.y(), r.width() - 3, r.height() - 1),
                     Qt::AlignRight | Qt::AlignBottom, QString::fromStdString(it.key));
  };
  auto item_paint = [&](const ToolbarItem& it) {
    const QRectF r = qrect(it.rect);
    if (it.divider) {
      painter.fillRect(r, qc(pal, kBorder));
      return;
    }
    painter.setOpacity(it.opacity);
    if (it.active) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(qc(pal, kAccentSoft));
      painter.drawRoundedRect(r, 8, 8);
    }
    if (it.color_chip) {
      const QRectF dot(r.center().x() - 8, r.center().y() - 8, 16, 16);
      painter.setPen(QPen(it.light_ring ? QColor(200, 200, 200) : qc(pal, kBorder), 1));
      painter.setBrush(QColor::fromRgb(QRgb(it.rgb)));
      painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    } else if (!it.text.empty()) {
      painter.setFont(mono_font(11));
      painter.setPen(it.active ? qc(pal, kAccent) : qc(pal, kText));
      painter.drawText(r, Qt::AlignCenter, QString::fromStdString(it.text));
    } else if (!it.icon.empty()) {
      const QRectF glyph(r.center().x() - 8, r.center().y() - 8, 16, 16);
      icons::paint_icon(painter, icon_named(it.icon),
                        it.active ? qc(pal, kAccent) : qc(pal, kTextSecondary), glyph);
    }
    badge(it, r);
    painter.setOpacity(1);
  };
  if (toolbar_.bar.width > 0) shell(toolbar_.bar, 12);
  for (const auto& it : toolbar_.items) item_paint(it);
  if (toolbar_.menu_row) {
    shell(*toolbar_.menu_row, 12);
    for (const auto& it : toolbar_.menu_items) item_paint(it);
  }
  painter.restore();
}

}  // namespace vexil_ui::windows::recordings::area_recording
