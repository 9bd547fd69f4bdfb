#include "vexil_ui/windows/screenshots/pin/shot_pin_view.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <system_error>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/settings/screenshot.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/pin/drag_file.h"
#include "vexil_ui/windows/shared/drag.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/keep_above.h"
#include "vexil_ui/x11/pointer.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::pin {

namespace {

namespace stdfs = std::filesystem;
using theme::Role;
using vexil_app::settings::ShotExportFormat;

constexpr int kResizeTickMs = 16;
constexpr int kEditHandOffMs = 32;

QRectF qrect(const FrameF& f) { return {f.x, f.y, f.width, f.height}; }

QColor colour(const theme::ThemePalette& p, Role role) { return theme::to_qcolor(p[role]); }

// Whether the left button is still down: the X server's pointer mask, which also sees a release
// that happened outside every window of ours; Qt's idea of the buttons without X.
bool left_button_down() {
  if (const std::optional<bool> held = x11::left_button_held()) return *held;
  return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

Qt::CursorShape edge_cursor(PinResizeEdge edge) {
  switch (edge) {
    case PinResizeEdge::Top:
    case PinResizeEdge::Bottom:
      return Qt::SizeVerCursor;
    case PinResizeEdge::Left:
    case PinResizeEdge::Right:
      return Qt::SizeHorCursor;
    case PinResizeEdge::TopLeft:
    case PinResizeEdge::BottomRight:
      return Qt::SizeFDiagCursor;
    case PinResizeEdge::TopRight:
    case PinResizeEdge::BottomLeft:
      return Qt::SizeBDiagCursor;
    case PinResizeEdge::None:
      break;
  }
  return Qt::OpenHandCursor;
}

bool dark_theme(const state::AppState* app) {
  using vexil_app::settings::ThemeMode;
  const ThemeMode mode = app ? app->settings.general.theme : ThemeMode::Dark;
  return &theme::palette_for(mode) == &theme::dark_palette();
}

}  // namespace

ShotPinView::SaveChooser& ShotPinView::save_chooser() {
  static SaveChooser chooser = [](QWidget* parent, const stdfs::path& folder,
                                  const QString& name) -> std::optional<stdfs::path> {
    const QString start = QString::fromStdString((folder / name.toStdString()).string());
    const QString chosen = QFileDialog::getSaveFileName(parent, QString(), start);
    if (chosen.isEmpty()) return std::nullopt;
    return stdfs::path(chosen.toStdString());
  };
  return chooser;
}

ShotPinView::ShotPinView(state::AppState& app, PinShot shot,
                         std::shared_ptr<const RenderImage> display, uint32_t display_width,
                         uint32_t display_height, std::shared_ptr<const RenderImage> sized)
    : app_(&app),
      shot_(std::move(shot)),
      display_(std::move(display)),
      sized_(std::move(sized)),
      display_width_(display_width),
      display_height_(display_height),
      opacity_(initial_opacity(last_pin_opacity())) {
  set_window_kind(this, vexil_capture::own_windows::Kind::ShotPin);
  setWindowTitle(i18n::manager::t("shot-pin-window-title"));
  setObjectName(QStringLiteral("shot-pin"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Never the active window, yet its buttons' tips show.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setMouseTracking(true);
  setMinimumSize(static_cast<int>(kMinWidth), static_cast<int>(kMinHeight));
  // Rounded corners and a faded image need a compositor; without one the corners are cut by a
  // mask and the image stays opaque.
  translucent_ = x11::compositing_manager_running();
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::OpenHandCursor);
  x11::keep_above_without_manager(this);
  // A picture laid over the desktop, not a program: out of the task bar and the pager.
  x11::keep_out_of_taskbar(this);
  resize_timer_.setInterval(kResizeTickMs);
  connect(&resize_timer_, &QTimer::timeout, this, [this] { resize_tick(); });
}

ShotPinView::~ShotPinView() = default;

void ShotPinView::set_display(std::shared_ptr<const RenderImage> display) {
  if (!display || display->image.isNull()) return;
  display_ = std::move(display);
  update();
}

int ShotPinView::drawn_width() const { return display_ ? display_->image.width() : 0; }

double ShotPinView::w() const { return view_size_.width > 1 ? view_size_.width : width(); }
double ShotPinView::h() const { return view_size_.height > 1 ? view_size_.height : height(); }

bool ShotPinView::bar_shown() const { return resize_edge_ != PinResizeEdge::None || hovered_; }

void ShotPinView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_size_ = {static_cast<double>(width()), static_cast<double>(height())};
  if (!translucent_) {
    mask_rounded(this, 8);
  }
}

void ShotPinView::paintEvent(QPaintEvent*) {
  if (!std::exchange(painted_, true)) emit first_painted();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF all(0, 0, width(), height());
  // Without a compositing manager the window's shape cuts the corners: the picture fills all of
  // it, where an antialiased edge inside the shape would blend the picture with the window's
  // light background into specks at each corner.
  if (translucent_ || mask().isEmpty()) {
    QPainterPath clip;
    clip.addRoundedRect(all, 8, 8);
    p.setClipPath(clip);
  } else {
    p.setClipRegion(mask());
  }
  // At the first size the image of exactly that many pixels is copied as it is; other sizes
  // scale the display copy.
  const QImage* image = display_ ? &display_->image : nullptr;
  const qreal ratio = devicePixelRatioF();
  if (sized_ && sized_->image.size() == QSize(qRound(width() * ratio), qRound(height() * ratio)))
    image = &sized_->image;
  if (image != nullptr && !image->isNull()) {
    p.setOpacity(translucent_ ? opacity_ : 1.0);
    p.drawImage(all, *image);
    p.setOpacity(1.0);
  }
  const theme::ThemePalette& pal =
      dark_theme(app_.data()) ? theme::dark_palette() : theme::light_palette();
  const double W = width(), H = height();
  const PinPart hover = hover_pos_
                            ? part_at(hover_pos_->x, hover_pos_->y, W, H, bar_shown(), std::nullopt)
                            : PinPart::None;
  // Close and edit: fixed dark squares whatever the theme.
  for (auto [part, icon] : {std::pair{PinPart::Close, vexil_icons::Icon::X},
                            std::pair{PinPart::Edit, vexil_icons::Icon::PencilSimple}}) {
    const QRectF r = qrect(part_frame(part, W, H));
    p.setPen(QPen(QColor(255, 255, 255, 34), 1));
    p.setBrush(hover == part ? QColor(0x1C, 0x1C, 0x22, 240) : QColor(0x08, 0x08, 0x0B, 216));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    icons::paint_icon(p, icon, QColor(255, 255, 255, 242),
                      QRectF(r.center() - QPointF(6.5, 6.5), QSizeF(13, 13)));
  }
  if (bar_shown()) {
    const QRectF bar = qrect(part_frame(PinPart::Bar, W, H));
    p.setPen(QPen(colour(pal, Role::Border), 1));
    p.setBrush(colour(pal, Role::PanelBackground));
    p.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    for (PinPart part : {PinPart::Drag, PinPart::ZoomOut, PinPart::ZoomIn}) {
      const QRectF r = qrect(part_frame(part, W, H));
      if (hover == part) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour(pal, Role::FillSubtle));
        p.drawRoundedRect(r, 6, 6);
      }
      if (part == PinPart::Drag) {
        icons::paint_icon(p, vexil_icons::Icon::HandGrabbing, colour(pal, Role::Text),
                          QRectF(r.center() - QPointF(7, 7), QSizeF(14, 14)));
      } else {
        p.setPen(colour(pal, Role::Text));
        p.drawText(r, Qt::AlignCenter,
                   part == PinPart::ZoomOut ? QStringLiteral("\u2212") : QStringLiteral("\uFF0B"));
      }
    }
    const QRectF track = qrect(part_frame(PinPart::Opacity, W, H));
    if (track.isEmpty()) return;  // the compact bar has no slider
    p.setPen(Qt::NoPen);
    p.setBrush(colour(pal, Role::FillSubtle));
    p.drawRoundedRect(QRectF(track.x(), track.center().y() - 2, track.width(), 4), 2, 2);
    // Without a compositing manager nothing shows through: the knob is muted (the choice is
    // still remembered for pins under a compositing manager) and a tooltip says why.
    p.setBrush(colour(pal, translucent_ ? Role::Accent : Role::TextMuted));
    p.drawEllipse(QRectF(track.x() + knob_offset(opacity_), track.center().y() - 6, 12, 12));
  }
}

