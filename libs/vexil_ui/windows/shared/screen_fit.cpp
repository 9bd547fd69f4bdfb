#include "vexil_ui/windows/shared/screen_fit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace vexil_ui::windows::screen_fit {

namespace {

constexpr char kFollowsScreens[] = "vexil_follows_screens";

int64_t overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : int64_t{both.width()} * both.height();
}

// The squared distance between the centres of two rectangles.
int64_t distance(const QRect& a, const QRect& b) {
  const QPoint d = a.center() - b.center();
  return int64_t{d.x()} * d.x() + int64_t{d.y()} * d.y();
}

// `at` moved so that `length` from it lies within [low, low + room); the low edge when it cannot.
int within(int at, int length, int low, int room) {
  return std::max(low, std::min(at, low + room - length));
}

std::vector<QRect> visible_frames() {
  std::vector<QRect> frames;
  for (QScreen* screen : QGuiApplication::screens()) frames.push_back(screen->availableGeometry());
  return frames;
}

void fit_all() {
  const std::vector<QRect> screens = visible_frames();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || !window->property(kFollowsScreens).toBool()) continue;
    if (const auto at = fitted_origin(window->frameGeometry(), screens)) window->move(*at);
  }
}

// One pass after the screens have settled: a resolution change reports the geometry and then
// the visible frame, and a display that goes takes its windows to another screen first.
void watch_screens() {
  static QPointer<QTimer> timer;
  if (!timer.isNull() || qApp == nullptr) return;
  timer = new QTimer(qApp);
  timer->setSingleShot(true);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, &fit_all);
  QTimer* t = timer.data();
  auto watch = [t](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, t, [t] { t->start(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, t, [t] { t->start(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, t, [t, watch](QScreen* screen) {
    watch(screen);
    t->start();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, t, [t] { t->start(); });
}

}  // namespace

std::optional<QPoint> fitted_origin(const QRect& frame, const std::vector<QRect>& screens) {
  if (screens.empty() || frame.isEmpty()) return std::nullopt;
  QRegion all;
  for (const QRect& screen : screens) all += screen;
  if ((QRegion(frame) - all).isEmpty()) return std::nullopt;
  const QRect* target = &screens.front();
  int64_t best_overlap = -1, best_distance = std::numeric_limits<int64_t>::max();
  for (const QRect& screen : screens) {
    const int64_t o = overlap(frame, screen), d = distance(frame, screen);
    if (o > best_overlap || (o == best_overlap && d < best_distance)) {
      target = &screen;
      best_overlap = o;
      best_distance = d;
    }
  }
  const QPoint at(within(frame.x(), frame.width(), target->x(), target->width()),
                  within(frame.y(), frame.height(), target->y(), target->height()));
  if (at == frame.topLeft()) return std::nullopt;
  return at;
}

void follow(QWidget* window) {
  window->setProperty(kFollowsScreens, true);
  watch_screens();
}

}  // namespace vexil_ui::windows::screen_fit
