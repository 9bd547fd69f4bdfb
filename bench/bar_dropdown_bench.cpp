// The capture bar's Home menu over five 5120 × 2880 PNG shots: from the toggle to the menu's first
// paint (target p95 ≤ 20 ms; the menu rehearsed as the bar does once shown), and the longest the
// main thread stays blocked until all five thumbnails are in (target ≤ 16 ms), measured by a 1 ms
// timer's longest gap (wall, and the main thread's own CPU time in a gap). Beside it the other way:
// the five thumbnails decoded on the main thread, which is what that thread would be blocked for.
// Counters: "p95_ms" (first paint; "first_open_ms" the first opening's; "_cpu_ms" the main thread's
// own CPU time in it, which a loaded machine's waits leave out), "max_block_ms", "p95_block_ms",
// "p95_block_cpu_ms". Also the pause between the openings of two images dropped on the bar (target
// >= 90 ms). Runs offscreen.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/drops.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"
#include "vexil_ui/windows/screenshots/history/tasks.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace stdfs = std::filesystem;

// This thread's CPU time in milliseconds: a gap with little of it was the scheduler's (a loaded
// machine), not work done on the main thread.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double p95(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

// Five large shots, recorded in the history of `folder` (made once per process).
std::vector<stdfs::path> make_shots(const stdfs::path& folder) {
  std::vector<stdfs::path> paths;
  auto library = vexil_app::screenshot::ScreenshotLibrary::open(folder, 30);
  const auto now = uint64_t(std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count());
  for (int i = 0; i < 5; ++i) {
    QImage image(5120, 2880, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 5120, 2880);
    g.setColorAt(0, QColor::fromHsv(i * 60, 200, 220));
    g.setColorAt(1, QColor::fromHsv(i * 60 + 30, 120, 90));
    p.fillRect(image.rect(), g);
    for (int y = 0; y < 2880; y += 96)
      p.fillRect(200, y, 3000 + i * 300, 40, QColor(255, 255, 255, 180));
    p.end();
    const stdfs::path path = folder / ("shot-" + std::to_string(i) + ".png");
    image.save(QString::fromStdString(path.string()), "PNG", 80);
    vexil_app::screenshot::ShotEntry e;
    e.path = path;
    e.created_unix = now - 60 + uint64_t(i);
    e.width = 5120;
    e.height = 2880;
    e.mode = vexil_app::screenshot::ShotCaptureMode::Area;
    library.record(e);
    paths.push_back(path);
  }
  return paths;
}