void ShotPinView::mousePressEvent(QMouseEvent* event) {
  // Shown without the keyboard; once pressed the pin takes it, for Escape and Ctrl+W.
  if (QWindow* handle = windowHandle(); handle && !handle->isActive()) {
    handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    handle->requestActivate();
  }
  const QPointF pos = event->position();
  const double x = pos.x(), y = pos.y(), W = w(), H = h();
  const bool in_squares = in_close_square(x, y, W, H) || in_edit_square(x, y, W, H);
  if (event->button() == Qt::RightButton) {
    // A right press opens the menu at the press anywhere but on the two buttons.
    if (!in_squares) open_menu(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton || resize_edge_ != PinResizeEdge::None) return;
  hover_pos_ = PointF{x, y};
  pressed_ = part_at(x, y, W, H, bar_shown(), std::nullopt);
  // A control near the border (the compact form's lie 4 points in) takes the press, not the edge.
  if (!in_squares && (pressed_ == PinPart::None || pressed_ == PinPart::Bar)) {
    const PinResizeEdge edge = edge_at(x, y, W, H);
    if (edge != PinResizeEdge::None) {
      pressed_ = PinPart::None;
      begin_resize(edge);
      return;
    }
  }
  switch (pressed_) {
    case PinPart::Drag:
      drag_armed_ = true;
      prepare_drag_out();
      return;
    case PinPart::Opacity:
      set_opacity_from(x);
      return;
    case PinPart::None:
      // A click alone moves nothing: the move starts once the pointer has gone a drag distance.
      move_window_once_dragged(this, event->globalPosition().toPoint());
      return;
    default:
      return;  // buttons act on release over them
  }
}

void ShotPinView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  const std::optional<PointF> before = hover_pos_;
  const double W = w(), H = h();
  const PinResizeEdge edge_before =
      before ? edge_at(before->x, before->y, W, H) : PinResizeEdge::None;
  const PinPart part_before =
      before ? part_at(before->x, before->y, W, H, bar_shown(), std::nullopt) : PinPart::None;
  hover_pos_ = PointF{pos.x(), pos.y()};
  if (!hovered_ && rect().contains(pos.toPoint())) hovered_ = true;
  if (resize_edge_ != PinResizeEdge::None) {
    apply_resize(event->globalPosition());
    return;
  }
  const bool left = event->buttons().testFlag(Qt::LeftButton);
  if (left && pressed_ == PinPart::Opacity) set_opacity_from(pos.x());
  if (left && pressed_ == PinPart::Drag && drag_armed_) {
    drag_armed_ = false;
    begin_drag_out();
  }
  // Cursor: the edge under the pointer, a hand over the buttons.
  const bool squares =
      in_close_square(pos.x(), pos.y(), W, H) || in_edit_square(pos.x(), pos.y(), W, H);
  const PinResizeEdge edge = squares ? PinResizeEdge::None : edge_at(pos.x(), pos.y(), W, H);
  const PinPart part = part_at(pos.x(), pos.y(), W, H, bar_shown(), std::nullopt);
  const char* tip = tip_key(part, translucent_);
  setToolTip(tip != nullptr ? i18n::manager::t(tip) : QString());
  if (squares)
    setCursor(Qt::PointingHandCursor);
  else if (edge != PinResizeEdge::None)
    setCursor(edge_cursor(edge));
  else if (part == PinPart::Drag)
    setCursor(Qt::DragCopyCursor);
  else if (part != PinPart::None && part != PinPart::Bar)
    setCursor(Qt::PointingHandCursor);
  else
    setCursor(Qt::OpenHandCursor);
  if (edge != edge_before || part != part_before) update();
}

