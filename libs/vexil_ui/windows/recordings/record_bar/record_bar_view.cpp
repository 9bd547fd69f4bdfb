#include "vexil_ui/windows/recordings/record_bar/record_bar_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vexil_app/live/session.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/windows/shared/work_area.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::record_bar {

namespace {

using theme::Role;
using vexil_app::settings::RecordBarStyle;
using vexil_icons::Icon;

BarClock& bar_clock() {
  static BarClock clock;
  return clock;
}

std::chrono::steady_clock::time_point now() {
  return bar_clock() ? bar_clock()() : std::chrono::steady_clock::now();
}

BarPhase bar_phase(const state::AppState& app) { return static_cast<BarPhase>(app.phase); }

bool labeled(const state::AppState& app) {
  return app.settings.recording.bar_style == RecordBarStyle::Labeled;
}

QFont mono(int pixels, int weight = QFont::Normal) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(pixels);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// The label is as wide as `widest` in its font, whatever it shows.
void hold_width(QWidget* label, const QString& widest) {
  label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(widest) + 1);
}

}  // namespace

std::string preparing_label() { return i18n::manager::t("record-preparing").toStdString(); }

void RecordBarView::set_clock(BarClock clock) { bar_clock() = std::move(clock); }

RecordBarView::RecordBarView(state::AppState& app) : app_(app) {
  setObjectName(QStringLiteral("record-bar-root"));
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::RecordBar);
  translucent_ = windows::set_up_bar_window(this);

  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  // The window opens at the size of a clock of "00:00:00", 28 above the bottom of the primary's
  // work area (clear of its panels).
  const BarSize size =
      estimate_record_bar_size("00:00:00", false, labeled(app_), preparing_label());
  const QSize at_open(static_cast<int>(size.width), static_cast<int>(size.height));
  setMinimumSize(at_open);
  resize(at_open);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect d = windows::work_area(screen);
    move(d.x() + static_cast<int>(std::lround((d.width() - size.width) / 2.0)),
         d.y() + d.height() - at_open.height() - static_cast<int>(kBottomGap));
  }
  setMinimumSize(1, 1);

  connect(&app_, &state::AppState::changed, this, [this] { render(); });
  connect(&app_, &QObject::destroyed, this, [this] {
    orphaned_ = true;
    watch_timer_->stop();
    hide();
    deleteLater();
  });
  watch_timer_ = new QTimer(this);
  watch_timer_->setInterval(50);
  connect(watch_timer_, &QTimer::timeout, this, [this] { on_tick(); });
  watch_timer_->start();
  render();
}

BarSize RecordBarView::wanted_size() const {
  const bool row = disk_row_shown(bar_phase(app_), app_.disk_warning.has_value());
  const std::string clock = state::format_elapsed(app_, now());
  BarSize size = estimate_record_bar_size(clock, row, labeled(app_), preparing_label());
  // A take's bar holds still under the pointer: its width is that of the widest clock and
  // counters of the take, set when it was built, whatever the numbers say now.
  if (take_width_ > 0) {
    const BarSize hour =
        estimate_record_bar_size("00:00:00", row, labeled(app_), preparing_label());
    size.width = std::max({size.width, hour.width, take_width_});
  }
  return size;
}

QString RecordBarView::layout_key() const {
  const BarPhase phase = bar_phase(app_);
  return QStringLiteral("%1/%2/%3/%4/%5")
      .arg(static_cast<int>(phase))
      .arg(labeled(app_) ? 1 : 0)
      .arg(theme::is_dark(app_.settings.general.theme) ? 1 : 0)
      .arg(disk_row_shown(phase, app_.disk_warning.has_value()) ? 1 : 0)
      .arg(QString::fromStdString(i18n::manager::lookup_message("common-stop")));
}

void RecordBarView::render() {
  if (orphaned_) return;
  const QString key = layout_key();
  if (key != built_key_) {
    built_key_ = key;
    build();
  }
  update_texts();
  place();
  const BarPhase phase = bar_phase(app_);
  if (fronting_phase(phase)) {
    if (!fronted_ && isVisible()) {
      x11::order_front_regardless(this);
      fronted_ = true;
    }
  } else {
    fronted_ = false;
  }
  update();
}

