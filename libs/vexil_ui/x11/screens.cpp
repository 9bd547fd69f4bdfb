#include "vexil_ui/x11/screens.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <vector>

#include "vexil_capture/content.h"
#include "vexil_capture/x11/displays.h"

namespace vexil_ui::x11 {

namespace {

void hand_over_scales() {
  std::vector<vexil_capture::x11::MonitorScale> scales;
  // Primary first: a monitor Qt does not know takes its scale.
  QList<QScreen*> screens = QGuiApplication::screens();
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    screens.removeAll(primary);
    screens.prepend(primary);
  }
  // Qt keeps a screen's top-left where its pixels start and divides its size by the ratio.
  for (QScreen* screen : screens) {
    const QRect g = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    scales.push_back({g.x(), g.y(), uint32_t(std::lround(g.width() * ratio)),
                      uint32_t(std::lround(g.height() * ratio)), ratio});
  }
  vexil_capture::x11::set_monitor_scales(std::move(scales));
  // Displays listed before were measured with the old scales.
  (void)vexil_capture::default_backend().cache.fresh_shareable_content();
}

}  // namespace

void follow_screen_scales() {
  static QPointer<QObject> follower;
  if (!follower.isNull() || qGuiApp == nullptr) return;
  follower = new QObject(qGuiApp);
  QObject* f = follower.data();
  auto watch = [f](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, f, &hand_over_scales);
    QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, f, &hand_over_scales);
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, f, &hand_over_scales);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, f, [watch](QScreen* screen) {
    watch(screen);
    hand_over_scales();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, f, &hand_over_scales);
  QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, f, &hand_over_scales);
  hand_over_scales();
}

}  // namespace vexil_ui::x11
