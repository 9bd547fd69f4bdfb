#include "vexil_ui/windows/recordings/record_bar/opener.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cstdio>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/record_bar/record_bar_view.h"
#include "vexil_ui/windows/recordings/record_bar/state.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/windows/shared/screen_fit.h"
#include "vexil_ui/windows/shared/work_area.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::record_bar {

namespace {

BarFactory& factory() {
  static BarFactory f;
  return f;
}

vexil_core::Result<QWidget*, std::string> make_bar(state::AppState& app) {
  if (factory()) return factory()(app);
  return static_cast<QWidget*>(new RecordBarView(app));
}

// A bar for an area goes to the bottom of the area's monitor, 28 above its work area and centred
// (the bar opens at the primary's).
void place_on_recorded_monitor(const state::AppState& app, QWidget* bar) {
  const auto& area = app.settings.last_area;
  if (!area || app.settings.last_source != vexil_app::settings::RecordSource::Area) return;
  const QScreen* screen =
      QGuiApplication::screenAt(QRect(area->x, area->y, area->width, area->height).center());
  if (screen == nullptr || screen == QGuiApplication::primaryScreen()) return;
  const QRect d = windows::work_area(screen);
  bar->move(d.x() + (d.width() - bar->width()) / 2,
            d.y() + d.height() - bar->height() - static_cast<int>(kBottomGap));
}

}  // namespace

void set_bar_factory(BarFactory f) { factory() = std::move(f); }

bool front(state::AppState& app) {
  auto* bar = qobject_cast<RecordBarView*>(app.record_bar_window.data());
  if (bar == nullptr) return false;
  bar->show();
  x11::order_front_regardless(bar);
  return true;
}

bool spawn(state::AppState& app) {
  // A bar that was closed leaves a null handle: that is no bar.
  if (qobject_cast<RecordBarView*>(app.record_bar_window.data()) != nullptr) return false;
  app.record_bar_window.clear();
  shell::dlog::log_line("spawn_record_bar: hud");
  auto made = make_bar(app);
  if (!made.ok() || made.value() == nullptr) {
    const std::string why = made.ok() ? std::string("no window") : made.error();
    std::fprintf(stderr, "open record bar failed: %s\n", why.c_str());
    return false;
  }
  QWidget* bar = made.value();
  place_on_recorded_monitor(app, bar);
  windows::screen_fit::follow(bar);
  bar->show();
  shell::dlog::log_line("spawn_record_bar: window open");
  app.record_bar_window = bar;
  app.bars_hidden = false;
  return true;
}

}  // namespace vexil_ui::windows::recordings::record_bar
