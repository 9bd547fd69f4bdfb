#include "vexil_ui/windows/recordings/capture_bar/menu.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/shot_delivery/load.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/shortcut_label.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/audio_menu.h"
#include "vexil_ui/windows/recordings/capture_bar/home_recent.h"
#include "vexil_ui/windows/recordings/capture_bar/menu_rows.h"
#include "vexil_ui/windows/screenshots/history/tasks.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/relative_time.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

namespace shot = vexil_app::screenshot;
using theme::Role;

constexpr std::size_t kHomeRows = 5;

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

constexpr int kListWidth = 300;
constexpr int kPreviewWidth = 272;
constexpr int kPreviewHeight = 216;
constexpr int kPreviewPicture = 180;
constexpr int kGap = 6;
const QSize kThumbnailBox(88, 56);
const char* const kThumbnailIn = "thumbnail-in";
const char* const kThumbnail = "thumbnail";
const char* const kPreview = "preview";
const char* const kPreviewLoading = "preview-loading";

// Shows the row's picture in its menu's preview while the pointer is on the row: the preview
// image once loaded (the first hover loads it on the pool, once), else the thumbnail.
class HoverPreview : public QObject {
 public:
  HoverPreview(QToolButton* row, std::filesystem::path path, QString caption)
      : QObject(row), path_(std::move(path)), caption_(std::move(caption)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Enter) return false;
    auto* row = static_cast<QToolButton*>(watched);
    show(row);
    if (row->property(kPreview).isValid() || row->property(kPreviewLoading).toBool()) return false;
    row->setProperty(kPreviewLoading, true);
    QPointer<HoverPreview> self(this);
    QPointer<QToolButton> weak(row);
    shell::in_background([path = path_, self, weak]() -> std::function<void()> {
      auto image = vexil_app::shot_delivery::load_thumbnail(path, kPreviewWidth, kPreviewPicture);
      auto picture = image ? render_bgra(std::move(*image)) : nullptr;
      return [self, weak, picture] {
        if (!self || !weak) return;
        // A file that does not load leaves the thumbnail; the next hover tries again.
        weak->setProperty(kPreviewLoading, false);
        if (!picture || picture->image.isNull()) return;
        weak->setProperty(kPreview, QPixmap::fromImage(picture->image));
        if (weak->isChecked()) self->show(weak);
      };
    });
    return false;
  }

 private:
  void show(QToolButton* row) {
    QPixmap picture = row->property(kPreview).value<QPixmap>();
    if (picture.isNull()) picture = row->property(kThumbnail).value<QPixmap>();
    if (auto* menu = qobject_cast<DropdownView*>(row->window()))
      menu->show_preview(picture, caption_, row);
  }

  std::filesystem::path path_;
  QString caption_;
};

// The thumbnail slot of a row: the picture fitted and centred in a rounded box of `box` colour.
QPixmap thumbnail_box(const QImage& picture, const QColor& box, qreal ratio) {
  QPixmap slot(kThumbnailBox * ratio);
  slot.setDevicePixelRatio(ratio);
  slot.fill(Qt::transparent);
  QPainter painter(&slot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(kThumbnailBox)), 6, 6);
  painter.setClipPath(clip);
  painter.fillRect(QRectF(QPointF(0, 0), QSizeF(kThumbnailBox)), box);
  if (!picture.isNull()) {
    const QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(kThumbnailBox), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF((kThumbnailBox.width() - fitted.width()) / 2,
                                     (kThumbnailBox.height() - fitted.height()) / 2),
                             fitted),
                      picture);
  }
  return slot;
}

// One row of the Home menu's shot list: the thumbnail (an empty box until it is in), then what
// and when on two lines; shown selected while its shot is previewed.
QToolButton* shot_row(QWidget* list, const std::filesystem::path& path, const QString& what,
                      const QString& when, const theme::ThemePalette& p) {
  auto* row = new QToolButton(list);
  row->setObjectName(QStringLiteral("shot-recent-") + QString::fromStdString(path.string()));
  row->setFocusPolicy(Qt::NoFocus);
  row->setCursor(Qt::PointingHandCursor);
  row->setCheckable(true);
  row->setFixedHeight(68);
  row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row->setAccessibleName(what + QStringLiteral(", ") + when);
  row->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:8px;}"
                                    "QToolButton:hover,QToolButton:checked{background:%1;}")
                         .arg(theme::css_color(p[Role::FillSubtle])));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(6, 6, 6, 6);
  line->setSpacing(10);
  auto* thumb = new QLabel(row);
  thumb->setObjectName(QStringLiteral("shot-thumb"));
  thumb->setFixedSize(kThumbnailBox);
  thumb->setPixmap(
      thumbnail_box({}, theme::to_qcolor(p[Role::FillSubtle]), list->devicePixelRatioF()));
  line->addWidget(thumb);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addStretch(1);
  const auto text_line = [&](const char* id, const QString& text, int size, Role colour) {
    auto* label = new QLabel(text, row);
    label->setObjectName(QString::fromLatin1(id));
    label->setStyleSheet(QStringLiteral("font-size:%1px;color:%2;background:transparent;")
                             .arg(size)
                             .arg(theme::css_color(p[colour])));
    texts->addWidget(label);
  };
  text_line("shot-what", what, 12, Role::Text);
  text_line("shot-when", when, 11, Role::TextMuted);
  texts->addStretch(1);
  line->addLayout(texts, 1);
  for (QLabel* label : row->findChildren<QLabel*>())
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return row;
}

