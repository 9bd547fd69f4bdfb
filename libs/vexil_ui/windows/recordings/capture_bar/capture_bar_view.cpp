// The capture bar window itself: built from the state and rendered again on each change, sized
// and placed with its bottom edge kept, its watch, its painted rounded frame, dragging by
// empty space, and images dropped on it in screenshot mode.
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/recordings/capture_bar/drops.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"
#include "vexil_ui/windows/shared/drag.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/work_area.h"
#include "vexil_ui/x11/desktop.h"
#include "vexil_ui/x11/root_watch.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

using theme::Role;
using vexil_app::settings::RecordBarStyle;
using vexil_app::settings::RecordSource;

std::string utf8(const QString& s) { return s.toStdString(); }

bool recording_active(state::RecordPhase phase) { return phase != state::RecordPhase::Idle; }

}  // namespace

BarLabels current_labels() {
  using i18n::manager::t;
  return {utf8(t("common-fullscreen")),    utf8(t("common-window")),
          utf8(t("common-area")),          utf8(t("shot-panel-previous")),
          utf8(t("shot-panel-scrolling")), utf8(t("record-chip-audio"))};
}

CaptureBarView::CaptureBarView(state::AppState& app) : app_(app) {
  setObjectName(QStringLiteral("capture-control-bar-root"));
  setWindowTitle(i18n::manager::t("record-capture-bar-window-title"));
  translucent_ = windows::set_up_bar_window(this);
  // Pictures dropped on the bar open in the editor (screenshot mode).
  setAcceptDrops(true);
  setMinimumSize(180, 48);

  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  const SizeF size = wanted_size();
  resize(static_cast<int>(size.width), static_cast<int>(size.height));
  move_to_screen_bottom();
  // Any screen that changes size or room (RandR, a dock), comes or goes, or a new primary screen
  // takes the bar to the bottom edge of its screen: another monitor's change may move its own.
  auto follow = [this](QScreen* screen) {
    if (screen == nullptr) return;
    connect(screen, &QScreen::geometryChanged, this, [this] { move_to_screen_bottom(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { move_to_screen_bottom(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) follow(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen* screen) {
    follow(screen);
    move_to_screen_bottom();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this,
          [this] { QTimer::singleShot(0, this, [this] { move_to_screen_bottom(); }); });
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
          [this] { move_to_screen_bottom(); });
  // A framebuffer resized alone leaves Qt's screens as they were: the root window tells.
  x11::on_root_resized(this, [this] {
    move_to_screen_bottom();
    // A window manager fits its windows into the smaller root as well, from where they stood, and
    // its move may land after ours: for a moment the bar goes back where the program put it.
    refits_to_root_ = 2;
    QTimer::singleShot(2000, this, [this] { refits_to_root_ = 0; });
  });
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { follow_active_window(); });

  connect(&app_, &state::AppState::changed, this, [this] {
    render();
    apply(watch_.changed(recording_active(app_.phase),
                         app_.capture_bar_mode == state::CaptureBarMode::Recording));
  });
  // A state that goes first (tests, the end of the process) takes the bar with it.
  connect(&app_, &QObject::destroyed, this, [this] {
    hide();
    deleteLater();
  });
  // A camera plugged in or out adds or takes a device node: the permissions are probed then,
  // never on a clock.
  devices_ = new QFileSystemWatcher(this);
  devices_->addPath(QStringLiteral("/dev"));
  connect(devices_, &QFileSystemWatcher::directoryChanged, this, [this] { looked_at(); });
  render();
}

void CaptureBarView::move_to_screen_bottom() {
  // The screen the bar is on while it is still there, else the primary one.
  QScreen* screen = QGuiApplication::screenAt(geometry().center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The room the window manager leaves beside docks and panels, on every monitor.
  const QRect d = windows::work_area(screen);
  const PointF at = bar_origin(d.x(), d.y(), d.width(), d.height(), width(), height());
  place_at(QPoint(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))));
}

void CaptureBarView::place_at(QPoint at) {
  placed_at_ = at;
  move(at);
}

void CaptureBarView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (refits_to_root_ > 0 && placed_at_ && isVisible() && pos() != *placed_at_) {
    --refits_to_root_;
    move(*placed_at_);
    return;
  }
  if (!checking_placement_ || !placed_at_ || !isVisible() || pos() == *placed_at_) return;
  // The manager put the bar elsewhere than asked as it mapped it: asked once more, it keeps it.
  checking_placement_ = false;
  if (x11::window_manager_tiles()) move(*placed_at_);
}

// Our window the user works in (History, Settings, an editor) is not covered by the bar: while
// it has the keyboard and overlaps the bar, the bar leaves the stay-on-top layer and stands under
// it; once the keyboard is elsewhere (another program, or a window of ours clear of the bar) it
// is on top again.
void CaptureBarView::follow_active_window() {
  QWidget* active = nullptr;
  if (QWindow* focus = QGuiApplication::focusWindow())
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->windowHandle() == focus) active = window;
  const bool ours = active != nullptr && active != this && active->isVisible() &&
                    (active->windowType() == Qt::Window || active->windowType() == Qt::Dialog) &&
                    !active->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (active_ != (ours ? active : nullptr)) {
    if (!active_.isNull()) active_->removeEventFilter(this);
    active_ = ours ? active : nullptr;
    if (ours) active->installEventFilter(this);
  }
  const bool under = ours && isVisible() && active->frameGeometry().intersects(frameGeometry());
  QWindow* handle = windowHandle();
  if (under == under_active_ || handle == nullptr) return;
  under_active_ = under;
  handle->setFlag(Qt::WindowStaysOnTopHint, !under);
  x11::order_front_regardless(under ? active : this);
}