struct Fixture {
  vexil_app::settings::testing::TempDir dir;
  std::vector<stdfs::path> shots;
  Fixture() { shots = make_shots(dir.path()); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Counts the paints of the widget it watches.
class PaintSeen : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

bool thumbnails_in(QWidget* menu) {
  int n = 0;
  for (auto* row : menu->findChildren<QToolButton*>())
    if (row->objectName().startsWith(QLatin1String("shot-recent-")) &&
        row->property("thumbnail-in").toBool())
      ++n;
  return n == 5;
}

void BM_HomeMenuOffTheMainThread(benchmark::State& state) {
  vexil_ui::testing::qt_app();
  vexil_ui::widgets::set_animations_enabled(false);
  Fixture& f = fixture();
  vexil_ui::testing::ScopedAppState app;
  app->settings.screenshot.save_dir = f.dir.path().string();
  QWidget bar;
  bar.setGeometry(748, 988, 423, 64);
  bar.show();
  // What the capture bar does once it is up: the menu is built and painted off screen ahead.
  // VEXIL_BENCH_UNREHEARSED=1 leaves that out, for the comparison.
  if (std::getenv("VEXIL_BENCH_UNREHEARSED") == nullptr)
    vexil_ui::windows::recordings::capture_bar::rehearse_menu(
        *app, vexil_ui::windows::recordings::capture_bar::DropdownKind::Home);
  std::vector<double> first_paint;
  std::vector<double> first_paint_cpu;
  std::vector<double> blocks;
  std::vector<double> cpu_blocks;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double cpu0 = thread_cpu_ms();
    vexil_ui::windows::recordings::capture_bar::toggle_dropdown(
        *app, bar, vexil_ui::windows::recordings::capture_bar::DropdownKind::Home, 397);
    QPointer<QWidget> menu = app->bar_dropdown_window.data();
    PaintSeen seen;
    menu->installEventFilter(&seen);
    while (!seen.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    first_paint.push_back(ms_since(t0));
    first_paint_cpu.push_back(thread_cpu_ms() - cpu0);
    // The longest gap of a 1 ms timer until the thumbnails are in: what the main thread blocked.
    double longest = 0;
    double longest_cpu = 0;
    auto last = Clock::now();
    double last_cpu = thread_cpu_ms();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, ms_since(last));
      longest_cpu = std::max(longest_cpu, thread_cpu_ms() - last_cpu);
      last = Clock::now();
      last_cpu = thread_cpu_ms();
    });
    tick.start();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (menu && !thumbnails_in(menu) && Clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    tick.stop();
    blocks.push_back(longest);
    cpu_blocks.push_back(longest_cpu);
    if (menu) menu->removeEventFilter(&seen);
    vexil_ui::windows::recordings::capture_bar::toggle_dropdown(
        *app, bar, vexil_ui::windows::recordings::capture_bar::DropdownKind::Home, 397);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["p95_ms"] = p95(first_paint);
  state.counters["max_block_ms"] = *std::max_element(blocks.begin(), blocks.end());
  state.counters["p95_block_ms"] = p95(blocks);
  state.counters["p95_block_cpu_ms"] = p95(cpu_blocks);
  std::sort(blocks.begin(), blocks.end());
  state.counters["median_block_ms"] = blocks[blocks.size() / 2];
  state.counters["first_open_ms"] = first_paint.front();
  state.counters["max_ms"] = *std::max_element(first_paint.begin(), first_paint.end());
  state.counters["first_open_cpu_ms"] = first_paint_cpu.front();
  state.counters["p95_cpu_ms"] = p95(first_paint_cpu);
  std::sort(first_paint.begin(), first_paint.end());
  state.counters["median_ms"] = first_paint[first_paint.size() / 2];
}

// The reference: the same five thumbnails made on the main thread.
void BM_ThumbnailsOnTheMainThread(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> blocks;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& path : f.shots)
      benchmark::DoNotOptimize(vexil_ui::windows::screenshots::history::make_thumbnail(path));
    blocks.push_back(ms_since(t0));
  }
  state.counters["p95_block_ms"] = p95(blocks);
}

// Two images dropped on the bar open in the editor one after another: the pause from the first
// opening to the second (target >= 90 ms, which lets the first editor take its place before the
// next comes), "min_gap_ms" and "median_gap_ms" of the drops.
void BM_DroppedImagesOneAfterAnother(benchmark::State& state) {
  vexil_ui::testing::qt_app();
  vexil_app::settings::testing::TempDir dir;
  std::vector<std::string> paths;
  for (const char* name : {"first.png", "second.png"}) {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    const stdfs::path path = dir.path() / name;
    image.save(QString::fromStdString(path.string()), "PNG");
    paths.push_back(path.string());
  }
  vexil_ui::testing::ScopedAppState app;
  vexil_ui::testing::ScopedCaptureFlow flow;
  std::vector<double> gaps;
  for (auto _ : state) {
    auto& opened = flow->annotate_image_times;
    opened.clear();
    vexil_ui::windows::recordings::capture_bar::drop_files(*app, paths);
    if (!vexil_ui::testing::wait_for([&] { return opened.size() == 2; })) {
      state.SkipWithError("the dropped images did not both open");
      return;
    }
    gaps.push_back(std::chrono::duration<double, std::milli>(opened[1] - opened[0]).count());
  }
  std::sort(gaps.begin(), gaps.end());
  state.counters["min_gap_ms"] = gaps.front();
  state.counters["median_gap_ms"] = gaps[gaps.size() / 2];
}

// 60 openings, so the 95th percentile is not simply the slowest one ("max_ms").
BENCHMARK(BM_HomeMenuOffTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ThumbnailsOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DroppedImagesOneAfterAnother)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
