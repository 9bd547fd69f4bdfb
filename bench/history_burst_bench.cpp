// What an open screenshot history window adds to a burst of saves: 30 full-screen shots saved
// 0.1 s apart through the program's own save road (PNG encode, the history file, the window told),
// the process's CPU time (every thread, user and system) from the first save until the last is
// written and the window has settled, with the window closed and with it open. Target: open ≤ 2 ×
// closed ("cpu_ratio" on the open run). Needs an X11 display (DISPLAY).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "screen_like.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/history/opener.h"
#include "vexil_ui/windows/screenshots/history/shot_history_view.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"

namespace {

using namespace vexil_ui;
using windows::screenshots::history::ShotHistoryView;

constexpr int kSaves = 30;
constexpr int kApartMs = 100;
constexpr uint32_t kWidth = 1920, kHeight = 1080;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

void spin_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

template <typename Done>
void spin_until(Done&& done) {
  while (!done()) spin_for(5);
}

double closed_cpu = 0;

// One burst; answers the CPU seconds it cost.
double burst(bool history_open) {
  vexil_app::settings::testing::TempDir dir;
  testing::ScopedAppState app;
  app->settings.screenshot.save_dir = dir.path().string();
  std::vector<windows::FinishedShot> shots;
  for (int i = 0; i < kSaves; ++i) {
    windows::FinishedShot shot;
    shot.pixels =
        std::make_shared<const std::vector<uint8_t>>(screen_like(kWidth, kHeight, uint32_t(i % 4)));
    shot.width = kWidth;
    shot.height = kHeight;
    shot.rect = {0, 0, double(kWidth), double(kHeight)};
    shot.mode = vexil_app::screenshot::ShotCaptureMode::Display;
    shots.push_back(std::move(shot));
  }
  ShotHistoryView* view = nullptr;
  if (history_open) {
    view = windows::screenshots::history::open_shot_history(*app);
    spin_until([&] { return !view->model().loading; });
  }
  int saved = 0;
  const double started = cpu_seconds();
  for (int i = 0; i < kSaves; ++i) {
    windows::save_shot(*app, shots[size_t(i)], [&](std::optional<std::filesystem::path> path) {
      if (path) ++saved;
    });
    spin_for(kApartMs);
  }
  spin_until([&] { return saved == kSaves; });
  if (view != nullptr) {
    // Settled: every save listed and the first page's thumbnails in.
    spin_until([&] {
      const auto& entries = view->model().entries;
      if (entries.size() + view->model().pending.size() < size_t(kSaves)) return false;
      for (size_t i = 0; i < std::min<size_t>(entries.size(), 10); ++i)
        if (!entries[i].thumbnail) return false;
      return true;
    });
  }
  const double cost = cpu_seconds() - started;
  if (view != nullptr) view->close();
  spin_for(50);
  return cost;
}

void BM_SavesWithHistoryClosed(benchmark::State& st) {
  for (auto _ : st) closed_cpu = burst(false);
  st.counters["cpu_s"] = closed_cpu;
}
BENCHMARK(BM_SavesWithHistoryClosed)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SavesWithHistoryOpen(benchmark::State& st) {
  double open_cpu = 0;
  for (auto _ : st) open_cpu = burst(true);
  st.counters["cpu_s"] = open_cpu;
  if (closed_cpu > 0) st.counters["cpu_ratio"] = open_cpu / closed_cpu;
}
BENCHMARK(BM_SavesWithHistoryOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  testing::x11_qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
