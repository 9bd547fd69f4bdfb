#include "vexil_ui/windows/screenshots/window_picker/shot_window_picker_view.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "vexil_capture/accessibility.h"
#include "vexil_capture/still.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/still_redraw.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::window_picker {

namespace {

namespace sources = vexil_capture::sources;

struct Colors {
  QColor accent, pill, text;
};

Colors colors_for(vexil_app::settings::ThemeMode theme, const QPalette& palette) {
  const bool dark = theme == vexil_app::settings::ThemeMode::Dark ||
                    (theme == vexil_app::settings::ThemeMode::System &&
                     palette.color(QPalette::Window).lightness() < 128);
  if (dark) return {QColor(155, 140, 255), QColor(19, 19, 24), QColor(244, 244, 246)};
  return {QColor(108, 92, 231), QColor(255, 255, 255), QColor(29, 29, 31)};
}

const QColor MASK(0, 0, 0, 136);
const QColor TARGET_FILL(91, 140, 255, 24);

std::string describe(const HoverModel::Target& t) {
  std::ostringstream out;
  out << "capture under cursor rect=(" << t.rect.x << ", " << t.rect.y << ", " << t.rect.width
      << ", " << t.rect.height << "), target=";
  if (const auto* w = std::get_if<vexil_capture::CaptureTarget::Window>(&t.target.value))
    out << "Window(" << w->id << ")";
  else
    out << "Area";
  return out.str();
}

}  // namespace

ShotWindowPickerView::ShotWindowPickerView(state::AppState& app, QPointF display_origin,
                                           pickers::WindowPickerServices services)
    : PickerWindow(Kind::Window),
      app_(app),
      services_(std::move(services)),
      display_origin_(display_origin),
      window_origin_(display_origin) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Out of the window manager's hands, like the area picker's panels: a manager keeping its
  // windows clear of its own bars (fluxbox, i3) would move the panel off its display, and the
  // desktop under it would be drawn that far from where it is.
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                 Qt::X11BypassWindowManagerHint);
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::PickerPanel);
  // An overlay over the whole screen: out of the task bar.
  x11::keep_out_of_taskbar(this);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);  // the dwell menu follows the pointer
  if (services_.list_windows) model_.windows = services_.list_windows();
  if (services_.accessibility_trusted) {
    std::weak_ptr<bool> alive = alive_;
    auto ask = services_.accessibility_trusted;
    QPointer<ShotWindowPickerView> self(this);
    shell::in_background([ask, self] {
      const bool trusted = ask();
      return std::function<void()>([self, trusted] {
        if (self) {
          self->trusted_ = trusted;
          self->update();
        }
      });
    });
  }
  tick_.setInterval(16);
  connect(&tick_, &QTimer::timeout, this, [this] {
    if (refresh_hover()) update();
    tick_dwell();
  });
  tick_.start();
  // The list is read again once the panel is up, so windows that moved meanwhile are right.
  shell::defer(this, [this] { relist_windows(); });
}

ShotWindowPickerView::~ShotWindowPickerView() { *alive_ = false; }

void ShotWindowPickerView::relist_windows() {
  if (services_.list_windows) model_.windows = services_.list_windows();
  refresh_hover();
  update();
}

ChainLookup ShotWindowPickerView::async_lookup() {
  // The accessibility calls block up to 0.12 s each: they run on the worker pool, and an answer
  // applies only to the newest request while pointer and window still match.
  return [this](int32_t pid, uint64_t window, const Rect& frame, double x,
                double y) -> std::optional<vexil_capture::ElementChain> {
    const uint64_t generation = ++lookup_generation_;
    const Probe probe{static_cast<int32_t>(x), static_cast<int32_t>(y), window};
    auto lookup = services_.chain_lookup;
    QPointer<ShotWindowPickerView> self(this);
    shell::in_background([=] {
      auto chain = lookup(pid, window, frame, x, y);
      return std::function<void()>([=] {
        if (self && self->lookup_generation_ == generation &&
            self->model_.apply_chain(probe, chain))
          self->update();
      });
    });
    return std::nullopt;
  };
}

bool ShotWindowPickerView::refresh_hover() {
  // On X11 the window under the pointer is read from the whole window stack (milliseconds for a
  // few dozen windows): the tick takes the frontmost listed window at the pointer, the same
  // answer over the cached list, and the capture asks the server again.
  const std::optional<uint64_t> under;
  const auto pointer = services_.pointer ? services_.pointer() : std::nullopt;
  const bool shift = services_.shift_held && services_.shift_held();
  return model_.refresh(under, pointer, shift, trusted_, async_lookup());
}

std::optional<QRectF> ShotWindowPickerView::local_target() const {
  std::optional<QRectF> global;
  if (model_.element) {
    const auto a = element_area(*model_.element);
    global = QRectF(a.x, a.y, a.width, a.height);
  } else if (model_.hovered) {
    if (const WindowSource* w = model_.find(*model_.hovered))
      global = QRectF(std::round(w->x), std::round(w->y), w->width, w->height);
  }
  if (!global) return std::nullopt;
  return global->translated(-window_origin_);
}

