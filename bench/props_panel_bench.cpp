// The properties panel of an editor holding 40 layers (offscreen), a selected arrow: per pointer
// move on the stroke slider, the drag operation and the panel's sync (retained widgets, values
// copied). Beside it, in the same run, the plain way: the Annotate content built again on every
// move. 300 timed moves each after 30 untimed ones; the counters give p50, p95 and the slowest.
// Target: p95 ≤ 1 ms for the retained panel.
// The font menu over 1,000 families: opening it (the list filled and shown under its button,
// first paint included) beside a plain column of 1,000 labels. Target ≤ 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <vector>

#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/screenshots/editor/props/font_menu.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/props/panel.h"

namespace {

using namespace vexil_ui::windows::screenshots::editor;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using Clock = std::chrono::steady_clock;

AnnotateState forty_layers() {
  Shot shot;
  shot.width = 1920;
  shot.height = 1080;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(1920) * 1080 * 4, 0xE0);
  AnnotateState state = new_state(shot, {"#EF4444"}, OpeningLook{}, false);
  const OverlayMode modes[] = {OverlayMode::arrow, OverlayMode::box, OverlayMode::text,
                               OverlayMode::step, OverlayMode::pen};
  for (int i = 0; i < 40; ++i) {
    const OverlayMode mode = modes[i % 5];
    state.doc.layers_mut().push_back({std::nullopt, OverlayLayer::for_mode(mode), mode});
  }
  state.selected_layer = 0;
  return state;
}

void report(benchmark::State& st, std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  st.counters["p50_ms"] = ms[ms.size() / 2];
  st.counters["p95_ms"] = ms[ms.size() * 95 / 100];
  st.counters["max_ms"] = ms.back();
}

void run(benchmark::State& st, bool rebuild) {
  vexil_ui::testing::qt_app();
  AnnotateState state = forty_layers();
  props::PanelCommands commands;
  props::PropsPanel panel(state, vexil_ui::theme::light_palette(), std::move(commands));
  panel.resize(276, 900);
  panel.show();
  panel.sync();
  QCoreApplication::processEvents();
  std::vector<double> ms;
  for (auto _ : st) {
    ms.clear();
    for (int i = 0; i < 330; ++i) {
      const auto t0 = Clock::now();
      props::drag_style_slider(state, 0, float(i % 200), 0, 200);
      if (rebuild) panel.set_palette(vexil_ui::theme::light_palette());
      panel.sync();
      const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (i >= 30) ms.push_back(took);
      QCoreApplication::processEvents();
    }
    props::release_style_slider(state, 0);
  }
  report(st, ms);
}

std::vector<std::string> thousand_families() {
  std::vector<std::string> out;
  for (int i = 0; i < 1000; ++i) out.push_back("Family " + std::to_string(1000 + i));
  return out;
}

void BM_FontMenuOpen(benchmark::State& st) {
  vexil_ui::testing::qt_app();
  QWidget host;
  host.resize(400, 600);
  auto* anchor = new QWidget(&host);
  anchor->setGeometry(10, 10, 200, 32);
  host.show();
  const auto names = thousand_families();
  std::vector<double> ms;
  for (auto _ : st) {
    const auto t0 = Clock::now();
    auto* menu = new props::FontMenu(vexil_ui::theme::light_palette(), &host);
    menu->set_names(names);
    menu->set_current("Family 1500", -1);
    menu->show_under(anchor);
    menu->repaint();
    menu->list()->viewport()->repaint();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    delete menu;
  }
  report(st, ms);
}

void BM_PlainLabelColumn(benchmark::State& st) {
  vexil_ui::testing::qt_app();
  QWidget host;
  host.resize(400, 600);
  host.show();
  const auto names = thousand_families();
  std::vector<double> ms;
  for (auto _ : st) {
    const auto t0 = Clock::now();
    auto* scroll = new QScrollArea(&host);
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    for (const std::string& name : names) {
      auto* label = new QLabel(QString::fromStdString(name), column);
      QFont face(QString::fromStdString(name));
      face.setPixelSize(13);
      label->setFont(face);
      layout->addWidget(label);
    }
    scroll->setWidget(column);
    scroll->setGeometry(10, 46, 200, 196);
    scroll->show();
    scroll->repaint();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    delete scroll;
  }
  report(st, ms);
}

void BM_SliderMoveRetained(benchmark::State& st) { run(st, false); }
void BM_SliderMoveRebuilt(benchmark::State& st) { run(st, true); }

}  // namespace

BENCHMARK(BM_FontMenuOpen)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLabelColumn)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderMoveRetained)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderMoveRebuilt)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
