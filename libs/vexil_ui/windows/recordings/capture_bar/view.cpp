#include "vexil_ui/windows/recordings/capture_bar/view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/keys/shortcut_label.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/drops.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

using vexil_app::settings::RecordBarStyle;
using vexil_app::settings::RecordSource;
using vexil_icons::Icon;
std::string utf8(const QString& s) { return s.toStdString(); }

QString css(const theme::Rgba& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(qRound(c.r * 255))
      .arg(qRound(c.g * 255))
      .arg(qRound(c.b * 255))
      .arg(static_cast<double>(c.a));
}

// Closes the bar's menu before a capture starts or another window opens.
void close_menu(state::AppState& app) {
  close_dropdown(app);
  if (app.open_dropdown != 0) {
    app.open_dropdown = 0;
    app.notify();
  }
}

bool recording_active(state::RecordPhase phase) { return phase != state::RecordPhase::Idle; }

}  // namespace

BarLabels current_labels() {
  using i18n::manager::t;
  return {utf8(t("common-fullscreen")),    utf8(t("common-window")),
          utf8(t("common-area")),          utf8(t("shot-panel-previous")),
          utf8(t("shot-panel-scrolling")), utf8(t("record-chip-audio")),
          utf8(t("record-clean-desktop"))};
}

CaptureBarView::CaptureBarView(state::AppState& app) : app_(app) {
  setObjectName(QStringLiteral("capture-control-bar-root"));
  setWindowTitle(QStringLiteral("Glimmet Capture Bar"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);
  setAcceptDrops(true);
  translucent_ = x11::compositing_manager_running();
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  setMinimumSize(180, 48);

  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  const SizeF size = wanted_size();
  resize(static_cast<int>(size.width), static_cast<int>(size.height));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect d = screen->geometry();
    const PointF at = bar_origin(d.x(), d.y(), d.width(), d.height(), size.width, size.height);
    move(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
  }

  connect(&app_, &state::AppState::changed, this, [this] { render(); });
  // A state that goes first (tests, the end of the process) takes the bar with it.
  connect(&app_, &QObject::destroyed, this, [this] {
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

SizeF CaptureBarView::wanted_size() const {
  const bool labeled = app_.settings.recording.bar_style == RecordBarStyle::Labeled;
  const bool screenshot = app_.capture_bar_mode == state::CaptureBarMode::Screenshot;
  const bool clean = !screenshot && app_.settings.last_source == RecordSource::Display;
  SizeF size = estimate_bar_size(current_labels(), labeled, screenshot, clean);
  size.height += extra_height({app_.disk_warning.has_value(), app_.incomplete.has_value(),
                               app_.bluetooth_mic_warning, app_.last_error.has_value()});
  return size;
}

QString CaptureBarView::layout_key() const {
  return QStringLiteral("%1/%2/%3/%4/%5/%6")
      .arg(static_cast<int>(app_.capture_bar_mode))
      .arg(static_cast<int>(app_.settings.recording.bar_style))
      .arg(static_cast<int>(app_.settings.last_source))
      .arg(static_cast<int>(app_.open_dropdown))
      .arg(theme::is_dark(app_.settings.general.theme) ? 1 : 0)
      .arg(QString::fromStdString(i18n::manager::lookup_message("common-area")));
}

void CaptureBarView::render() {
  const QString key = layout_key();
  if (key != built_key_) {
    built_key_ = key;
    build_tray();
  }
  sync_rows();
  sync_exposed_fill();
  place();
  update();
  rehearse_menus_soon();
}

void CaptureBarView::sync_exposed_fill() {
  // Without a compositor the bar is opaque: a strip it grows by shows its own colour, not the
  // window manager's frame, until it is painted.
  if (translucent_) return;
  QColor fill = theme::to_qcolor(
      theme::palette_for(app_.settings.general.theme)[theme::Role::PanelBackground]);
  fill.setAlpha(255);
  if (fill.rgba() == exposed_fill_ || !testAttribute(Qt::WA_WState_Created)) return;
  exposed_fill_ = fill.rgba();
  x11::set_exposed_fill(this, fill);
}

void CaptureBarView::rehearse_menus_soon() {
  const auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(app_.capture_bar_mode));
  if (!isVisible() || (rehearsed_modes_ & bit) != 0) return;
  rehearsed_modes_ |= bit;
  // A menu's first opening would pay for style sheets, fonts and glyphs before its first paint;
  // once the bar is up they are loaded ahead, one menu per turn so no turn blocks for long.
  QPointer<CaptureBarView> self(this);
  const state::CaptureBarMode mode = app_.capture_bar_mode;
  auto rehearse = [self, mode, bit](DropdownKind kind) {
    if (!self) return;
    if (!self->isVisible() || self->app_.capture_bar_mode != mode ||
        self->app_.open_dropdown != 0) {
      self->rehearsed_modes_ &= static_cast<uint8_t>(~bit);  // another time
      return;
    }
    rehearse_menu(self->app_, kind);
  };
  QTimer::singleShot(250, this, [rehearse] { rehearse(DropdownKind::Home); });
  if (mode == state::CaptureBarMode::Recording)
    QTimer::singleShot(400, this, [rehearse] { rehearse(DropdownKind::CleanDesktop); });
}

void CaptureBarView::build_tray() {
  using i18n::manager::t;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  const bool labeled = app_.settings.recording.bar_style == RecordBarStyle::Labeled;
  const bool record = app_.capture_bar_mode == state::CaptureBarMode::Recording;
  const auto& keys = app_.settings.shortcuts;
  const auto open_kind = static_cast<DropdownKind>(app_.open_dropdown);

  if (tray_ != nullptr) {
    // A chip may be inside its own click: the old tray goes after the event.
    tray_->hide();
    tray_->deleteLater();
  }
  tray_ = new QWidget(this);
  tray_->setObjectName(QStringLiteral("capture-control-bar-tray"));
  tray_->setFixedHeight(labeled ? 72 : 48);
  auto* row = new QHBoxLayout(tray_);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(8);
  column_->insertWidget(0, tray_);

  const QString hover = css(p[theme::Role::FillSubtle]);
  QPointer<CaptureBarView> self(this);
  auto button = [&](const char* id, Icon icon, const QColor& colour, int w, int h, int radius,
                    const theme::Rgba* fill, const QString& label, std::optional<QString> caps) {
    auto* b = new QToolButton(tray_);
    b->setObjectName(QString::fromLatin1(id));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(w, h);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setIcon(
        QIcon(icons::icon_pixmap(icon, colour, labeled && h > 40 ? 28 : 16, devicePixelRatioF())));
    b->setIconSize(labeled && h > 40 ? QSize(28, 28) : QSize(16, 16));
    b->setAccessibleName(label);
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:%1px;background:%2;}"
                                    "QToolButton:hover{background:%3;}")
                         .arg(radius)
                         .arg(fill ? css(*fill) : QStringLiteral("transparent"))
                         .arg(hover));
    widgets::install_chip_tip(
        b, [label] { return label; }, std::move(caps), p);
    return b;
  };
  auto labeled_chip = [&](const char* id, Icon icon, const QString& label, bool chevron,
                          const theme::Rgba* fill) {
    const double w = plain_item_width(true, utf8(label));
    auto* b = button(id, icon, theme::to_qcolor(p[theme::Role::Text]),
                     static_cast<int>(w) + (chevron ? 14 : 0), 52, 10, fill, label, std::nullopt);
    b->setIcon(QIcon());
    auto* inner = new QHBoxLayout(b);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    auto* stack = widgets::chip_label_stack(icon, label, theme::to_qcolor(p[theme::Role::Text]),
                                            static_cast<int>(w), 28, 10, b);
    stack->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(stack);
    if (chevron) {
      auto* c = widgets::chevron_slot(theme::to_qcolor(p[theme::Role::Text]), b);
      c->setAttribute(Qt::WA_TransparentForMouseEvents);
      inner->addWidget(c);
    }
    return b;
  };
  auto divider = [&] {
    auto* d = new QWidget(tray_);
    d->setFixedSize(1, labeled ? 20 : 16);
    d->setStyleSheet(QStringLiteral("background:%1;").arg(css(p[theme::Role::Divider])));
    row->addWidget(d);
  };
  auto caps_of = [](const std::string& binding) -> std::optional<QString> {
    QString text = keys::shortcut_label(binding, keys::ShortcutContext::Global);
    if (text.isEmpty()) return std::nullopt;
    return text;
  };

  // Close.
  auto* close =
      button("bar-close", Icon::X, theme::to_qcolor(p[theme::Role::Text]), 32, 32, 16,
             &p[theme::Role::FillSubtle], t("common-close"), caps_of(keys.recording.hide));
  connect(close, &QToolButton::clicked, this, [self] {
    if (!self) return;
    shell::defer([] { flow::hide_idle_capture_bar(state::app_state()); });
  });
  row->addWidget(close);

  // Mode pill with its one segment: back to screenshot mode.
  auto* pill = new QWidget(tray_);
  pill->setObjectName(QStringLiteral("mode-pill"));
  pill->setStyleSheet(QStringLiteral("#mode-pill{background:%1;border-radius:10px;}")
                          .arg(css(p[theme::Role::FillSubtle])));
  pill->setFixedSize(32, 22);
  auto* pill_box = new QVBoxLayout(pill);
  pill_box->setContentsMargins(2, 2, 2, 2);
  auto* shot = button("cap-shot", Icon::Camera,
                      theme::to_qcolor(p[record ? theme::Role::TextMuted : theme::Role::Text]), 28,
                      18, 6, record ? nullptr : &p[theme::Role::FillActive],
                      t("capture-mode-screenshot"), std::nullopt);
  shot->setIconSize(QSize(13, 13));
  shot->setIcon(QIcon(icons::icon_pixmap(
      Icon::Camera, theme::to_qcolor(p[record ? theme::Role::TextMuted : theme::Role::Text]), 13,
      devicePixelRatioF())));
  connect(shot, &QToolButton::clicked, this, [self] {
    if (!self) return;
    state::AppState& app = state::app_state();
    if (app.capture_bar_mode == state::CaptureBarMode::Screenshot) return;
    close_menu(app);
    app.capture_bar_mode = state::CaptureBarMode::Screenshot;
    app.open_dropdown = 0;
    app.notify();
  });
  pill_box->addWidget(shot);
  row->addWidget(pill);
  divider();

  // Source chips.
  struct Source {
    const char* id;
    Icon icon;
    const char* label;
    RecordSource source;
    flow::ShotHotkey hotkey;
    const std::string* binding;
  };
  const Source sources[] = {
      {"src-display", Icon::Monitor, "common-fullscreen", RecordSource::Display,
       flow::ShotHotkey::Fullscreen, &keys.screenshot.fullscreen},
      {"src-window", Icon::AppWindow, "common-window", RecordSource::Window,
       flow::ShotHotkey::Window, &keys.screenshot.window},
      {"src-area", Icon::Crop, "common-area", RecordSource::Area, flow::ShotHotkey::Area,
       &keys.screenshot.area},
  };
  auto* segment = new QWidget(tray_);
  auto* segment_row = new QHBoxLayout(segment);
  segment_row->setContentsMargins(0, 0, 0, 0);
  segment_row->setSpacing(4);
  for (const Source& s : sources) {
    const bool selected = record && app_.settings.last_source == s.source;
    const QString label = t(s.label);
    QToolButton* chip = nullptr;
    if (labeled) {
      chip = labeled_chip(s.id, s.icon, label, selected,
                          selected ? &p[theme::Role::FillActive] : nullptr);
    } else {
      chip = button(s.id, s.icon, theme::to_qcolor(p[theme::Role::Text]), selected ? 40 : 32, 32, 8,
                    selected ? &p[theme::Role::FillActive] : nullptr, label,
                    record ? std::nullopt : caps_of(*s.binding));
    }
    const RecordSource source = s.source;
    const flow::ShotHotkey hotkey = s.hotkey;
    connect(chip, &QToolButton::clicked, this, [self, source, hotkey] {
      if (!self) return;
      state::AppState& app = state::app_state();
      if (app.capture_bar_mode == state::CaptureBarMode::Recording) {
        if (source == RecordSource::Display) {
          flow::open_display_picker(app);
        } else if (source == RecordSource::Window) {
          flow::open_window_picker(app);
        } else {
          flow::open_area_picker(app);
        }
        return;
      }
      close_menu(app);
      flow::dispatch_shot_hotkey(app, hotkey);
    });
    segment_row->addWidget(chip);
  }
  row->addWidget(segment);
  divider();

  // Mode chips.
  if (!record) {
    struct ModeChip {
      const char* id;
      Icon icon;
      const char* label;
      flow::ShotHotkey hotkey;
      const std::string* binding;
    };
    const ModeChip chips[] = {
        {"shot-previous", Icon::Repeat, "shot-panel-previous", flow::ShotHotkey::PreviousArea,
         &keys.screenshot.previous},
        {"shot-scroll", Icon::ArrowDown, "shot-panel-scrolling", flow::ShotHotkey::Scrolling,
         &keys.screenshot.scrolling},
    };
    for (const ModeChip& c : chips) {
      const QString label = t(c.label);
      QToolButton* chip = labeled ? labeled_chip(c.id, c.icon, label, false, nullptr)
                                  : button(c.id, c.icon, theme::to_qcolor(p[theme::Role::Text]), 32,
                                           32, 8, nullptr, label, caps_of(*c.binding));
      const flow::ShotHotkey hotkey = c.hotkey;
      connect(chip, &QToolButton::clicked, this, [self, hotkey] {
        if (!self) return;
        close_menu(state::app_state());
        flow::dispatch_shot_hotkey(state::app_state(), hotkey);
      });
      row->addWidget(chip);
    }
  } else {
    const bool available = app_.settings.last_source != RecordSource::IosDevice &&
                           app_.permissions.screen_recording == state::PermissionState::Granted;
    const bool open = open_kind == DropdownKind::SysAudio;
    const QString label = t("record-chip-audio");
    const double w = std::clamp(label_estimate(utf8(label)), 56.0, 136.0) + 14;
    const auto sys = app_.settings.recording.sys_audio_mode;
    const theme::Role colour = !available ? theme::Role::TextMuted
                               : sys == vexil_app::settings::SysAudioMode::Off
                                   ? (open ? theme::Role::Text : theme::Role::TextMuted)
                                   : theme::Role::Text;
    auto* chip = button("media-sys", available ? Icon::MusicNote : Icon::MusicNoteSlash,
                        theme::to_qcolor(p[colour]), static_cast<int>(w), labeled ? 52 : 44, 10,
                        open ? &p[theme::Role::FillActive] : nullptr, label, std::nullopt);
    chip->setIcon(QIcon());
    auto* inner = new QHBoxLayout(chip);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    auto* stack = widgets::chip_label_stack(
        available ? Icon::MusicNote : Icon::MusicNoteSlash, label, theme::to_qcolor(p[colour]),
        static_cast<int>(w) - 14, labeled ? 28 : 16, labeled ? 10 : 9, chip);
    stack->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(stack);
    auto* chevron = widgets::chevron_slot(theme::to_qcolor(p[colour]), chip);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(chevron);
    if (!available) {
      auto* fade = new QGraphicsOpacityEffect(chip);
      fade->setOpacity(0.4);
      chip->setGraphicsEffect(fade);
    }
    connect(chip, &QToolButton::clicked, this, [self] {
      if (!self) return;
      state::AppState& app = state::app_state();
      if (app.permissions.screen_recording != state::PermissionState::Granted) {
        flow::open_permissions(app, false);
        return;
      }
      toggle_dropdown(*self, DropdownKind::SysAudio);
    });
    row->addWidget(chip);
  }
  divider();

  if (record && app_.settings.last_source == RecordSource::Display) {
    const QString label = t("record-clean-desktop");
    const bool lit = open_kind == DropdownKind::CleanDesktop;
    QToolButton* chip =
        labeled ? labeled_chip("clean-desktop", Icon::House, label, true,
                               lit ? &p[theme::Role::FillActive] : nullptr)
                : button("clean-desktop", Icon::House, theme::to_qcolor(p[theme::Role::Text]), 40,
                         32, 8, lit ? &p[theme::Role::FillActive] : nullptr, label, std::nullopt);
    connect(chip, &QToolButton::clicked, this, [self] {
      if (self) toggle_dropdown(*self, DropdownKind::CleanDesktop);
    });
    row->addWidget(chip);
    divider();
  }

  row->addStretch(1);
  auto* settings = button(
      "bar-settings", Icon::Gear, theme::to_qcolor(p[theme::Role::TextSecondary]), 32, 32, 16,
      &p[theme::Role::FillSubtle], t("common-settings"), caps_of(keys.recording.settings));
  connect(settings, &QToolButton::clicked, this, [self] {
    if (!self) return;
    close_menu(state::app_state());
    shell::defer([] { flow::open_settings(state::app_state()); });
  });
  row->addWidget(settings);
  const bool home_open = open_kind == DropdownKind::Home;
  auto* home =
      button("bar-home", record ? Icon::House : Icon::Clock,
             theme::to_qcolor(p[home_open ? theme::Role::Text : theme::Role::TextSecondary]), 32,
             32, 16, &p[theme::Role::FillSubtle],
             t(record ? "capture-bar-home" : "shot-menu-history"), std::nullopt);
  connect(home, &QToolButton::clicked, this, [self] {
    if (self) toggle_dropdown(*self, DropdownKind::Home);
  });
  row->addWidget(home);
  tray_->show();
}

