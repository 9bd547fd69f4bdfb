// The bar's tray: the row of chips rebuilt whenever the mode, the style, the source or the open
// menu changes: close, the mode pill, the sources, the screenshot modes or the audio chip,
// settings and Home. Each chip's click goes to the capture flow or a menu.
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/keys/shortcut_label.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

using theme::Role;
using vexil_app::settings::RecordBarStyle;
using vexil_app::settings::RecordSource;
using vexil_icons::Icon;

// Closes the bar's menu before a capture starts or another window opens.
void close_menu(state::AppState& app) {
  close_dropdown(app);
  if (app.open_dropdown != state::DropdownKind::None) {
    app.open_dropdown = state::DropdownKind::None;
    app.notify();
  }
}

}  // namespace

// The chips of the tray, a function per group, left to right.
namespace tray_chips {

std::optional<QString> caps_of(const std::string& binding) {
  QString text = keys::shortcut_label(binding, keys::ShortcutContext::Global);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// What every chip of one tray shares: its row, the palette and the bar's style.
struct Tray {
  QWidget* widget;
  QHBoxLayout* row;
  const theme::ThemePalette& p;
  bool labeled;
  qreal dpr;
  QString hover;

  QToolButton* button(const char* id, Icon icon, const QColor& colour, int w, int h, int radius,
                      const theme::Rgba* fill, const QString& label,
                      std::optional<QString> caps) const {
    auto* b = new QToolButton(widget);
    b->setObjectName(QString::fromLatin1(id));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(w, h);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setIcon(QIcon(icons::icon_pixmap(icon, colour, labeled && h > 40 ? 28 : 16, dpr)));
    b->setIconSize(labeled && h > 40 ? QSize(28, 28) : QSize(16, 16));
    b->setAccessibleName(label);
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:%1px;background:%2;}"
                                    "QToolButton:hover{background:%3;}")
                         .arg(radius)
                         .arg(fill ? theme::css_color(*fill) : QStringLiteral("transparent"))
                         .arg(hover));
    widgets::install_chip_tip(
        b, [label] { return label; }, std::move(caps), p);
    return b;
  }

  // A chip of the labeled style: its icon over its label, a chevron when it opens a menu.
  QToolButton* labeled_chip(const char* id, Icon icon, const QString& label, bool chevron,
                            const theme::Rgba* fill) const {
    const double w = plain_item_width(true, label.toStdString());
    auto* b = button(id, icon, theme::to_qcolor(p[Role::Text]),
                     static_cast<int>(w) + (chevron ? 14 : 0), 52, 10, fill, label, std::nullopt);
    b->setIcon(QIcon());
    auto* inner = new QHBoxLayout(b);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    auto* stack = widgets::chip_label_stack(icon, label, theme::to_qcolor(p[Role::Text]),
                                            static_cast<int>(w), 28, 10, b);
    stack->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(stack);
    if (chevron) {
      auto* c = widgets::chevron_slot(theme::to_qcolor(p[Role::Text]), b);
      c->setAttribute(Qt::WA_TransparentForMouseEvents);
      inner->addWidget(c);
    }
    return b;
  }

  void divider() const {
    auto* d = new QWidget(widget);
    d->setFixedSize(1, labeled ? 20 : 16);
    d->setStyleSheet(QStringLiteral("background:%1;").arg(theme::css_color(p[Role::Border])));
    row->addWidget(d);
  }
};

void add_close(const Tray& tray, CaptureBarView& view, const state::AppState& app) {
  using i18n::manager::t;
  const auto& p = tray.p;
  auto* close = tray.button("bar-close", Icon::X, theme::to_qcolor(p[Role::Text]), 32, 32, 16,
                            &p[Role::FillSubtle], t("common-close"),
                            caps_of(app.settings.shortcuts.recording.hide));
  QPointer<CaptureBarView> self(&view);
  QObject::connect(close, &QToolButton::clicked, &view, [self] {
    if (!self) return;
    shell::defer([app = QPointer<state::AppState>(&self->app())] {
      if (app) flow::hide_idle_capture_bar(*app);
    });
  });
  tray.row->addWidget(close);
}