void ShotPinView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (resize_edge_ != PinResizeEdge::None) {
    end_resize();
    return;
  }
  const PinPart pressed = std::exchange(pressed_, PinPart::None);
  // A press on the handle that ends without a move leaves nothing armed.
  drag_armed_ = false;
  drag_pending_ = false;
  const QPointF pos = event->position();
  if (pressed != PinPart::None &&
      part_at(pos.x(), pos.y(), w(), h(), bar_shown(), std::nullopt) == pressed)
    run_part(pressed);
}

void ShotPinView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (!hovered_) {
    hovered_ = true;
    update();
  }
}

void ShotPinView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (hovered_) {
    hovered_ = false;
    hover_pos_.reset();
    update();
  }
}

void ShotPinView::run_part(PinPart part) {
  switch (part) {
    case PinPart::Close:
      return close_pin();
    case PinPart::Edit:
      return edit();
    case PinPart::ZoomOut:
      return zoom_by(0.8f);
    case PinPart::ZoomIn:
      return zoom_by(1.25f);
    case PinPart::Copy:
      return copy_image(false);
    case PinPart::CopyOriginal:
      if (shot_.original) copy_image(true);
      return;
    case PinPart::Save:
      return save_image_as(false);
    case PinPart::SaveOriginal:
      if (shot_.original) save_image_as(true);
      return;
    default:
      return;
  }
}

void ShotPinView::set_opacity_from(double x) {
  opacity_ = opacity_at(x);
  last_pin_opacity() = opacity_;
  update();
}

void ShotPinView::close_menu() {
  if (menu_) menu_->close();
}