// The row's thumbnail has been made: shown in its slot and kept for the preview.
void set_row_thumbnail(QToolButton* row, const QImage& picture, const theme::ThemePalette& p) {
  auto* thumb = row->findChild<QLabel*>(QStringLiteral("shot-thumb"));
  thumb->setPixmap(
      thumbnail_box(picture, theme::to_qcolor(p[Role::FillSubtle]), row->devicePixelRatioF()));
  row->setProperty(kThumbnail, QPixmap::fromImage(picture));
  row->setProperty(kThumbnailIn, true);
}

// "Area · 1440×900" and "Just now" of a shot.
QString shot_label(const shot::ShotEntry& e) {
  return QStringLiteral("%1 \u00b7 %2\u00d7%3")
      .arg(i18n::manager::t(mode_key(e.mode)))
      .arg(e.width)
      .arg(e.height);
}

void dismiss_menu(state::AppState& app) {
  close_dropdown(app);
  if (app.open_dropdown != state::DropdownKind::None) {
    app.open_dropdown = state::DropdownKind::None;
    app.notify();
  }
}

}  // namespace

DropdownView::DropdownView(state::AppState& app, DropdownKind kind, bool rehearsal)
    : app_(app), kind_(kind), rehearsal_(rehearsal) {
  setObjectName(QStringLiteral("bar-dropdown"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // A menu of the bar: out of the task bar.
  x11::keep_out_of_taskbar(this);
  setAttribute(Qt::WA_DeleteOnClose);
  translucent_ = x11::compositing_manager_running();
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(0);
  if (kind == DropdownKind::SysAudio) {
    column->setContentsMargins(8, 6, 6, 6);
    column->setSpacing(4);
    build_sys_audio_menu(app_, this, column, [&app] { dismiss_menu(app); });
    return;
  }
  if (kind == DropdownKind::Home && app_.capture_bar_mode == state::CaptureBarMode::Recording) {
    RecordingLister nothing;
    if (rehearsal_) nothing = [] { return std::vector<vexil_app::library::RecordingEntry>(); };
    QPointer<DropdownView> self(this);
    build_recent_recordings_menu(
        app_, this, column, [&app] { dismiss_menu(app); }, nothing,
        [self](std::size_t n) {
          if (self) self->take_listed(n);
        });
    return;
  }
  if (kind == DropdownKind::Home) build_shot_home(column);
}

void DropdownView::keep_edge(MenuEdge edge) { kept_edge_ = edge; }

void DropdownView::take_listed(std::size_t n) {
  listed_ = n;
  fit_content();
}

void DropdownView::fit_content() {
  if (rehearsal_) return;
  const SizeF size = dropdown_size(
      kind_, app_.capture_bar_mode == state::CaptureBarMode::Recording,
      app_.settings.recording.sys_audio_mode == vexil_app::settings::SysAudioMode::App,
      {listed_, previewing()});
  const QSize wanted(qRound(size.width), qRound(size.height));
  if (this->size() == wanted) return;
  const QRect g = geometry();
  const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  const QRect area = where != nullptr ? where->availableGeometry() : g;
  const RectF to = refit_dropdown(
      RectF{double(g.x()), double(g.y()), double(g.width()), double(g.height())}, size, kept_edge_,
      RectF{double(area.x()), double(area.y()), double(area.width()), double(area.height())});
  if (!translucent_) {
    // What it grows by shows the panel's colour, not the window manager's frame, till painted.
    QColor fill = theme::to_qcolor(theme::palette_for(app_.settings.general.theme)[Role::Surface]);
    fill.setAlpha(255);
    x11::set_exposed_fill(this, fill);
  }
  setGeometry(qRound(to.x), qRound(to.y), wanted.width(), wanted.height());
}

void DropdownView::build_shot_home(QVBoxLayout* column) {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  column->setContentsMargins(0, 0, 0, 0);
  // The list panel on the left; the preview, when shown, 6 to its right.
  auto* container = new QWidget(this);
  container->setObjectName(QStringLiteral("shot-home-menu"));
  column->addWidget(container);
  auto* line = new QHBoxLayout(container);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  auto* main = new QWidget(container);
  main->setObjectName(QStringLiteral("shot-home-main"));
  main->setFixedWidth(kListWidth);
  line->addWidget(main);
  line->addStretch(1);
  auto* rows = new QVBoxLayout(main);
  rows->setContentsMargins(6, 6, 6, 6);
  rows->setSpacing(0);
  shots_ = list_box(main, QStringLiteral("shot-home-list"), rows);
  auto* shot_rows = static_cast<QVBoxLayout*>(shots_->layout());
  // The history row sits at the bottom: the room kept while the list loads is above it.
  rows->addStretch(1);
  add_divider(rows, main, p);
  auto* history = check_row(main, QStringLiteral("shot-open-history"),
                            i18n::manager::t("shot-menu-history"), false, p);
  state::AppState& app = app_;
  QObject::connect(history, &QToolButton::clicked, history, [&app] {
    dismiss_menu(app);
    shell::defer(&app, [&app] { flow::open_shot_history(app); });
  });
  rows->addWidget(history);
  home_ = container;  // the preview pane joins it at the first hover

  widgets::fade_in_maybe_slide(container, QStringLiteral("bar-dd-shot-home"), false);
  if (rehearsal_) {
    // One row like a real one: nothing is listed or loaded.
    const auto now = uint64_t(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
    shot::ShotEntry e;
    e.mode = shot::ShotCaptureMode::Area;
    e.width = 1440;
    e.height = 900;
    shot_rows->addWidget(shot_row(shots_, "rehearsal.png", shot_label(e),
                                  QString::fromStdString(relative_time(now)), p));
    return;
  }
  shot_rows->addWidget(placeholder_line(shots_, QStringLiteral("shot-home-placeholder"),
                                        i18n::manager::t("common-loading"), p));
  load_shots();
}

void DropdownView::build_preview() {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  preview_ = new QWidget(home_);
  preview_->setObjectName(QStringLiteral("shot-home-preview"));
  auto* pane = new QVBoxLayout(preview_);
  pane->setContentsMargins(8, 8, 8, 8);
  pane->setSpacing(6);
  auto* image = new QLabel(preview_);
  image->setObjectName(QStringLiteral("shot-home-preview-image"));
  image->setFixedHeight(kPreviewPicture);
  image->setAlignment(Qt::AlignCenter);
  image->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;")
                           .arg(theme::css_color(p[Role::FillSubtle])));
  auto* caption = new QLabel(preview_);
  caption->setObjectName(QStringLiteral("shot-home-preview-caption"));
  // One line of the 208 a one-shot window leaves below the picture, whatever the font's leading.
  caption->setFixedHeight(14);
  caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  caption->setStyleSheet(QStringLiteral("font-size:11px;color:%1;background:transparent;")
                             .arg(theme::css_color(p[Role::TextSecondary])));
  pane->addWidget(image);
  pane->addWidget(caption);
  pane->addStretch(1);
  place_preview();
}

void DropdownView::place_preview() {
  // A window shorter than the pane (one shot) takes the difference from the picture, so the
  // caption keeps its padding inside the frame.
  const int pane = std::min(kPreviewHeight, height());
  preview_->setGeometry(kListWidth + kGap, 0, kPreviewWidth, pane);
  preview_->findChild<QLabel*>(QStringLiteral("shot-home-preview-image"))
      ->setFixedHeight(kPreviewPicture - (kPreviewHeight - pane));
}

void DropdownView::load_shots() {
  const std::filesystem::path folder = app_.settings.screenshot.screenshot_dir();
  const uint32_t retention =
      screenshots::history::retention_used(app_.settings.screenshot.history_retention_days);
  const QString empty = i18n::manager::t_arg(
      "shot-history-empty", "shortcut",
      keys::shortcut_label(app_.settings.shortcuts.screenshot.area, keys::ShortcutContext::Global)
          .toStdString());
  QPointer<DropdownView> self(this);
  shell::in_background([folder, retention, self, empty]() -> std::function<void()> {
    std::vector<shot::ShotEntry> entries =
        shot::ScreenshotLibrary::open(folder, retention).list_head_existing(kHomeRows);
    return [self, entries = std::move(entries), empty] {
      if (self) self->fill_shots(entries, empty);
    };
  });
}

void DropdownView::fill_shots(const std::vector<shot::ShotEntry>& entries, const QString& empty) {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  auto* rows = static_cast<QVBoxLayout*>(shots_->layout());
  clear_rows(rows);
  if (entries.empty())
    rows->addWidget(placeholder_line(shots_, QStringLiteral("shot-home-placeholder"), empty, p));
  for (const shot::ShotEntry& e : entries) {
    const QString when = QString::fromStdString(relative_time(e.created_unix));
    const QString what = shot_label(e);
    auto* row = shot_row(shots_, e.path, what, when, p);
    const screenshots::history::OpenRequest request{e.path, e.mode, e.capture_rect, e.baked};
    QObject::connect(row, &QToolButton::clicked, row, [this, request] {
      dismiss_menu(app_);
      screenshots::history::open_entry(app_, request, screenshots::history::OpenTarget::Editor, {});
    });
    // Resting on a row previews its shot beside the list.
    row->installEventFilter(
        new HoverPreview(row, e.path, what + QStringLiteral(" \u00b7 ") + when));
    rows->addWidget(row);
    // Thumbnails start together and land in their own rows.
    QPointer<QToolButton> weak_row(row);
    shell::in_background([path = e.path, weak_row, &p]() -> std::function<void()> {
      auto thumb = screenshots::history::make_thumbnail(path);
      return [thumb, weak_row, &p] {
        if (weak_row && thumb && !thumb->image.isNull())
          set_row_thumbnail(weak_row, thumb->image, p);
      };
    });
  }
  take_listed(std::min(entries.size(), kHomeRows));
}

bool DropdownView::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) activated_ = true;
  if (e->type() == QEvent::WindowDeactivate && activated_) {
    // A click elsewhere dismisses the menu; a menu already replaced by another leaves it be.
    QPointer<DropdownView> self(this);
    QTimer::singleShot(0, [self] {
      if (!self) return;
      state::AppState& app = self->app_;
      if (app.bar_dropdown_window.data() != self.data()) return;
      dismiss_menu(app);
    });
  }
  return QWidget::event(e);
}