// Pieces the bar's parts share.
namespace record_bar_parts {

QToolButton* button(QWidget* tray, const theme::ThemePalette& p, qreal dpr, const char* id,
                    Icon icon, bool red, const QString& tip) {
  auto* b = new QToolButton(tray);
  b->setObjectName(QString::fromLatin1(id));
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(32, 32);
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoRaise(true);
  const QColor ink = theme::to_qcolor(p[red ? Role::OnAccent : Role::Text]);
  b->setIcon(QIcon(icons::icon_pixmap(icon, ink, 16, dpr)));
  b->setIconSize(QSize(16, 16));
  b->setAccessibleName(tip);
  theme::Rgba hover = p[red ? Role::Danger : Role::FillSubtle];
  hover.a *= 0.88f;
  b->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:16px;background:%1;}"
                                  "QToolButton:hover{background:%2;}")
                       .arg(theme::css_color(p[red ? Role::Danger : Role::FillSubtle]),
                            theme::css_color(hover)));
  widgets::install_chip_tip(
      b, [tip] { return tip; }, std::nullopt, p);
  return b;
}

QWidget* dot(int size, const theme::Rgba& colour, QWidget* parent) {
  auto* d = new QWidget(parent);
  d->setObjectName(QStringLiteral("record-bar-dot"));
  d->setFixedSize(size, size);
  d->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                       .arg(theme::css_color(colour))
                       .arg(size / 2));
  return d;
}

}  // namespace record_bar_parts

void RecordBarView::build() {
  using i18n::manager::t;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  const bool big = labeled(app_);
  const BarPhase phase = bar_phase(app_);
  const BarControls controls = controls_for(phase);

  if (content_ != nullptr) {
    // A button may be inside its own click: the old content goes after the event.
    content_->hide();
    content_->deleteLater();
  }
  countdown_ = nullptr;
  clock_ = bytes_ = fps_ = disk_text_ = nullptr;
  disk_row_ = nullptr;
  take_width_ = 0;
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column_->addWidget(content_);

  auto* tray = new QWidget(content_);
  tray->setObjectName(QStringLiteral("record-bar-tray"));
  auto* row = new QHBoxLayout(tray);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(8);
  column->addWidget(tray, 1);
  auto divider = [&] {
    auto* d = new QWidget(tray);
    d->setFixedSize(1, big ? 20 : 16);
    d->setStyleSheet(QStringLiteral("background:%1;").arg(theme::css_color(p[Role::Border])));
    row->addWidget(d);
  };

  // Left: hide while a take runs, else cancel.
  QPointer<RecordBarView> self(this);
  const qreal dpr = devicePixelRatioF();
  const bool hide = controls.left_is_hide;
  QToolButton* left =
      record_bar_parts::button(tray, p, dpr, "bar-left", hide ? Icon::EyeSlash : Icon::X, false,
                               t(hide ? "common-hide" : "common-cancel"));
  connect(left, &QToolButton::clicked, this, [self, phase] {
    if (self) self->on_left(phase);
  });
  row->addWidget(left);
  divider();

  // Centre by phase.
  QWidget* centre = build_centre(tray, phase);
  row->addWidget(centre, 1);
  divider();
  const int centre_width = centre->layout()->sizeHint().width();

  // The controls.
  QWidget* buttons = build_controls(tray, controls);
  row->addWidget(buttons);
  if (clock_ != nullptr) {
    // Margins, Hide, the dividers with their gaps, the counters and the controls.
    const int spacing = row->spacing();
    take_width_ = 10 + 32 + spacing + 1 + spacing + centre_width + spacing + 1 + spacing +
                  buttons->layout()->sizeHint().width() + 10;
  }

  // The disk-warning row.
  if (disk_row_shown(phase, app_.disk_warning.has_value())) column->addWidget(build_disk_row());
  content_->show();
}

