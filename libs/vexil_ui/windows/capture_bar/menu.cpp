#include "vexil_ui/windows/capture_bar/menu.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "vexil_app/screenshot/history.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/shortcut_label.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/capture/flow.h"
#include "vexil_ui/windows/capture_bar/audio_menu.h"
#include "vexil_ui/windows/capture_bar/clean_menu.h"
#include "vexil_ui/windows/capture_bar/home_recent.h"
#include "vexil_ui/windows/core/defer.h"
#include "vexil_ui/windows/core/helpers.h"
#include "vexil_ui/windows/core/relative_time.h"
#include "vexil_ui/windows/core/window_functions.h"
#include "vexil_ui/windows/core/x11_win.h"
#include "vexil_ui/windows/shot_history/tasks.h"

namespace vexil_ui::windows::capture_bar {

namespace {

namespace shot = vexil_app::screenshot;

constexpr std::size_t kHomeRows = 5;

QString css(const theme::Rgba& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(qRound(c.r * 255))
      .arg(qRound(c.g * 255))
      .arg(qRound(c.b * 255))
      .arg(static_cast<double>(c.a));
}

const char* mode_key(shot::ShotCaptureMode mode) {
  switch (mode) {
    case shot::ShotCaptureMode::Area:
      return "common-area";
    case shot::ShotCaptureMode::Window:
      return "common-window";
    case shot::ShotCaptureMode::Scrolling:
      return "shot-panel-scrolling";
    default:
      return "common-fullscreen";
  }
}

const char* title_key(DropdownKind kind, bool record) {
  switch (kind) {
    case DropdownKind::SysAudio:
      return "record-chip-audio";
    case DropdownKind::CleanDesktop:
      return "record-clean-desktop";
    default:
      return record ? "capture-bar-home" : "shot-menu-history";
  }
}

constexpr int kListWidth = 300;
constexpr int kPreviewWidth = 272;
constexpr int kPreviewHeight = 216;

// Shows the row's picture in its menu's preview while the pointer is on the row.
class HoverPreview : public QObject {
 public:
  HoverPreview(QToolButton* row, QString caption) : QObject(row), caption_(std::move(caption)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Enter) return false;
    auto* row = static_cast<QToolButton*>(watched);
    if (auto* menu = qobject_cast<DropdownView*>(row->window()))
      menu->show_preview(row->icon().pixmap(QSize(256, 180)), caption_);
    return false;
  }

 private:
  QString caption_;
};

// One row of the Home menu's shot list: thumbnail, then when and what on two lines.
QToolButton* shot_row(QWidget* list, int index, const QString& label, const QString& text,
                      const QString& hover) {
  auto* row = new QToolButton(list);
  row->setObjectName(QStringLiteral("home-shot-%1").arg(index));
  row->setFocusPolicy(Qt::NoFocus);
  row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  row->setIconSize(QSize(64, 40));
  row->setFixedHeight(52);
  row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row->setText(label);
  row->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:8px;color:%1;"
                                    "text-align:left;padding:4px;}"
                                    "QToolButton:hover{background:%2;}")
                         .arg(text, hover));
  return row;
}

void dismiss_menu(state::AppState& app) {
  close_dropdown(app);
  if (app.open_dropdown != 0) {
    app.open_dropdown = 0;
    app.notify();
  }
}

}  // namespace