void CaptureBarView::sync_rows() {
  using i18n::manager::t;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPointer<CaptureBarView> self(this);
  // The banner of an interrupted recording.
  if (app_.incomplete && banner_ == nullptr) {
    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("crash-recovery"));
    banner_->setFixedHeight(108);
    banner_->setAttribute(Qt::WA_StyledBackground);
    banner_->setStyleSheet(QStringLiteral("#crash-recovery{background:%1;border:1px solid %2;"
                                          "border-radius:10px;}")
                               .arg(css(p[theme::Role::FillSubtle]), css(p[theme::Role::Warning])));
    auto* box = new QVBoxLayout(banner_);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(8);
    auto* title = new QLabel(t("record-crash-title"), banner_);
    title->setStyleSheet(QStringLiteral("font-size:12px;font-weight:600;color:%1;border:none;")
                             .arg(css(p[theme::Role::Text])));
    box->addWidget(title);
    banner_body_ = new QLabel(banner_);
    banner_body_->setWordWrap(true);
    banner_body_->setStyleSheet(QStringLiteral("font-size:11px;color:%1;border:none;")
                                    .arg(css(p[theme::Role::TextSecondary])));
    box->addWidget(banner_body_);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* discard = new QPushButton(t("common-discard"), banner_);
    discard->setObjectName(QStringLiteral("recovery-discard"));
    discard->setFocusPolicy(Qt::NoFocus);
    discard->setStyleSheet(
        QStringLiteral("QPushButton{padding:6px 10px;border:none;"
                       "border-radius:8px;font-size:11px;background:%1;"
                       "color:%2;}")
            .arg(css(p[theme::Role::Surface]), css(p[theme::Role::TextSecondary])));
    auto* restore = new QPushButton(t("record-restore"), banner_);
    restore->setObjectName(QStringLiteral("recovery-restore"));
    restore->setFocusPolicy(Qt::NoFocus);
    restore->setStyleSheet(QStringLiteral("QPushButton{padding:6px 10px;border:none;"
                                          "border-radius:8px;font-size:11px;background:%1;"
                                          "color:%2;}")
                               .arg(css(p[theme::Role::Accent]), css(p[theme::Role::OnAccent])));
    connect(discard, &QPushButton::clicked, this, [self] {
      if (!self) return;
      state::discard_incomplete(state::app_state());
      state::app_state().notify();
    });
    connect(restore, &QPushButton::clicked, this, [self] {
      if (!self) return;
      state::recover_incomplete(state::app_state());
      state::app_state().notify();
    });
    buttons->addWidget(discard);
    buttons->addWidget(restore);
    box->addLayout(buttons);
    auto* margin = new QHBoxLayout();
    margin->setContentsMargins(10, 0, 10, 8);
    margin->addWidget(banner_);
    column_->insertLayout(1, margin);
  }
  if (!app_.incomplete && banner_ != nullptr) {
    banner_->hide();
    banner_->deleteLater();
    banner_ = nullptr;
    banner_body_ = nullptr;
  }
  if (banner_body_ != nullptr && app_.incomplete) {
    const auto& r = *app_.incomplete;
    banner_body_->setText(QString::fromStdString(i18n::manager::lookup_message(
        "record-crash-banner",
        {i18n::Arg("name", r.title), i18n::Arg("duration", clock_text(r.duration_ms)),
         i18n::Arg("size", state::format_bytes(r.size_bytes))})));
  }

  auto line = [&](QLabel*& label, const char* id, bool present, const QString& text,
                  theme::Role colour) {
    if (present && label == nullptr) {
      label = new QLabel(this);
      label->setObjectName(QString::fromLatin1(id));
      label->setContentsMargins(12, 0, 12, 8);
      label->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(css(p[colour])));
      column_->addWidget(label);
    }
    if (!present && label != nullptr) {
      label->hide();
      label->deleteLater();
      label = nullptr;
    }
    if (label != nullptr) label->setText(text);
  };
  line(disk_, "disk-warn", app_.disk_warning.has_value(),
       app_.disk_warning ? QString::fromStdString(app_.disk_warning->message()) : QString(),
       theme::Role::Warning);
  line(bluetooth_, "bt-mic-warn", app_.bluetooth_mic_warning, t("error-bluetooth-mic"),
       theme::Role::Warning);
  line(error_, "bar-error", app_.last_error.has_value(),
       app_.last_error ? QString::fromStdString(*app_.last_error) : QString(),
       theme::Role::Recording);
}