// The centre of the tray: the countdown, "preparing", or the take's clock and counters.
QWidget* RecordBarView::build_centre(QWidget* tray, BarPhase phase) {
  using i18n::manager::t;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  const bool big = labeled(app_);
  auto* centre = new QWidget(tray);
  centre->setObjectName(QStringLiteral("record-bar-centre"));
  centre->setMinimumWidth(0);
  centre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* centre_row = new QHBoxLayout(centre);
  centre_row->setContentsMargins(0, 0, 0, 0);
  centre_row->setSpacing(big ? 10 : 8);
  if (phase == BarPhase::Countdown) {
    countdown_ = new QLabel(centre);
    countdown_->setObjectName(QStringLiteral("record-bar-countdown"));
    countdown_->setFont(mono(18, QFont::DemiBold));
    countdown_->setStyleSheet(
        QStringLiteral("color:%1;background:transparent;").arg(theme::css_color(p[Role::Accent])));
    centre_row->addWidget(countdown_);
  } else if (phase == BarPhase::Starting) {
    centre_row->addWidget(record_bar_parts::dot(8, p[Role::Accent], centre));
    QFont f = font();
    f.setPixelSize(12);
    auto* text = selectable_line(f, theme::to_qcolor(p[Role::TextSecondary]), centre);
    text->setObjectName(QStringLiteral("record-bar-preparing"));
    text->set_text(t("record-preparing").toStdString());
    centre_row->addWidget(text);
  } else if (phase == BarPhase::Recording || phase == BarPhase::Paused) {
    const theme::Rgba& dot_colour =
        p[phase == BarPhase::Recording ? Role::Danger : Role::TextMuted];
    centre_row->addWidget(record_bar_parts::dot(big ? 10 : 8, dot_colour, centre));
    // The counters can be selected and copied (the length or size of a take, for a report).
    const QColor secondary_ink = theme::to_qcolor(p[Role::TextSecondary]);
    clock_ = selectable_line(mono(big ? 20 : 15), theme::to_qcolor(p[Role::Text]), centre);
    clock_->setObjectName(QStringLiteral("record-bar-clock"));
    bytes_ = selectable_line(mono(big ? 10 : 11), secondary_ink, centre);
    bytes_->setObjectName(QStringLiteral("record-bar-bytes"));
    fps_ = selectable_line(mono(big ? 10 : 11), secondary_ink, centre);
    fps_->setObjectName(QStringLiteral("record-bar-fps"));
    // Each counter keeps the room of its widest text, so that no digit moves the others.
    hold_width(clock_, QStringLiteral("00:00:00"));
    hold_width(bytes_, QStringLiteral("9999.9 MB"));
    hold_width(fps_, QString::fromStdString(fps_line(59.94f, 9999)));
    if (big) {
      auto* stack = new QWidget(centre);
      auto* stack_column = new QVBoxLayout(stack);
      stack_column->setContentsMargins(0, 0, 0, 0);
      stack_column->setSpacing(1);
      stack_column->addWidget(clock_);
      auto* numbers = new QWidget(stack);
      auto* numbers_row = new QHBoxLayout(numbers);
      numbers_row->setContentsMargins(0, 0, 0, 0);
      numbers_row->setSpacing(8);
      numbers_row->addWidget(bytes_);
      numbers_row->addWidget(fps_);
      numbers_row->addStretch(1);
      stack_column->addWidget(numbers);
      centre_row->addWidget(stack);
    } else {
      centre_row->addWidget(clock_);
      centre_row->addWidget(bytes_);
      centre_row->addWidget(fps_);
    }
  }
  centre_row->addStretch(1);
  return centre;
}

// The take's controls: cancel while it starts, else pause, stop, re-record and discard.
QWidget* RecordBarView::build_controls(QWidget* tray, const BarControls& controls) {
  using i18n::manager::t;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  const qreal dpr = devicePixelRatioF();
  QPointer<RecordBarView> self(this);
  auto* buttons = new QWidget(tray);
  auto* buttons_row = new QHBoxLayout(buttons);
  buttons_row->setContentsMargins(0, 0, 0, 0);
  buttons_row->setSpacing(8);
  if (controls.cancel_start) {
    auto* b = record_bar_parts::button(tray, p, dpr, "bar-cancel-start", Icon::Stop, true,
                                       t("common-cancel-recording"));
    connect(b, &QToolButton::clicked, this, [self] {
      if (self) self->on_cancel_start();
    });
    buttons_row->addWidget(b);
  } else {
    auto* pause = controls.pause_continues
                      ? record_bar_parts::button(tray, p, dpr, "bar-pause", Icon::Play, false,
                                                 t("common-continue"))
                      : record_bar_parts::button(tray, p, dpr, "bar-pause", Icon::Pause, false,
                                                 t("common-pause"));
    connect(pause, &QToolButton::clicked, this, [self] {
      if (self) flow::toggle_pause(self->app_);
    });
    auto* stop =
        record_bar_parts::button(tray, p, dpr, "bar-stop", Icon::Stop, true, t("common-stop"));
    connect(stop, &QToolButton::clicked, this, [self] {
      if (self) self->on_stop();
    });
    auto* again = record_bar_parts::button(tray, p, dpr, "bar-rerecord", Icon::ArrowsClockwise,
                                           false, t("record-rerecord-tip"));
    connect(again, &QToolButton::clicked, this, [self] {
      if (self) state::request_rerecord(self->app_, now());
    });
    auto* trash = record_bar_parts::button(tray, p, dpr, "bar-discard-project", Icon::Trash, false,
                                           t("record-discard-project-tip"));
    connect(trash, &QToolButton::clicked, this, [self] {
      if (self) state::request_discard_project(self->app_);
    });
    for (QToolButton* b : {pause, stop, again, trash}) buttons_row->addWidget(b);
  }
  return buttons;
}

