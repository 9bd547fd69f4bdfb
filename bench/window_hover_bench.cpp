// The window picker's 16 ms hover refresh over its cached window list, beside listing the windows
// again on every tick. Needs an X11 display; makes 50 windows of its own.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "vexil_capture/sources.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_ui/windows/screenshots/window_picker/hover.h"

namespace {

namespace sources = vexil_capture::sources;
using vexil_ui::windows::screenshots::window_picker::HoverModel;

std::unique_ptr<vexil_capture::testing::X11Fixture>& fixture() {
  static auto fx = [] {
    auto made = vexil_capture::testing::X11Fixture::open();
    if (made) {
      for (int i = 0; i < 50; ++i) {
        const auto w = made->window(static_cast<int16_t>(20 * i), static_cast<int16_t>(10 * i), 400,
                                    300, 0x101010u * static_cast<uint32_t>(i % 16));
        made->set_net_wm_name(w, "Bench " + std::to_string(i));
      }
      made->sync();
    }
    return made;
  }();
  return fx;
}

// One tick as the picker makes it: the pointer and the hover refresh over `model`.
void tick(HoverModel& model) {
  const auto pointer = sources::cursor_event_point();
  benchmark::DoNotOptimize(model.refresh(std::nullopt, pointer, false, false, nullptr));
}

// The same tick asking the server for the window under the pointer as well.
void BM_HoverRefreshAskingWindowUnderCursor(benchmark::State& state) {
  if (!fixture()) return state.SkipWithError("no X display");
  HoverModel model;
  model.windows = sources::list_windows().value_or(std::vector<sources::WindowSource>{});
  for (auto _ : state) {
    const auto under = sources::window_under_cursor(true);
    benchmark::DoNotOptimize(
        model.refresh(under, sources::cursor_event_point(), false, false, nullptr));
  }
}
BENCHMARK(BM_HoverRefreshAskingWindowUnderCursor)->Unit(benchmark::kMillisecond);

void BM_HoverRefreshCachedList(benchmark::State& state) {
  if (!fixture()) return state.SkipWithError("no X display");
  HoverModel model;
  model.windows = sources::list_windows().value_or(std::vector<sources::WindowSource>{});
  for (auto _ : state) tick(model);
  state.counters["windows"] = static_cast<double>(model.windows.size());
}
BENCHMARK(BM_HoverRefreshCachedList)->Unit(benchmark::kMillisecond);

void BM_HoverRefreshRelistingEachTick(benchmark::State& state) {
  if (!fixture()) return state.SkipWithError("no X display");
  HoverModel model;
  for (auto _ : state) {
    model.windows = sources::list_windows().value_or(std::vector<sources::WindowSource>{});
    tick(model);
  }
  state.counters["windows"] = static_cast<double>(model.windows.size());
}
BENCHMARK(BM_HoverRefreshRelistingEachTick)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