void DropdownView::show_preview(const QPixmap& picture, const QString& caption,
                                const QWidget* row) {
  if (home_ == nullptr) return;
  // Built at the first hover: the menu's first paint does without it.
  if (preview_ == nullptr) build_preview();
  preview_->findChild<QLabel*>(QStringLiteral("shot-home-preview-caption"))->setText(caption);
  select_row(row);
  preview_->show();
  fit_content();
  // Scaled into the box as high as the window leaves it.
  auto* image = preview_->findChild<QLabel*>(QStringLiteral("shot-home-preview-image"));
  image->setPixmap(picture.isNull()
                       ? QPixmap()
                       : picture.scaled(kPreviewWidth - 16, image->maximumHeight(),
                                        Qt::KeepAspectRatio, Qt::SmoothTransformation));
  update();
}

void DropdownView::clear_preview() {
  if (preview_ == nullptr || preview_->isHidden()) return;
  preview_->hide();
  select_row(nullptr);
  fit_content();
  update();
}

void DropdownView::select_row(const QWidget* row) {
  if (shots_ == nullptr) return;
  for (QToolButton* r : shots_->findChildren<QToolButton*>()) r->setChecked(r == row);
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
  painter.setPen(QPen(theme::to_qcolor(p[Role::Hairline]), 1));
  QColor fill = theme::to_qcolor(p[Role::Surface]);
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
  if (preview_ != nullptr) place_preview();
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
  const QPointF origin = x11::window_origin_on_root(&bar).value_or(QPointF(bar.pos()));
  return QRectF(origin, QSizeF(bar.size()));
}

}  // namespace