void ShotWindowPickerView::showEvent(QShowEvent* event) {
  PickerWindow::showEvent(event);
  if (!fronted_) {
    fronted_ = true;
    x11::force_window_front(this);
  }
  setFocus();
}

void ShotWindowPickerView::closeEvent(QCloseEvent* event) {
  // The window manager's close, Alt+F4 or another client asking: the pickers end as by Escape, so
  // the windows they hid come back and nothing they armed outlives this panel.
  if (event->spontaneous() && services_.cancel) {
    event->ignore();
    services_.cancel();
    return;
  }
  PickerWindow::closeEvent(event);
}

void ShotWindowPickerView::paintEvent(QPaintEvent*) {
  if (auto on_screen = x11::view_rect_on_screen(this)) window_origin_ = *on_screen;
  QPainter painter(this);
  if (!still_.isNull()) painter.drawImage(QRectF(rect()), still_);
  const Colors c = colors_for(app_.settings.general.theme, palette());
  const auto target = local_target();
  std::optional<Rect> hole;
  if (target) hole = Rect{target->x(), target->y(), target->width(), target->height()};
  for (const Rect& m : pickers::screen_masks(hole, width(), height()))
    painter.fillRect(QRectF(m.x, m.y, m.width, m.height), MASK);
  if (target) {
    const QRectF frame = target->adjusted(-2, -2, 2, 2);
    painter.fillRect(frame, TARGET_FILL);
    painter.setPen(QPen(c.accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
  }
  QFont font = painter.font();
  font.setPointSizeF(12);
  painter.setFont(font);
  const QString hint = i18n::manager::t(hint_key(model_, trusted_));
  const QFontMetricsF metrics(font);
  const QRectF pill(24, 24, metrics.horizontalAdvance(hint) + 24, metrics.height() + 16);
  QPainterPath path;
  path.addRoundedRect(pill, 8, 8);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, c.pill);
  painter.setPen(c.text);
  painter.drawText(pill, Qt::AlignCenter, hint);
  paint_menu(painter);
}

void ShotWindowPickerView::capture_hovered() {
  std::optional<HoverModel::Target> target;
  flow::PickerStill frozen;
  const WindowSource* shown =
      model_.element || !model_.hovered ? nullptr : model_.find(*model_.hovered);
  if (shown && window_closed(shown->id)) {
    // The framed window closed under the picker: the frozen still holds what the user chose;
    // over the live desktop it is gone from the screen too, so the picker follows the new list.
    frozen = frozen_area({int32_t(std::round(shown->x)), int32_t(std::round(shown->y)),
                          uint32_t(shown->width), uint32_t(shown->height)});
    if (!frozen) {
      shell::dlog::log_line("shot window picker: window " + std::to_string(shown->id) + " closed");
      return relist_windows();
    }
    target = HoverModel::Target{vexil_capture::CaptureTarget{*frozen->rect}, *frozen->rect};
  } else {
    const auto under =
        services_.window_under_cursor ? services_.window_under_cursor() : std::nullopt;
    target = model_.target(under);
  }
  if (!target) return;
  app_.settings.screenshot.last_area = vexil_app::settings::CaptureArea{
      target->rect.x, target->rect.y, target->rect.width, target->rect.height};
  app_.write_settings();
  shell::dlog::log_line(describe(*target));
  state::AppState* app = &app_;
  const vexil_capture::CaptureTarget what = target->target;
  shell::defer([app, what, frozen] {
    close_shot_pickers(*app);
    flow::run_shot_capture_from(*app, what, frozen);
  });
}

bool ShotWindowPickerView::window_closed(uint64_t id) const {
  if (!services_.list_windows) return false;
  const auto listed = services_.list_windows();
  return std::none_of(listed.begin(), listed.end(),
                      [id](const WindowSource& w) { return w.id == id; });
}

std::shared_ptr<const flow::ShotImage> ShotWindowPickerView::frozen_area(
    const vexil_capture::CaptureTarget::Area& rect) const {
  if (still_.isNull()) return nullptr;
  // The still covers this panel's display; the part of the window on it is what was seen.
  const QRect local = QRect(rect.x, rect.y, int(rect.width), int(rect.height))
                          .translated(-display_origin_.toPoint())
                          .intersected(still_.rect());
  if (local.isEmpty()) return nullptr;
  const QImage part = still_.copy(local).convertToFormat(QImage::Format_ARGB32);
  auto image = std::make_shared<flow::ShotImage>();
  image->width = uint32_t(part.width());
  image->height = uint32_t(part.height());
  image->bgra.resize(size_t(image->width) * image->height * 4);
  for (int y = 0; y < part.height(); ++y)
    std::memcpy(image->bgra.data() + size_t(y) * image->width * 4, part.constScanLine(y),
                size_t(image->width) * 4);
  const QRect global = local.translated(display_origin_.toPoint());
  image->rect = vexil_capture::CaptureTarget::Area{global.x(), global.y(), uint32_t(global.width()),
                                                   uint32_t(global.height())};
  return image;
}

void ShotWindowPickerView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::RightButton) {
    if (services_.cancel) services_.cancel();
    return update();
  }
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  if (press_menu(p)) return;
  if (!trusted_ && (model_.shift_down || model_.element_requested) && p.x() >= 16 && p.x() <= 460 &&
      p.y() >= 16 && p.y() <= 64) {
    vexil_capture::open_accessibility_settings();  // the pill's zone: no settings pane here
    return;
  }
  capture_hovered();
}