DropdownView::DropdownView(state::AppState& app, DropdownKind kind, bool rehearsal)
    : app_(app), kind_(kind), rehearsal_(rehearsal) {
  setObjectName(QStringLiteral("bar-dropdown"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);
  translucent_ = x11_win::compositing_manager_running();
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(4);
  if (kind == DropdownKind::SysAudio) {
    column->setContentsMargins(8, 6, 6, 6);
    build_sys_audio_menu(app_, this, column, [&app] { dismiss_menu(app); });
    return;
  }
  if (kind == DropdownKind::Home && app_.capture_bar_mode == state::CaptureBarMode::Recording) {
    column->setContentsMargins(6, 6, 6, 6);
    RecordingLister nothing;
    if (rehearsal_) nothing = [] { return std::vector<vexil_app::library::RecordingEntry>(); };
    build_recent_recordings_menu(app_, this, column, [&app] { dismiss_menu(app); }, nothing);
    return;
  }
  if (kind == DropdownKind::CleanDesktop) {
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    build_clean_desktop_menu(app_, this, column);
    column->addStretch(1);
    return;
  }
  auto* title = new QLabel(i18n::manager::t(
                               title_key(kind, app_.capture_bar_mode ==
                                                   state::CaptureBarMode::Recording)),
                           this);
  title->setStyleSheet(QStringLiteral("font-size:12px;font-weight:600;color:%1;padding:4px;")
                           .arg(css(p[9])));
  column->addWidget(title);
  if (kind == DropdownKind::Home && app_.capture_bar_mode == state::CaptureBarMode::Screenshot) {
    title->setFixedWidth(kListWidth - 16);
    build_history();
  }
  column->addStretch(1);
}

void DropdownView::build_history() {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  auto* list = new QWidget(this);
  list->setObjectName(QStringLiteral("home-shots"));
  list->setFixedWidth(kListWidth - 16);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  static_cast<QVBoxLayout*>(layout())->addWidget(list);
  if (rehearsal_) {
    // One row like a real one, with a thumbnail's worth of icon: nothing is listed or loaded.
    QPixmap thumb(64, 40);
    thumb.fill(theme::to_qcolor(p[3]));
    const auto now = uint64_t(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
    const QString label = QString::fromStdString(relative_time(now)) + QLatin1Char('\n') +
                          i18n::manager::t(mode_key(shot::ShotCaptureMode::Area)) +
                          QStringLiteral(" \u00b7 1440\u00d7900");
    auto* row = shot_row(list, 0, label, css(p[8]), css(p[3]));
    row->setIcon(QIcon(thumb));
    rows->addWidget(row);
    return;
  }
  const std::filesystem::path folder = app_.settings.screenshot.screenshot_dir();
  const uint32_t retention = shot_history::retention_used(app_.settings.screenshot.history_retention_days);
  QPointer<QWidget> weak(list);
  const QString empty = i18n::manager::t_arg(
      "shot-history-empty", "shortcut",
      keys::shortcut_label(app_.settings.shortcuts.screenshot.area, keys::ShortcutContext::Global)
          .toStdString());
  const QString text = css(p[8]);
  const QString muted = css(p[10]);
  const QString hover = css(p[3]);
  in_background([folder, retention, weak, empty, text, muted,
                 hover]() -> std::function<void()> {
    std::vector<shot::ShotEntry> entries =
        shot::ScreenshotLibrary::open(folder, retention).list_head_existing(kHomeRows);
    return [weak, entries = std::move(entries), empty, text, muted, hover] {
      if (!weak) return;
      auto* rows = static_cast<QVBoxLayout*>(weak->layout());
      if (entries.empty()) {
        auto* none = new QLabel(empty, weak);
        none->setObjectName(QStringLiteral("home-empty"));
        none->setWordWrap(true);
        none->setStyleSheet(QStringLiteral("color:%1;font-size:11px;padding:6px;").arg(muted));
        rows->addWidget(none);
        return;
      }
      int index = 0;
      for (const shot::ShotEntry& e : entries) {
        const QString when = QString::fromStdString(relative_time(e.created_unix));
        const QString what = QStringLiteral("%1 \u00b7 %2\u00d7%3")
                                 .arg(i18n::manager::t(mode_key(e.mode)))
                                 .arg(e.width)
                                 .arg(e.height);
        auto* row = shot_row(weak, index++, when + QLatin1Char('\n') + what, text, hover);
        const std::filesystem::path path = e.path;
        const auto mode = e.mode;
        const auto rect = e.capture_rect;
        const bool baked = e.baked;
        QObject::connect(row, &QToolButton::clicked, row, [path, mode, rect, baked] {
          state::AppState& app = state::app_state();
          dismiss_menu(app);
          shot_history::open_entry(app, {path, mode, rect, baked},
                                   shot_history::OpenTarget::Editor, {});
        });
        // Resting on a row previews its shot beside the list.
        const QString caption = what + QStringLiteral(" \u00b7 ") + when;
        row->installEventFilter(new HoverPreview(row, caption));
        rows->addWidget(row);
        // Thumbnails start together and land in their own rows.
        QPointer<QToolButton> weak_row(row);
        in_background([path, weak_row]() -> std::function<void()> {
          auto thumb = shot_history::make_thumbnail(path);
          return [thumb, weak_row] {
            if (weak_row && thumb && !thumb->image.isNull())
              weak_row->setIcon(QIcon(QPixmap::fromImage(thumb->image)));
          };
        });
      }
    };
  });
}

bool DropdownView::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) activated_ = true;
  if (e->type() == QEvent::WindowDeactivate && activated_) {
    // A click elsewhere dismisses the menu; a menu already replaced by another leaves it be.
    QPointer<DropdownView> self(this);
    QTimer::singleShot(0, [self] {
      if (!self || !state::has_app_state()) return;
      state::AppState& app = state::app_state();
      if (app.bar_dropdown_window.data() != self.data()) return;
      dismiss_menu(app);
    });
  }
  return QWidget::event(e);
}

