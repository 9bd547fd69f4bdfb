// A full-screen save while pictures users sent are being decoded: the time from the request to the
// file in the screenshot folder, idle and with eight slow decodes on their way (each a 4000 x 4000
// PNG of noise, sent as an open-annotate link), in the same run. Target: under load ≤ 1.5 × idle.
// Needs an X11 display (DISPLAY).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/run/url_files.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/editor/registry.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace {

namespace stdfs = std::filesystem;
using namespace vexil_ui;

const stdfs::path& folder() {
  static const stdfs::path dir = [] {
    stdfs::path d =
        stdfs::temp_directory_path() / ("vexil-capture-under-load-" + std::to_string(::getpid()));
    stdfs::create_directories(d / "shots");
    return d;
  }();
  return dir;
}

// The slow picture: noise does not compress, so inflating and unfiltering take their time.
const std::string& slow_picture() {
  static const std::string path = [] {
    const uint32_t side = 4000;
    std::vector<uint8_t> px(size_t{side} * side * 4);
    std::mt19937 rng(7);
    for (auto& b : px) b = static_cast<uint8_t>(rng());
    const std::string p = (folder() / "noise.png").string();
    auto written = vexil_app::screenshot::save_image(
        p, px, side, side, vexil_app::settings::ShotExportFormat::Png, 90);
    if (!written) std::abort();
    return p;
  }();
  return path;
}

// Runs the event loop until `done` or `ms` pass.
template <class Done>
bool wait_for(Done done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return true;
}

size_t files() {
  size_t n = 0;
  for (const auto& e : stdfs::directory_iterator(folder() / "shots"))
    n += e.path().filename().string().starts_with("Glimmet-");
  return n;
}

// Milliseconds from the request to the saved file; negative when it did not come within 20 s.
double save_once(state::AppState& app) {
  const size_t before = files();
  QElapsedTimer t;
  t.start();
  app.shot_intent = state::ShotIntent::Save;
  flow::capture_fullscreen_on(app, std::nullopt);
  if (!wait_for([&] { return files() > before; }, 20000)) return -1;
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Setup {
  Setup() {
    testing::x11_qt_app();
    flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
    app->settings.screenshot.save_dir = (folder() / "shots").string();
    app->settings.screenshot.auto_save_to_file = false;
    app->settings.screenshot.overlay_enabled = false;
    app->settings.screenshot.auto_copy_to_clipboard = false;
    app->settings.screenshot.takeover_prompted = true;
    slow_picture();
  }
  testing::ScopedAppState app;
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_FullScreenSaveIdle(benchmark::State& st) {
  auto& app = *setup().app;
  for (auto _ : st) {
    const double ms = save_once(app);
    if (ms < 0) st.SkipWithError("no file");
    st.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_FullScreenSaveIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_FullScreenSaveWhileEightDecode(benchmark::State& st) {
  auto& app = *setup().app;
  for (auto _ : st) {
    for (int i = 0; i < 8; ++i)
      run::url_commands::handle(app, "glimmet://open-annotate?filepath=" + slow_picture());
    wait_for([] { return false; }, 100);  // the decodes are under way
    const double ms = save_once(app);
    if (ms < 0) st.SkipWithError("no file");
    st.SetIterationTime(ms / 1000);
    st.PauseTiming();
    // Each decoded picture opens an editor, which holds its pixels: close them as they come,
    // until every decode is through. Outside a running event loop, deferred deletes only happen
    // when sent.
    wait_for(
        [&app] {
          for (auto* editor : windows::screenshots::editor::editor_windows(app))
            editor->deleteLater();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return run::url_commands::picture_budget().admitted() == 0 &&
                 windows::screenshots::editor::editor_windows(app).empty();
        },
        60000);
    st.ResumeTiming();
  }
}
BENCHMARK(BM_FullScreenSaveWhileEightDecode)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