void ShotPinView::open_menu(QPoint global) {
  close_menu();
  const theme::ThemePalette& pal =
      dark_theme(app_.data()) ? theme::dark_palette() : theme::light_palette();
  // A pop-up of its own: on a pin smaller than the menu every entry is still there to click.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("shot-pin-menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(
      QStringLiteral("QMenu{background:%1;border:1px solid %2;border-radius:10px;padding:6px;}"
                     "QMenu::item{color:%3;padding:7px 16px 7px 10px;border-radius:8px;"
                     "font-size:13px;font-weight:500;}"
                     "QMenu::item:disabled{color:%5;}"
                     "QMenu::item:selected{background:%4;}"
                     "QMenu::separator{height:1px;background:%6;margin:4px 6px;}")
          .arg(theme::css_color(pal[Role::Surface]), theme::css_color(pal[Role::BorderStrong]),
               theme::css_color(pal[Role::Text]), theme::css_color(pal[Role::FillActive]),
               theme::css_color(pal[Role::TextMuted]), theme::css_color(pal[Role::Border])));
  const bool has_original = shot_.original.has_value();
  const struct {
    PinPart part;
    const char* key;
    bool enabled;
  } entries[] = {{PinPart::Copy, "shot-pin-copy", true},
                 {PinPart::CopyOriginal, "shot-pin-copy-original", has_original},
                 {PinPart::Save, "shot-pin-save-as", true},
                 {PinPart::SaveOriginal, "shot-pin-save-original-as", has_original}};
  for (const auto& e : entries) {
    if (e.part == PinPart::Save) menu->addSeparator();
    QAction* action = menu->addAction(i18n::manager::t(e.key));
    action->setObjectName(QString::fromLatin1(e.key));
    action->setEnabled(e.enabled);
    // The command runs once the menu is gone: a save dialog does not open under it.
    const PinPart part = e.part;
    connect(action, &QAction::triggered, this,
            [this, part] { QTimer::singleShot(0, this, [this, part] { run_part(part); }); });
  }
  menu_ = menu;
  menu->popup(global);
}

void ShotPinView::begin_resize(PinResizeEdge edge) {
  const std::optional<QRectF> frame = x11::window_frame(this);
  const QRectF f = frame ? *frame : QRectF(geometry());
  resize_start_ = {f.x(), f.y(), f.width(), f.height()};
  resize_edge_ = edge;
  drag_armed_ = false;
  // The press grabs the pointer for this window; the timer also ends a resize whose release
  // went elsewhere.
  if (!resize_timer_.isActive()) resize_timer_.start();
  update();
}

void ShotPinView::apply_resize(QPointF global) {
  if (resize_edge_ == PinResizeEdge::None) return;
  const FrameF f = resize_frame(resize_edge_, resize_start_, global.x(), global.y(), display_width_,
                                display_height_);
  x11::set_window_frame(this, f.x, f.y, f.width, f.height);
  view_size_ = {f.width, f.height};
  zoom_ = zoom_for_size(display_width_, display_height_, view_size_);
  update();
}

void ShotPinView::resize_tick() {
  if (resize_edge_ == PinResizeEdge::None) {
    resize_timer_.stop();
    return;
  }
  if (!left_button_down()) return end_resize();
  apply_resize(QCursor::pos());
}

void ShotPinView::end_resize() {
  resize_edge_ = PinResizeEdge::None;
  resize_timer_.stop();
  update();
}

void ShotPinView::zoom_by(float factor) {
  const std::optional<QRectF> frame = x11::window_frame(this);
  const QRectF f = frame ? *frame : QRectF(geometry());
  // The room of every monitor the pin lies on: a pin across two keeps its corner where it is.
  QRect room;
  for (const QScreen* on : QGuiApplication::screens())
    if (QRectF(on->geometry()).intersects(f)) room |= on->availableGeometry();
  if (room.isEmpty()) {
    const QScreen* on = QGuiApplication::screenAt(f.center().toPoint());
    if (on == nullptr) on = QGuiApplication::primaryScreen();
    if (on != nullptr) room = on->availableGeometry();
  }
  FrameF screen;
  if (!room.isEmpty())
    screen = {double(room.x()), double(room.y()), double(room.width()), double(room.height())};
  const ZoomedFrame z =
      zoom_frame({f.x(), f.y(), w(), h()}, display_width_, display_height_, factor, screen);
  zoom_ = z.zoom;
  view_size_ = {z.frame.width, z.frame.height};
  x11::set_window_frame(this, z.frame.x, z.frame.y, z.frame.width, z.frame.height);
  update();
}