void ShotWindowPickerView::keyPressEvent(QKeyEvent* event) {
  if (key_menu(*event)) return event->accept();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return capture_hovered();
    case Qt::Key_Escape:
      event->accept();
      if (services_.cancel) services_.cancel();
      return update();
    default:
      return PickerWindow::keyPressEvent(event);
  }
}

void ShotWindowPickerView::wheelEvent(QWheelEvent* event) {
  event->accept();
  const auto pointer = services_.pointer ? services_.pointer() : std::nullopt;
  if (!pointer) return;
  const double dx = pointer->x - window_origin_.x(), dy = pointer->y - window_origin_.y();
  if (dx < -8 || dy < -8 || dx > width() + 8 || dy > height() + 8) return;
  if (event->phase() == Qt::ScrollEnd) return model_.scroll.end_of_gesture();
  if (!trusted_) {
    model_.element_requested = true;
    return update();
  }
  std::optional<Step> step;
  if (!event->pixelDelta().isNull()) {
    step = model_.scroll.pixels(static_cast<float>(event->pixelDelta().y()));
  } else {
    step = model_.scroll.lines(static_cast<float>(event->angleDelta().y()) / 120.0f);
  }
  if (!step) return;
  // Qt's deltas are positive with the wheel turned away from the user: turning it towards the
  // user walks inward.
  if (!model_.element_chain.empty()) {
    if (model_.step(*step, pointer, services_.chain_lookup)) update();
    return;
  }
  // Entering element mode asks for the chain on the worker pool; the step applies when the
  // answer comes back for the same window.
  const WindowSource* w = model_.hovered ? model_.find(*model_.hovered) : nullptr;
  if (w == nullptr || !services_.chain_lookup) return;
  const uint64_t generation = ++lookup_generation_;
  const uint64_t window = w->id;
  const int32_t pid = w->pid;
  const Rect frame{w->x, w->y, double(w->width), double(w->height)};
  auto lookup = services_.chain_lookup;
  QPointer<ShotWindowPickerView> self(this);
  const Step walk = *step;
  shell::in_background([=] {
    auto chain = lookup(pid, window, frame, pointer->x, pointer->y);
    return std::function<void()>([=] {
      if (!self || self->lookup_generation_ != generation || self->model_.hovered != window ||
          !self->model_.element_chain.empty())
        return;
      auto answer = [chain](int32_t, uint64_t, const Rect&, double, double) { return chain; };
      if (self->model_.step(walk, pointer, answer)) self->update();
    });
  });
}

void open_window_picker_panels(state::AppState& app,
                               std::function<pickers::WindowPickerServices()> services) {
  close_shot_pickers(app);
  // Without a compositing manager a translucent panel is drawn opaque: the panels paint frozen
  // stills, each taken before any panel maps.
  const pickers::WindowPickerServices probe = services();
  const bool live = probe.compositing && probe.compositing();
  std::vector<QImage> stills;
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (!live && probe.still) {
    // Our windows stay out of the stills (and come back before the panels map over them); ours
    // that stay (tiles) draw what they uncovered before the grabs hold this thread.
    const StillExclusion hidden = hide_excluded_redrawing_the_rest();
    for (QScreen* screen : screens) stills.push_back(probe.still(screen->geometry()));
  }
  for (qsizetype i = 0; i < screens.size(); ++i) {
    const QRect g = screens[i]->geometry();
    pickers::WindowPickerServices s = services();
    if (!s.cancel)
      s.cancel = [&app] {
        // While the monitors are armed the watch closes every picker on its next tick.
        if (picker_monitors::picker_right_click()) return;
        shell::defer([&app] { close_shot_pickers(app); });
      };
    auto* view = new ShotWindowPickerView(app, QPointF(g.topLeft()), std::move(s));
    if (live) {
      view->setAttribute(Qt::WA_TranslucentBackground, true);
    } else if (size_t(i) < stills.size()) {
      if (stills[size_t(i)].isNull())
        shell::dlog::warn("shot window picker: no still of display " + std::to_string(i));
      view->set_still(std::move(stills[size_t(i)]));
    }
    view->setGeometry(g);
    x11::set_window_level(view);
    view->show();
    app.shot_window_pickers.push_back(view);
  }
}

}  // namespace vexil_ui::windows::screenshots::window_picker