// The mode pill with its one segment: back to screenshot mode.
void add_mode_pill(const Tray& tray, CaptureBarView& view, bool record) {
  using i18n::manager::t;
  const auto& p = tray.p;
  auto* pill = new QWidget(tray.widget);
  pill->setObjectName(QStringLiteral("mode-pill"));
  pill->setStyleSheet(QStringLiteral("#mode-pill{background:%1;border-radius:10px;}")
                          .arg(theme::css_color(p[Role::FillSubtle])));
  pill->setFixedSize(32, 22);
  auto* pill_box = new QVBoxLayout(pill);
  pill_box->setContentsMargins(2, 2, 2, 2);
  auto* shot = tray.button(
      "cap-shot", Icon::Camera, theme::to_qcolor(p[record ? Role::TextMuted : Role::Text]), 28, 18,
      6, record ? nullptr : &p[Role::FillActive], t("capture-mode-screenshot"), std::nullopt);
  shot->setIconSize(QSize(13, 13));
  shot->setIcon(QIcon(icons::icon_pixmap(
      Icon::Camera, theme::to_qcolor(p[record ? Role::TextMuted : Role::Text]), 13, tray.dpr)));
  QPointer<CaptureBarView> self(&view);
  QObject::connect(shot, &QToolButton::clicked, &view, [self] {
    if (!self) return;
    state::AppState& app = self->app();
    if (app.capture_bar_mode == state::CaptureBarMode::Screenshot) return;
    close_menu(app);
    app.capture_bar_mode = state::CaptureBarMode::Screenshot;
    app.open_dropdown = state::DropdownKind::None;
    app.notify();
  });
  pill_box->addWidget(shot);
  tray.row->addWidget(pill);
}

// The sources: in the record mode they open the pickers, else they take the screenshot.
void add_sources(const Tray& tray, CaptureBarView& view, const state::AppState& app, bool record) {
  using i18n::manager::t;
  const auto& p = tray.p;
  const auto& keys = app.settings.shortcuts;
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
  auto* segment = new QWidget(tray.widget);
  auto* segment_row = new QHBoxLayout(segment);
  segment_row->setContentsMargins(0, 0, 0, 0);
  segment_row->setSpacing(4);
  QPointer<CaptureBarView> self(&view);
  for (const Source& s : sources) {
    const bool selected = record && app.settings.last_source == s.source;
    const QString label = t(s.label);
    QToolButton* chip = nullptr;
    if (tray.labeled) {
      chip = tray.labeled_chip(s.id, s.icon, label, selected,
                               selected ? &p[Role::FillActive] : nullptr);
    } else {
      chip = tray.button(s.id, s.icon, theme::to_qcolor(p[Role::Text]), selected ? 40 : 32, 32, 8,
                         selected ? &p[Role::FillActive] : nullptr, label,
                         record ? std::nullopt : caps_of(*s.binding));
    }
    const RecordSource source = s.source;
    const flow::ShotHotkey hotkey = s.hotkey;
    QObject::connect(chip, &QToolButton::clicked, &view, [self, source, hotkey] {
      if (!self) return;
      state::AppState& app = self->app();
      if (app.capture_bar_mode == state::CaptureBarMode::Recording) {
        flow::open_source_picker(app, source);
        return;
      }
      close_menu(app);
      flow::dispatch_shot_hotkey(app, hotkey);
    });
    segment_row->addWidget(chip);
  }
  tray.row->addWidget(segment);
}

// The screenshot mode's other captures: the previous area and the scrolling capture.
void add_shot_modes(const Tray& tray, CaptureBarView& view, const state::AppState& app) {
  using i18n::manager::t;
  const auto& p = tray.p;
  const auto& keys = app.settings.shortcuts;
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
  QPointer<CaptureBarView> self(&view);
  for (const ModeChip& c : chips) {
    const QString label = t(c.label);
    QToolButton* chip = tray.labeled ? tray.labeled_chip(c.id, c.icon, label, false, nullptr)
                                     : tray.button(c.id, c.icon, theme::to_qcolor(p[Role::Text]),
                                                   32, 32, 8, nullptr, label, caps_of(*c.binding));
    const flow::ShotHotkey hotkey = c.hotkey;
    QObject::connect(chip, &QToolButton::clicked, &view, [self, hotkey] {
      if (!self) return;
      close_menu(self->app());
      flow::dispatch_shot_hotkey(self->app(), hotkey);
    });
    tray.row->addWidget(chip);
  }
}

