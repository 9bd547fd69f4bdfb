#include "vexil_ui/windows/shared/panels.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cmath>
#include <vector>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/label_keyboard.h"
#include "vexil_ui/windows/shared/placement.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/windows/shared/work_area.h"
#include "vexil_ui/x11/desktop.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {

namespace {

void mark_sharing(QWidget* window, bool shareable) {
  set_window_sharing(window, shareable ? SharingType::ReadOnly : SharingType::None);
}

// The window is one of ours on the X server's screen: on the main thread of an X11 application.
bool native(const QWidget* window) {
  return window != nullptr && window->isWindow() && x11::native_access();
}

QRectF visible_frame(const QWidget* window) {
  QScreen* screen = window->screen();
  return screen != nullptr ? QRectF(work_area(screen)) : QRectF();
}

QSize whole_size(float width, float height) {
  return {static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
}

// Without native access a bar or panel still gets its size (on its own thread only). Answers
// whether native access is there.
bool native_or_resize(QWidget* window, QSize wanted) {
  if (native(window)) return true;
  if (QThread::currentThread() == window->thread() && window->size() != wanted)
    window->resize(wanted);
  return false;
}

}  // namespace

std::optional<QRectF> screen_frames(double x, double y) {
  if (!x11::native_access()) return std::nullopt;
  std::vector<QRectF> screens;
  for (QScreen* s : QGuiApplication::screens()) screens.emplace_back(s->geometry());
  return placement::screen_holding({x, y}, screens);
}

void place_toast_window(QWidget* window) {
  if (!native(window) || window->screen() == nullptr) return;
  const QPointF at = placement::toast_in_visible_frame(visible_frame(window), window->size());
  window->move(clear_of_open_notices(window, QPoint(static_cast<int>(std::lround(at.x())),
                                                    static_cast<int>(std::lround(at.y())))));
  mark_sharing(window, current_sharing_flags().recording_active);
  x11::set_window_level(window, x11::kPanelLevel);
}

void place_overlay_window(QWidget* window, vexil_app::settings::ShotOverlayCorner corner,
                          double offset) {
  if (!native(window) || window->screen() == nullptr) return;
  const QPointF at =
      placement::overlay_origin(visible_frame(window), window->size(), corner, offset);
  window->move(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
  set_window_kind(window, vexil_capture::own_windows::Kind::ShotOverlay);
  mark_sharing(window, current_sharing_flags().recording_active);
  x11::set_window_level(window, x11::kPanelLevel);
}

void setup_badge_window(QWidget* window, const QRectF& target) {
  if (!native(window)) return;
  window->setGeometry(placement::badge_frame(target).toRect());
  set_window_kind(window, vexil_capture::own_windows::Kind::Shot);
  mark_sharing(window, current_sharing_flags().recording_active);
  x11::set_window_level(window, x11::kPanelLevel);
}

void style_bar_window(state::AppState& app, QWidget* window, float width, float height) {
  if (window == nullptr) return;
  const QSize wanted = whole_size(width, height);
  if (!native_or_resize(window, wanted)) return;
  if (window->size() != wanted) {
    // Resized around its centre, so the bar stays where the user left it.
    const QRect g = window->geometry();
    window->setGeometry(g.x() + (g.width() - wanted.width()) / 2,
                        g.y() + (g.height() - wanted.height()) / 2, wanted.width(),
                        wanted.height());
  }
  note_bar_window(app.sharing, static_cast<int64_t>(window->winId()));
  mark_sharing(window, sharing_flags(app.sharing).bar_shareable);
  x11::set_window_level(window, x11::kBarLevel);
}

bool set_up_bar_window(QWidget* bar) {
  bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                      Qt::WindowDoesNotAcceptFocus);
  // A bar, not a window of its own to the user: out of the task bar.
  x11::keep_out_of_taskbar(bar);
  bar->setAttribute(Qt::WA_ShowWithoutActivating);
  // The bar never takes focus: without this its buttons' tips would never show.
  bar->setAttribute(Qt::WA_AlwaysShowToolTips);
  bar->setAttribute(Qt::WA_DeleteOnClose);
  bar->setFocusPolicy(Qt::NoFocus);
  // But a Ctrl+C after selecting a label's text copies it.
  lend_keyboard_to_labels(bar);
  const bool translucent = x11::compositing_manager_running();
  if (translucent) bar->setAttribute(Qt::WA_TranslucentBackground);
  return translucent;
}

}  // namespace vexil_ui::windows