// The row under the tray that warns of a disk running full.
QWidget* RecordBarView::build_disk_row() {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  disk_row_ = new QWidget(content_);
  disk_row_->setObjectName(QStringLiteral("disk-warn"));
  disk_row_->setFixedHeight(26);
  auto* warn_row = new QHBoxLayout(disk_row_);
  warn_row->setContentsMargins(12, 0, 12, 8);
  warn_row->setSpacing(8);
  auto* icon = new QLabel(disk_row_);
  icon->setPixmap(icons::icon_pixmap(Icon::Warning, theme::to_qcolor(p[Role::Warning]), 14,
                                     devicePixelRatioF()));
  warn_row->addWidget(icon);
  QFont f = font();
  f.setPixelSize(11);
  disk_text_ = selectable_line(f, theme::to_qcolor(p[Role::Warning]), disk_row_);
  warn_row->addWidget(disk_text_, 1);
  return disk_row_;
}

void RecordBarView::update_texts() {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  const BarPhase phase = bar_phase(app_);
  const auto t = now();
  if (countdown_ != nullptr) countdown_->setText(QString::number(app_.countdown_left));
  if (clock_ != nullptr) clock_->set_text(state::format_elapsed(app_, t));
  if (bytes_ != nullptr) {
    bytes_->set_text(state::format_bytes(app_.recorded_bytes));
    set_text_colour(bytes_, theme::to_qcolor(p[Role::TextSecondary]));
  }
  if (fps_ != nullptr) {
    const vexil_app::live::LiveTelemetry t =
        app_.live ? app_.live->telemetry() : vexil_app::live::LiveTelemetry{};
    // A lowered rate shows in the warning colour and says why in its tip: the line itself keeps
    // the length the bar was built for.
    fps_->set_text(fps_line(app_.live_fps, t.dropped_frames));
    fps_->setToolTip(QString::fromStdString(fps_tip(t.lowered_fps, t.configured_fps)));
    const bool warn = fps_low(app_.live_fps) || t.lowered_fps.has_value();
    const Role ink = warn ? Role::Warning : Role::TextSecondary;
    set_text_colour(fps_, theme::to_qcolor(p[ink]));
    fps_->setProperty("warning", warn);
  }
  if (disk_text_ != nullptr && app_.disk_warning)
    disk_text_->set_text(app_.disk_warning->message());
  meter_visible_ = meter_shown(phase);
  meter_ = meter_fraction(state::elapsed_ms(app_, t), app_.estimated_minutes());
  tone_ = meter_tone(meter_);
}

void RecordBarView::place() {
  const BarSize size = wanted_size();
  const QSize now_size = this->size();
  const int w = recordings::capture_bar::placement_key(size.width);
  const int h = recordings::capture_bar::placement_key(size.height);
  const bool settled = now_size.width() == w && now_size.height() == h;
  if (!recordings::capture_bar::should_place(memo_, size.width, size.height, settled)) return;
  shell::dlog::log_line(place_log_line(size.width, size.height, now_size.width(), now_size.height(),
                                       bar_phase(app_), settled));
  QRect before = geometry();
  if (auto origin = x11::window_origin_on_root(this)) before.moveTopLeft(origin->toPoint());
  windows::style_bar_window(app_, this, static_cast<float>(size.width),
                            static_cast<float>(size.height));
  if (this->size() != QSize(w, h)) resize(w, h);
  // The bottom edge and the centre stay put: the warning row grows the bar upwards.
  if (before.size() != this->size())
    move(before.x() + (before.width() - width()) / 2, before.bottom() + 1 - height());
  if (placing_soon_) return;
  placing_soon_ = true;
  QPointer<RecordBarView> self(this);
  QTimer::singleShot(16, this, [self] {
    if (!self) return;
    self->placing_soon_ = false;
    self->render();
  });
}

