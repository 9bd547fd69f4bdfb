// An automatic scrolling run to the length cap: a plain Tk text page (wish) of 3,000 numbered
// lines, 600 × 800 on the screen, scrolled by the session itself with its real services until the
// result holds 32,768 rows. Reports the wall time of the run (from the first wheel step to the
// stitched image) and the rows it moved per wheel step. Target: under 30 s on a quiet machine.
// Needs an X11 display (DISPLAY) and wish; no window manager.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "vexil_app/scrolling/session.h"
#include "vexil_core/diag.h"

namespace {

namespace stdfs = std::filesystem;
namespace scrolling = vexil_app::scrolling;

constexpr const char* kPage = R"tcl(
lassign $argv ready
wm geometry . 600x800+100+100
text .t -font {{DejaVu Sans Mono} 14} -background white -foreground black -borderwidth 0 \
    -highlightthickness 0 -wrap none
pack .t -fill both -expand 1
for {set i 1} {$i <= 3000} {incr i} { .t insert end "$i  the quick brown fox jumps\n" }
.t configure -state disabled
update
close [open $ready w]
)tcl";

// The steps the session logged as joined.
std::atomic<int>& appended_steps() {
  static std::atomic<int> steps{0};
  return steps;
}

// The page's process, ended with the benchmark.
struct Page {
  pid_t pid = -1;
  ~Page() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
};

void BM_AutoRunToTheCap(benchmark::State& state) {
  const stdfs::path dir =
      stdfs::temp_directory_path() / ("vexil-scroll-run-" + std::to_string(::getpid()));
  stdfs::create_directories(dir);
  const stdfs::path script = dir / "page.tcl", ready = dir / "ready";
  std::ofstream(script) << kPage;
  Page page;
  page.pid = ::fork();
  if (page.pid == 0) {
    ::execlp("wish", "wish", script.c_str(), ready.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 200 && !stdfs::exists(ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!stdfs::exists(ready)) {
    state.SkipWithError("wish did not show the page (DISPLAY, package tk8.6)");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (auto _ : state) {
    state.PauseTiming();
    appended_steps() = 0;
    vexil_core::diag::SINK.set([](vexil_core::diag::Level, std::string_view line) {
      if (line.starts_with("scroll.session: Appended")) ++appended_steps();
    });
    scrolling::ScrollCaptureParams params;
    params.area = {100, 100, 600, 800};
    params.control = std::make_shared<scrolling::ScrollControl>();
    params.max_px = scrolling::kMaxScrollLength;
    auto session = scrolling::ScrollCaptureSession::begin(std::move(params));
    if (!session) {
      state.SkipWithError(session.error().message().c_str());
      return;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto result = std::move(*session).run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result || !result->full) {
      state.SkipWithError("the run did not reach the length cap");
      return;
    }
    state.counters["run_s"] = seconds;
    state.counters["rows"] = double(result->height);
    const int steps = appended_steps().load();
    state.counters["steps"] = double(steps);
    state.counters["rows_per_step"] = double(result->height - 800) / std::max(steps, 1);
  }
  stdfs::remove_all(dir);
}
BENCHMARK(BM_AutoRunToTheCap)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