void CaptureBarView::place() {
  const SizeF size = wanted_size();
  const QSize now = this->size();
  const bool settled =
      now.width() == placement_key(size.width) && now.height() == placement_key(size.height);
  if (!should_place(memo_, size.width, size.height, settled)) return;
  shell::dlog::log_line(place_log_line(size.width, size.height, now.width(), now.height(),
                                       app_.capture_bar_mode == state::CaptureBarMode::Screenshot,
                                       settled));
  QRect before = geometry();
  if (auto origin = x11::window_origin_on_root(this)) before.moveTopLeft(origin->toPoint());
  windows::style_bar_window(this, static_cast<float>(size.width), static_cast<float>(size.height));
  if (this->size() != QSize(placement_key(size.width), placement_key(size.height))) {
    resize(placement_key(size.width), placement_key(size.height));
  }
  // The bottom edge and the centre stay put: extra rows grow the bar upwards.
  if (before.size() != this->size()) {
    move(before.x() + (before.width() - width()) / 2, before.bottom() + 1 - height());
    if (isVisible()) {
      // Painted at the new size in this turn: the window manager shows the new area as soon as
      // it has resized its frame, and a paint left for a later turn (after the tray's rebuild
      // and whatever else is queued) leaves it blank in the frame's grey till then. The
      // server's expose then only copies the backing store.
      repaint();
    }
  }
  if (placing_soon_) return;
  placing_soon_ = true;
  QPointer<CaptureBarView> self(this);
  QTimer::singleShot(16, this, [self] {
    if (!self) return;
    self->placing_soon_ = false;
    self->render();
  });
}