void toggle_dropdown(state::AppState& app, QWidget& bar, DropdownKind kind) {
  toggle_dropdown(app, bar, kind, QCursor::pos().x() - bar_frame(bar).x());
}

void toggle_dropdown(state::AppState& app, QWidget& bar, DropdownKind kind, double click_x) {
  const auto was = app.open_dropdown;
  close_dropdown(app);
  if (was == kind) {
    app.open_dropdown = state::DropdownKind::None;
    app.notify();
    return;
  }
  app.open_dropdown = kind;
  app.notify();
  const bool record = app.capture_bar_mode == state::CaptureBarMode::Recording;
  const SizeF size = dropdown_size(
      kind, record,
      app.settings.recording.sys_audio_mode == vexil_app::settings::SysAudioMode::App);
  const QRectF b = bar_frame(bar);
  const PointF at = dropdown_origin(b.x(), b.y(), std::clamp(click_x, 0.0, b.width()), size.height);
  shell::dlog::log_line("capture_control_bar: menu " + std::to_string(static_cast<int>(kind)) +
                        " at " + shortest_number(at.x) + "," + shortest_number(at.y) + " (bar at " +
                        shortest_number(b.x()) + "," + shortest_number(b.y()) + ", click " +
                        shortest_number(click_x) + ")");
  auto* menu = new DropdownView(app, kind);
  menu->keep_edge(dropdown_kept_edge(b.y(), size.height));
  menu->setGeometry(static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(size.width),
                    static_cast<int>(size.height));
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

}  // namespace vexil_ui::windows::recordings::capture_bar
