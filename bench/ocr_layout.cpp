// recognize_layout on a text-heavy 1920 × 1080 screen, on the single-threaded path (/0) and split
// over the worker pool (/1; /2 with the page layout found whole rather than in bands, the pooled
// road's serial part before), beside the tesseract command (same languages, page segmentation 3) on
// the same image in the same run; and one line as a text link reads it, alone and beside busy
// threads. The command pays for its process start and model loading every
// time; recognize_layout loads its models once per thread (warm-up calls run before timing
// starts). engines_rss_mib is the resident memory the row's warm engines added, with no engine held
// before (a row would otherwise reuse the engine of the row before and count one engine fewer);
// engines_held is how many. The pooled rows print
// where the wall time of a recognition goes: prepare_ms (the prepared image), lease_ms (the
// calling thread's engine), layout_ms, runs_ms (the line runs on the pool, from the first handed
// out to the last read, with the busiest and idlest engine's reading time and the sum of all
// engines' reading time, the work of the runs), merge_ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_capture/ocr.h"
#include "vexil_capture/ocr_openmp.h"
#include "vexil_capture/ocr_parallel.h"
#include "vexil_capture/testing/test_image.h"

extern char** environ;

namespace {

using vexil_capture::testing::Canvas;

const Canvas& text_screen() {
  static const Canvas canvas = vexil_capture::testing::text_screen();
  return canvas;
}

// Lets every engine go (the store releases engines idle for a minute: its clock is moved on) and
// hands the freed memory back to the system.
void release_all_engines() {
  namespace par = vexil_capture::ocr_parallel;
  const auto start = std::chrono::steady_clock::now();
  static std::atomic<int64_t> seconds{0};
  seconds = 0;
  // Setting the clock marks the idle engines as last used at its present: it starts at now and is
  // moved on afterwards, or no engine would have been idle for any time.
  par::set_idle_clock([start] { return start + std::chrono::seconds(seconds.load()); });
  seconds = std::chrono::duration_cast<std::chrono::seconds>(par::IDLE_RELEASE).count();
  par::release_idle_engines();
  par::set_idle_clock({});
  malloc_trim(0);
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// state.range(0): 0 the whole page on one thread; 1 the pooled path: the layout in bands side by
// side, then runs of lines on the pool; 2 the pooled path with the layout of the whole page at
// once on the calling thread; 3 the pooled path keeping its first reading, none other read or
// compared with it (the reading before readings were compared with the picture).
void BM_recognize_layout(benchmark::State& state) {
  namespace par = vexil_capture::ocr_parallel;
  const Canvas& c = text_screen();
  par::Options options{state.range(0) ? par::Path::Parallel : par::Path::Single, {}};
  if (state.range(0) == 2) options.layout_bands = 1;
  options.first_reading_only = state.range(0) == 3;
  release_all_engines();
  const long before = resident_kib();
  // Loads the models (of every worker, on the parallel path) before timing starts.
  auto warm = par::recognize_layout_with(c.bgra, c.width, c.height, options);
  warm = par::recognize_layout_with(c.bgra, c.width, c.height, options);
  state.counters["engines_rss_mib"] = double(resident_kib() - before) / 1024;
  state.counters["engines_held"] = double(par::warm_worker_engines());
  std::size_t lines = 0, chars = 0;
  // The pooled path's phases, summed over the iterations; engine_busy_max is the engine that read
  // the most, engine_busy_min the least (their gap is time the page waited for one engine).
  par::PhaseTimes sum;
  double busy_max = 0, busy_min = 0, busy_sum = 0;
  for (auto _ : state) {
    auto layout = par::recognize_layout_with(c.bgra, c.width, c.height, options);
    if (!layout.ok()) {
      state.SkipWithError(layout.error().message().c_str());
      break;
    }
    lines = layout->lines.size();
    chars = layout->text().size();
    if (state.range(0)) {
      const par::PhaseTimes t = par::last_phase_times();
      sum.prepare += t.prepare;
      sum.lease += t.lease;
      sum.layout += t.layout;
      sum.runs += t.runs;
      sum.merge += t.merge;
      sum.run_count = t.run_count;
      if (!t.engine_busy.empty()) {
        busy_max += *std::max_element(t.engine_busy.begin(), t.engine_busy.end());
        busy_min += *std::min_element(t.engine_busy.begin(), t.engine_busy.end());
        for (const double ms : t.engine_busy) busy_sum += ms;
      }
    }
  }
  state.counters["lines"] = double(lines);
  state.counters["chars"] = double(chars);
  if (state.range(0)) {
    const double n = double(state.iterations());
    state.counters["prepare_ms"] = sum.prepare / n;
    state.counters["lease_ms"] = sum.lease / n;
    state.counters["layout_ms"] = sum.layout / n;
    state.counters["runs_ms"] = sum.runs / n;
    state.counters["merge_ms"] = sum.merge / n;
    state.counters["engine_busy_max_ms"] = busy_max / n;
    state.counters["engine_busy_min_ms"] = busy_min / n;
    state.counters["engine_busy_sum_ms"] = busy_sum / n;
    state.counters["runs"] = double(sum.run_count);
  }
  state.counters["openmp_in_place"] = double(vexil_capture::ocr_openmp::regions_run_in_place());
}

int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_tesseract_command(benchmark::State& state) {
  const Canvas& c = text_screen();
  const auto dir = std::filesystem::temp_directory_path();
  const auto png = dir / ("vexil-ocr-bench-" + std::to_string(::getpid()) + ".png");
  const auto out = dir / ("vexil-ocr-bench-" + std::to_string(::getpid()));
  if (!vexil_app::screenshot::save_image(png, c.bgra, c.width, c.height,
                                         vexil_app::settings::ShotExportFormat::Png, 90)
           .ok()) {
    state.SkipWithError("cannot write the image");
    return;
  }
  for (auto _ : state) {
    if (run({"tesseract", png.string(), out.string(), "-l", "chi_sim+eng", "--psm", "3"}) != 0) {
      state.SkipWithError("the tesseract command is missing or failed (package tesseract-ocr)");
      break;
    }
  }
  std::filesystem::remove(png);
  std::filesystem::remove(out.string() + ".txt");
}

// The reading of a text link over one line of another program's window (335 × 34, as the soak
// reads it), alone (/0) and beside eight threads that spin at normal priority (/8).
void BM_recognize_line(benchmark::State& state) {
  namespace par = vexil_capture::ocr_parallel;
  Canvas c = Canvas::filled(335, 34, {255, 255, 255, 255});
  vexil_capture::testing::draw_text(c, "The quick brown fox jumps over 12345", 4, 24, 15);
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int64_t i = 0; i < state.range(0); ++i)
    busy.emplace_back([&stop] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  auto read = [&] {
    return par::recognize_layout_with(c.bgra, c.width, c.height, {par::Path::Single, {}});
  };
  (void)read();  // the engine loaded before timing starts
  for (auto _ : state) {
    auto layout = read();
    if (!layout.ok() || layout->lines.empty()) {
      state.SkipWithError("the line was not read");
      break;
    }
  }
  stop = true;
  for (auto& t : busy) t.join();
}

// A Chinese area as a user selects one: a bold 56 px Traditional heading over three lines of 14 px
// body text. state.range(0): 1 the reading that compares both scripts' models and the page at its
// own size (see ocr_parallel.cpp), 0 its first reading alone. engines_rss_mib as above.
void BM_recognize_chinese_area(benchmark::State& state) {
  namespace par = vexil_capture::ocr_parallel;
  using vexil_capture::testing::TestFont;
  Canvas c = Canvas::filled(520, 190, {255, 255, 255, 255});
  for (int dx = 0; dx < 3; ++dx)
    vexil_capture::testing::draw_text(c, "截圖工具說明", 20 + dx, 70, 56, {0, 0, 0, 255},
                                      TestFont::WenQuanYiZenHei);
  const char* body[] = {"請點擊截圖按鈕儲存文字", "選擇區域後按下複製鍵", "識別結果會顯示在視窗裡"};
  for (int i = 0; i < 3; ++i)
    vexil_capture::testing::draw_text(c, body[i], 22, 112 + 24 * i, 14, {40, 40, 40, 255},
                                      TestFont::WenQuanYiZenHei);
  par::Options options{par::Path::Single, {}};
  options.first_reading_only = state.range(0) == 0;
  release_all_engines();
  const long before = resident_kib();
  (void)par::recognize_layout_with(c.bgra, c.width, c.height, options);  // engines loaded
  state.counters["engines_rss_mib"] = double(resident_kib() - before) / 1024;
  std::size_t chars = 0;
  for (auto _ : state) {
    auto layout = par::recognize_layout_with(c.bgra, c.width, c.height, options);
    if (!layout.ok()) {
      state.SkipWithError(layout.error().message().c_str());
      break;
    }
    chars = layout->text().size();
  }
  state.counters["engines_held"] = double(par::warm_worker_engines());
  state.counters["bytes"] = double(chars);
}

BENCHMARK(BM_recognize_line)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_recognize_layout)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_recognize_chinese_area)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_tesseract_command)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