void CaptureBarView::on_tick() {
  const bool active = recording_active(app_.phase);
  const WatchEffects e =
      watch_.tick(active, app_.capture_bar_mode == state::CaptureBarMode::Recording);
  if (e.hand_to_record_bar) {
    shell::defer(this, [] {
      if (state::has_app_state()) flow::switch_to_record_bar(state::app_state());
    });
    return;
  }
  if (e.refresh_permissions) app_.refresh_permissions();
  if (e.speaker_notes_rule) {
    if (app_.settings.recording.show_speaker_notes) {
      flow::open_speaker_notes(app_);
    } else if (!app_.speaker_notes_window.isNull()) {
      flow::close_speaker_notes(app_);
    }
  }
  if (e.rerender) render();
}

void CaptureBarView::paintEvent(QPaintEvent* /*event*/) {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = theme::to_qcolor(p[theme::Role::PanelBackground]);
  if (!translucent_) fill.setAlpha(255);
  painter.setPen(
      QPen(theme::to_qcolor(drop_highlight_ ? p[theme::Role::Accent] : p[theme::Role::Border]), 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void CaptureBarView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  sync_exposed_fill();
  rehearse_menus_soon();
}

void CaptureBarView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (translucent_) return;
  mask_rounded(this, 16);
}

void CaptureBarView::mousePressEvent(QMouseEvent* event) {
  // Empty space of the window moves it.
  if (drag_window_on_press(event, this)) return;
  QWidget::mousePressEvent(event);
}

namespace {

std::vector<std::string> local_paths(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (mime == nullptr) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  return paths;
}

}  // namespace

void CaptureBarView::dragEnterEvent(QDragEnterEvent* event) {
  if (app_.capture_bar_mode != state::CaptureBarMode::Screenshot) {
    event->ignore();
    return;
  }
  const auto paths = local_paths(event->mimeData());
  drop_highlight_ = std::any_of(paths.begin(), paths.end(),
                                [](const std::string& p) { return is_droppable_image(p); });
  update();
  event->acceptProposedAction();
}

void CaptureBarView::dragLeaveEvent(QDragLeaveEvent* event) {
  drop_highlight_ = false;
  update();
  QWidget::dragLeaveEvent(event);
}

void CaptureBarView::dropEvent(QDropEvent* event) {
  drop_highlight_ = false;
  update();
  if (app_.capture_bar_mode != state::CaptureBarMode::Screenshot) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  drop_files(app_, local_paths(event->mimeData()));
}

}  // namespace vexil_ui::windows::recordings::capture_bar