void RecordBarView::on_tick() {
  if (orphaned_) return;
  WatchInput in;
  in.phase = bar_phase(app_);
  in.show_speaker_notes = app_.settings.recording.show_speaker_notes;
  in.session_camera = app_.live_camera;
  in.hide_camera_preview = app_.settings.recording.hide_camera_preview;
  in.camera_pip_open = !app_.camera_pip_window.isNull();
  const WatchEffects e = watch_.tick(in);
  if (e.hand_over) {
    QPointer<RecordBarView> self(this);
    shell::defer(this, [self] {
      if (!self) return;
      state::AppState& app = self->app_;
      shell::dlog::log_line("hand_over_to_capture_control_bar");
      if (app.record_bar_window.data() == self.data()) app.record_bar_window.clear();
      self->close();
      flow::switch_to_capture_control_bar(app);
    });
    return;
  }
  if (e.tick_recording) state::tick_recording(app_, now());
  if (e.sync_area_guide) flow::sync_area_guide(app_);
  if (e.close_helpers) {
    flow::close_area_guide(app_);
    flow::close_camera_pip(app_);
    flow::close_speaker_notes(app_);
  }
  if (e.open_speaker_notes) flow::open_speaker_notes(app_);
  if (e.close_speaker_notes && !app_.speaker_notes_window.isNull()) flow::close_speaker_notes(app_);
  if (e.open_camera_pip) flow::open_camera_pip(app_);
  if (e.close_camera_pip) flow::close_camera_pip(app_);
  if (e.rerender) render();
}

void RecordBarView::on_left(BarPhase drawn) {
  if (controls_for(drawn).left_is_hide) {
    // The take goes on without a bar until the bar is asked for again.
    app_.bars_hidden = true;
    if (app_.record_bar_window.data() == this) app_.record_bar_window.clear();
    close();
    return;
  }
  if (drawn == BarPhase::Countdown) {
    state::cancel_countdown(app_);
    app_.notify();
  } else if (drawn == BarPhase::Starting) {
    if (app_.phase != state::RecordPhase::Starting) return;
    app_.stop_requested = true;
    app_.notify();
  }
}

void RecordBarView::on_cancel_start() {
  if (app_.phase == state::RecordPhase::Countdown) {
    state::cancel_countdown(app_);
  } else if (app_.phase == state::RecordPhase::Starting) {
    app_.stop_requested = true;
  }
  app_.notify();
}

void RecordBarView::on_stop() {
  const auto phase = app_.phase;
  if (phase == state::RecordPhase::Recording || phase == state::RecordPhase::Paused) {
    if (phase == state::RecordPhase::Recording && app_.resumed_at) {
      // The running interval is closed before the save reads the active time.
      const auto t = now();
      if (t > *app_.resumed_at) {
        const auto ms = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(t - *app_.resumed_at).count());
        app_.active_ms = app_.active_ms > UINT64_MAX - ms ? UINT64_MAX : app_.active_ms + ms;
      }
      app_.resumed_at.reset();
    }
    flow::begin_save(app_);
  }
  app_.notify();
  flow::close_area_guide(app_);
  flow::close_camera_pip(app_);
}

void RecordBarView::paintEvent(QPaintEvent* /*event*/) {
  if (orphaned_) return;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = theme::to_qcolor(p[Role::PanelBackground]);
  if (!translucent_) fill.setAlpha(255);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 16, 16);
  painter.setClipPath(clip);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRect(rect());
  if (meter_visible_) {
    const QRectF track(0, height() - 2, width(), 2);
    painter.setBrush(theme::to_qcolor(p[Role::FillSubtle]));
    painter.drawRect(track);
    const Role ink = tone_ == MeterTone::Recording ? Role::Recording
                     : tone_ == MeterTone::Warning ? Role::Warning
                                                   : Role::Accent;
    painter.setBrush(theme::to_qcolor(p[ink]));
    painter.drawRect(QRectF(0, height() - 2, width() * static_cast<double>(meter_), 2));
  }
  painter.setClipping(false);
  painter.setPen(QPen(theme::to_qcolor(p[Role::Hairline]), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void RecordBarView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (translucent_) return;
  mask_rounded(this, 16);
}

void RecordBarView::mousePressEvent(QMouseEvent* event) {
  // Empty space of the window moves it.
  if (drag_window_on_press(event, this)) return;
  QWidget::mousePressEvent(event);
}

}  // namespace vexil_ui::windows::recordings::record_bar