void DropdownView::show_preview(const QPixmap& picture, const QString& caption) {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  if (preview_ == nullptr) {
    preview_ = new QWidget(this);
    preview_->setObjectName(QStringLiteral("shot-home-preview"));
    auto* column = new QVBoxLayout(preview_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    auto* image = new QLabel(preview_);
    image->setObjectName(QStringLiteral("shot-home-preview-image"));
    image->setFixedHeight(180);
    image->setAlignment(Qt::AlignCenter);
    image->setStyleSheet(
        QStringLiteral("background:%1;border-radius:8px;").arg(css(p[3])));
    auto* text = new QLabel(preview_);
    text->setObjectName(QStringLiteral("shot-home-preview-caption"));
    text->setStyleSheet(
        QStringLiteral("font-size:11px;color:%1;background:transparent;").arg(css(p[9])));
    column->addWidget(image);
    column->addWidget(text);
  }
  auto* image = preview_->findChild<QLabel*>(QStringLiteral("shot-home-preview-image"));
  image->setPixmap(picture.isNull() ? QPixmap()
                                    : picture.scaled(kPreviewWidth - 16, 180, Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
  preview_->findChild<QLabel*>(QStringLiteral("shot-home-preview-caption"))->setText(caption);
  preview_->setGeometry(kListWidth + 6, 0, kPreviewWidth, kPreviewHeight);
  preview_->show();
  if (width() != kListWidth + 6 + kPreviewWidth) resize(kListWidth + 6 + kPreviewWidth, height());
  update();
}

void DropdownView::clear_preview() {
  if (preview_ == nullptr || preview_->isHidden()) return;
  preview_->hide();
  resize(kListWidth, height());
  update();
}

bool DropdownView::previewing() const { return preview_ != nullptr && !preview_->isHidden(); }

void DropdownView::leaveEvent(QEvent* event) {
  clear_preview();
  QWidget::leaveEvent(event);
}

void DropdownView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    dismiss_menu(app_);
    return;
  }
  QWidget::keyPressEvent(e);
}

void DropdownView::paintEvent(QPaintEvent* /*event*/) {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(theme::to_qcolor(p[7]), 1));
  QColor fill = theme::to_qcolor(p[1]);
  painter.setBrush(fill);
  if (!previewing()) {
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    return;
  }
  // The list and the preview are two panels side by side.
  painter.drawRoundedRect(QRectF(0, 0, kListWidth, height()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                          12);
  painter.drawRoundedRect(QRectF(preview_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void DropdownView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (translucent_) return;
  if (!previewing()) return mask_rounded(this, 12);
  QPainterPath both;
  both.addRoundedRect(QRectF(0, 0, kListWidth, height()), 12, 12);
  both.addRoundedRect(QRectF(preview_->geometry()), 12, 12);
  setMask(QRegion(both.toFillPolygon().toPolygon()));
}

void rehearse_menu(state::AppState& app, DropdownKind kind) {
  const bool record = app.capture_bar_mode == state::CaptureBarMode::Recording;
  DropdownView menu(app, kind, true);
  const SizeF size = dropdown_size(kind, record, false);
  menu.resize(static_cast<int>(size.width), static_cast<int>(size.height));
  menu.ensurePolished();
  if (menu.layout() != nullptr) menu.layout()->activate();
  QPixmap sink(menu.size());
  sink.fill(Qt::transparent);
  menu.render(&sink);
}

void close_dropdown(state::AppState& app) {
  if (auto* open = qobject_cast<DropdownView*>(app.bar_dropdown_window.data())) open->close();
  app.bar_dropdown_window.clear();
}

namespace {

// Where the bar is on the screen, as the X server has it: Qt's idea of a managed tool window's
// position can be stale after the window manager placed or the user dragged it.
QRectF bar_frame(const QWidget& bar) {
  const QPointF origin = x11_win::window_origin_on_root(&bar).value_or(QPointF(bar.pos()));
  return QRectF(origin, QSizeF(bar.size()));
}

}  // namespace

void toggle_dropdown(QWidget& bar, DropdownKind kind) {
  toggle_dropdown(bar, kind, QCursor::pos().x() - bar_frame(bar).x());
}

void toggle_dropdown(QWidget& bar, DropdownKind kind, double click_x) {
  state::AppState& app = state::app_state();
  const auto was = static_cast<DropdownKind>(app.open_dropdown);
  close_dropdown(app);
  if (was == kind) {
    app.open_dropdown = 0;
    app.notify();
    return;
  }
  app.open_dropdown = static_cast<uint8_t>(kind);
  app.notify();
  const bool record = app.capture_bar_mode == state::CaptureBarMode::Recording;
  const SizeF size = dropdown_size(
      kind, record,
      app.settings.recording.sys_audio_mode == vexil_app::settings::SysAudioMode::App);
  const QRectF b = bar_frame(bar);
  const PointF at = dropdown_origin(b.x(), b.y(), std::clamp(click_x, 0.0, b.width()),
                                    size.height);
  shell::dlog::log_line("capture_control_bar: menu " + std::to_string(static_cast<int>(kind)) +
                        " at " + shortest_number(at.x) + "," + shortest_number(at.y) +
                        " (bar at " + shortest_number(b.x()) + "," + shortest_number(b.y()) +
                        ", click " + shortest_number(click_x) + ")");
  auto* menu = new DropdownView(app, kind);
  menu->setGeometry(static_cast<int>(at.x), static_cast<int>(at.y),
                    static_cast<int>(size.width), static_cast<int>(size.height));
  app.bar_dropdown_window = menu;
  menu->show();
  QPointer<DropdownView> weak(menu);
  // Activated after it is shown, so leaving it later dismisses it.
  QTimer::singleShot(0, menu, [weak] {
    if (weak) {
      weak->raise();
      weak->activateWindow();
    }
  });
}

}  // namespace vexil_ui::windows::capture_bar