bool CaptureBarView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == active_) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize) follow_active_window();
    // Hidden or closed, it may still have the keyboard for a moment: asked again after.
    if (type == QEvent::Hide || type == QEvent::Close)
      QTimer::singleShot(0, this, [this] { follow_active_window(); });
  }
  return QWidget::eventFilter(watched, event);
}

SizeF CaptureBarView::wanted_size() const {
  const bool labeled = app_.settings.recording.bar_style == RecordBarStyle::Labeled;
  const bool screenshot = app_.capture_bar_mode == state::CaptureBarMode::Screenshot;
  SizeF size = estimate_bar_size(current_labels(), labeled, screenshot);
  size.height += extra_height({disk_row(), app_.incomplete.has_value(), bluetooth_row(),
                               app_.last_error.has_value(), wrapped_rows_height(size.width)});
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
  QColor fill =
      theme::to_qcolor(theme::palette_for(app_.settings.general.theme)[Role::PanelBackground]);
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
        self->app_.open_dropdown != state::DropdownKind::None) {
      self->rehearsed_modes_ &= static_cast<uint8_t>(~bit);  // another time
      return;
    }
    rehearse_menu(self->app_, kind);
  };
  QTimer::singleShot(250, this, [rehearse] { rehearse(DropdownKind::Home); });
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
  windows::style_bar_window(app_, this, static_cast<float>(size.width),
                            static_cast<float>(size.height));
  if (this->size() != QSize(placement_key(size.width), placement_key(size.height))) {
    resize(placement_key(size.width), placement_key(size.height));
  }
  // The bottom edge and the centre stay put: extra rows grow the bar upwards.
  if (before.size() != this->size()) {
    place_at(QPoint(before.x() + (before.width() - width()) / 2, before.bottom() + 1 - height()));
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

void CaptureBarView::looked_at() {
  apply(watch_.looked_at(recording_active(app_.phase), std::chrono::steady_clock::now()));
}

void CaptureBarView::apply(const WatchEffects& e) {
  if (e.hand_to_record_bar) {
    shell::defer(this, [this] { flow::switch_to_record_bar(app_); });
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
}

void CaptureBarView::paintEvent(QPaintEvent* /*event*/) {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = theme::to_qcolor(p[Role::PanelBackground]);
  if (!translucent_) fill.setAlpha(255);
  painter.setPen(QPen(theme::to_qcolor(drop_highlight_ ? p[Role::Accent] : p[Role::Hairline]), 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void CaptureBarView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  checking_placement_ = true;
  sync_exposed_fill();
  rehearse_menus_soon();
  looked_at();
}

void CaptureBarView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  looked_at();
}

void CaptureBarView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (translucent_) return;
  mask_rounded(this, 16);
}

void CaptureBarView::mousePressEvent(QMouseEvent* event) {
  // Where the user takes the bar is where it goes.
  checking_placement_ = false;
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
  if (refuse_own_drag(event)) return;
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
  if (refuse_own_drag(event)) return;
  if (app_.capture_bar_mode != state::CaptureBarMode::Screenshot) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  drop_files(app_, local_paths(event->mimeData()));
}

}  // namespace vexil_ui::windows::recordings::capture_bar