// The record mode's audio chip: it opens the system audio menu, or the permissions without them.
void add_audio_chip(const Tray& tray, CaptureBarView& view, const state::AppState& app,
                    DropdownKind open_kind) {
  using i18n::manager::t;
  const auto& p = tray.p;
  const bool labeled = tray.labeled;
  const bool available = app.settings.last_source != RecordSource::IosDevice &&
                         app.permissions.screen_recording == state::PermissionState::Granted;
  const bool open = open_kind == DropdownKind::SysAudio;
  const QString label = t("record-chip-audio");
  const double w = std::clamp(label_estimate(label.toStdString()), 56.0, 136.0) + 14;
  const auto sys = app.settings.recording.sys_audio_mode;
  const Role colour = !available ? Role::TextMuted
                      : sys == vexil_app::settings::SysAudioMode::Off
                          ? (open ? Role::Text : Role::TextMuted)
                          : Role::Text;
  auto* chip = tray.button("media-sys", available ? Icon::MusicNote : Icon::MusicNoteSlash,
                           theme::to_qcolor(p[colour]), static_cast<int>(w), labeled ? 52 : 44, 10,
                           open ? &p[Role::FillActive] : nullptr, label, std::nullopt);
  chip->setIcon(QIcon());
  auto* inner = new QHBoxLayout(chip);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(0);
  auto* stack = widgets::chip_label_stack(available ? Icon::MusicNote : Icon::MusicNoteSlash, label,
                                          theme::to_qcolor(p[colour]), static_cast<int>(w) - 14,
                                          labeled ? 28 : 16, labeled ? 10 : 9, chip);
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
  QPointer<CaptureBarView> self(&view);
  QObject::connect(chip, &QToolButton::clicked, &view, [self] {
    if (!self) return;
    state::AppState& app = self->app();
    if (app.permissions.screen_recording != state::PermissionState::Granted) {
      flow::open_permissions(app, false);
      return;
    }
    toggle_dropdown(app, *self, DropdownKind::SysAudio);
  });
  tray.row->addWidget(chip);
}

// Settings and Home (History in the screenshot mode), at the right end.
void add_settings_and_home(const Tray& tray, CaptureBarView& view, const state::AppState& app,
                           bool record, DropdownKind open_kind) {
  using i18n::manager::t;
  const auto& p = tray.p;
  QPointer<CaptureBarView> self(&view);
  auto* settings = tray.button("bar-settings", Icon::Gear, theme::to_qcolor(p[Role::TextSecondary]),
                               32, 32, 16, &p[Role::FillSubtle], t("common-settings"),
                               caps_of(app.settings.shortcuts.recording.settings));
  QObject::connect(settings, &QToolButton::clicked, &view, [self, record] {
    if (!self) return;
    close_menu(self->app());
    // In the record mode the gear leads to the recording settings, not the window's first tab.
    shell::defer([app = QPointer<state::AppState>(&self->app()), record] {
      if (!app) return;
      if (record)
        flow::open_settings_tab(*app, std::string("recording"));
      else
        flow::open_settings(*app);
    });
  });
  tray.row->addWidget(settings);
  const bool home_open = open_kind == DropdownKind::Home;
  auto* home = tray.button("bar-home", record ? Icon::House : Icon::Clock,
                           theme::to_qcolor(p[home_open ? Role::Text : Role::TextSecondary]), 32,
                           32, 16, &p[Role::FillSubtle],
                           t(record ? "capture-bar-home" : "shot-menu-history"), std::nullopt);
  QObject::connect(home, &QToolButton::clicked, &view, [self] {
    if (self) toggle_dropdown(self->app(), *self, DropdownKind::Home);
  });
  tray.row->addWidget(home);
}

}  // namespace tray_chips

void CaptureBarView::build_tray() {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  const bool labeled = app_.settings.recording.bar_style == RecordBarStyle::Labeled;
  const bool record = app_.capture_bar_mode == state::CaptureBarMode::Recording;
  const auto open_kind = app_.open_dropdown;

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

  const tray_chips::Tray tray{
      tray_, row, p, labeled, devicePixelRatioF(), theme::css_color(p[Role::FillSubtle])};
  tray_chips::add_close(tray, *this, app_);
  tray_chips::add_mode_pill(tray, *this, record);
  tray.divider();
  tray_chips::add_sources(tray, *this, app_, record);
  tray.divider();
  if (!record)
    tray_chips::add_shot_modes(tray, *this, app_);
  else
    tray_chips::add_audio_chip(tray, *this, app_, open_kind);
  tray.divider();
  row->addStretch(1);
  tray_chips::add_settings_and_home(tray, *this, app_, record, open_kind);
  tray_->show();
}

}  // namespace vexil_ui::windows::recordings::capture_bar
