// Latency of a global hotkey: from the XTest key press of the chord's key to the kind arriving on
// the channel, p50 and p95 over 200 presses. Beside it, the X server's own delivery of a key press
// to a focused window, the floor any X client sees. Needs an X display (DISPLAY).
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/hotkeys.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vexil_capture::testing::FixtureWindow;
using vexil_capture::testing::XTestInput;
namespace hk = vexil_capture::x11::hotkeys;

void report(benchmark::State& state, std::vector<double>& samples_us) {
  if (samples_us.empty()) return;
  std::sort(samples_us.begin(), samples_us.end());
  auto at = [&](double q) { return samples_us[static_cast<size_t>(q * (samples_us.size() - 1))]; };
  state.counters["p50_ms"] = at(0.50) / 1000.0;
  state.counters["p95_ms"] = at(0.95) / 1000.0;
  state.counters["max_ms"] = samples_us.back() / 1000.0;
}

void BM_HotkeyPressToKind(benchmark::State& state) {
  XTestInput input;
  if (!input.ok()) return state.SkipWithError("needs an X display");
  auto [kinds, hotkeys, captures] = hk::GlobalHotkeys::start(
      {{"shift-cmd-4", vexil_capture::hotkeys::ShotHotkey::Area}}, state.range(0) != 0);
  // Wait for the thread to watch the keyboard: a chord that arrives gives its kind.
  input.key_down(XK_Shift_L);
  input.key_down(XK_Super_L);
  bool ready = false;
  for (int i = 0; i < 100 && !ready; ++i) {
    input.chord({XK_4});
    ready = kinds.recv_timeout(20ms).ok();
  }
  if (!ready) return state.SkipWithError("hotkey thread did not start");
  while (kinds.recv_timeout(50ms).ok()) {
  }
  std::vector<double> samples;
  for (auto _ : state) {
    auto t0 = Clock::now();
    input.key_down(XK_4);
    auto kind = kinds.recv_timeout(1s);
    auto t1 = Clock::now();
    input.key_up(XK_4);
    if (!kind.ok()) return state.SkipWithError("no kind within 1 s");
    samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  input.key_up(XK_Super_L);
  input.key_up(XK_Shift_L);
  input.sync();
  report(state, samples);
}
BENCHMARK(BM_HotkeyPressToKind)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("consume")
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The comparison: the same XTest key press delivered by the server to a focused window.
void BM_XServerKeyPressToWindow(benchmark::State& state) {
  XTestInput input;
  if (!input.ok()) return state.SkipWithError("needs an X display");
  FixtureWindow window(50, 50, 200, 200, "bench", 1);
  window.focus();
  xcb_connection_t* c = window.connection();
  std::vector<double> samples;
  for (auto _ : state) {
    auto t0 = Clock::now();
    input.key_down(XK_4);
    bool got = false;
    while (!got) {
      xcb_generic_event_t* ev = xcb_poll_for_event(c);
      if (!ev) {
        pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
        if (::poll(&pfd, 1, 1000) <= 0) break;
        continue;
      }
      got = (ev->response_type & 0x7f) == XCB_KEY_PRESS;
      std::free(ev);
    }
    auto t1 = Clock::now();
    input.key_up(XK_4);
    if (!got) return state.SkipWithError("no key press within 1 s");
    samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  report(state, samples);
}
BENCHMARK(BM_XServerKeyPressToWindow)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