void ShotPinView::copy_image(bool original) {
  close_menu();
  if (app_.isNull()) return;
  std::optional<ShotImage> out = output_shot(shot_, original);
  if (!out) {
    open_shot_toast(i18n::manager::t("shot-pin-no-original"));
    return;
  }
  windows::copy_shot_to_clipboard(*app_, std::move(*out), true);
}

void ShotPinView::save_image_as(bool original) {
  close_menu();
  if (app_.isNull()) return;
  std::optional<ShotImage> out = output_shot(shot_, original);
  if (!out) {
    open_shot_toast(i18n::manager::t("shot-pin-no-original"));
    return;
  }
  const bool retina_1x = app_->settings.screenshot.retina_1x;
  const stdfs::path folder = app_->settings.screenshot.screenshot_dir();
  std::error_code ignored;
  stdfs::create_directories(folder, ignored);
  const std::optional<stdfs::path> path =
      save_chooser()(nullptr, folder, QString::fromStdString(suggested_name(original)));
  if (!path) return;
  shell::in_background(
      [shot = std::move(*out), path = *path, retina_1x]() -> std::function<void()> {
        const vexil_app::bgra::Image pixels = output_pixels(shot, retina_1x);
        const ShotExportFormat format =
            vexil_app::settings::shot_export_format_from_path(path).value_or(ShotExportFormat::Png);
        const bool ok = vexil_app::screenshot::save_image(path, pixels.pixels, pixels.width,
                                                          pixels.height, format, 90)
                            .ok();
        return [ok] { open_shot_toast(i18n::manager::t(ok ? "shot-saved" : "shot-failed")); };
      });
}

void ShotPinView::prepare_drag_out() {
  drag_file_.reset();
  const uint64_t generation = ++drag_generation_;
  std::optional<ShotImage> out = output_shot(shot_, false);
  if (!out || app_.isNull()) return;
  const bool retina_1x = app_->settings.screenshot.retina_1x;
  QPointer<ShotPinView> self(this);
  shell::in_background(
      [self, generation, shot = std::move(*out), retina_1x]() -> std::function<void()> {
        const vexil_app::bgra::Image pixels = output_pixels(shot, retina_1x);
        auto png = vexil_app::screenshot::encode_image(pixels.pixels, pixels.width, pixels.height,
                                                       ShotExportFormat::Png, 90);
        if (!png.ok()) return {};
        const stdfs::path folder = drag_folder();
        if (!prepare_drag_folder(folder).ok()) return {};
        auto path = write_drag_file(folder, *png);
        if (!path.ok()) return {};
        QByteArray bytes(reinterpret_cast<const char*>(png->data()),
                         static_cast<qsizetype>(png->size()));
        return [self, generation, path = *path, bytes = std::move(bytes)] {
          if (self.isNull() || self->drag_generation_ != generation) return;
          self->drag_file_ = DragFile{path, bytes};
          // A move that came before the file was ready starts the drag now.
          if (std::exchange(self->drag_pending_, false) && left_button_down())
            self->begin_drag_out();
        };
      });
}

void ShotPinView::begin_drag_out() {
  if (!drag_file_) {
    drag_pending_ = true;  // still being written: the drag starts when it is ready
    return;
  }
  QPixmap picture;
  if (display_ && !display_->image.isNull()) {
    const QSize size = drag_image_size(display_->image.size());
    picture = QPixmap::fromImage(
        display_->image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  const DragFile file = *drag_file_;
  pressed_ = PinPart::None;
  begin_image_drag(this, file.path, file.png, picture);
}

void ShotPinView::keyPressEvent(QKeyEvent* event) {
  // Escape or Ctrl+W closes the pin, as its close button does.
  if (event->matches(QKeySequence::Close) || event->key() == Qt::Key_Escape) {
    close_pin();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ShotPinView::close_pin() {
  close();
  if (!app_.isNull())
    shell::defer(app_.data(), [app = app_] {
      if (!app.isNull()) prune_shot_pins(*app);
    });
}

void ShotPinView::edit() {
  if (!editor_takes(shot_.height)) {
    open_shot_toast(i18n::manager::t("shot-annotate-too-tall"));
    return;
  }
  if (app_.isNull()) return;
  ShotImage shot = edit_shot(shot_);
  close();
  QTimer::singleShot(kEditHandOffMs, app_.data(), [app = app_, shot = std::move(shot)] {
    if (app.isNull()) return;
    prune_shot_pins(*app);
    flow::open_shot_annotate_for_image(*app, handed_image(shot));
  });
}

}  // namespace vexil_ui::windows::screenshots::pin
