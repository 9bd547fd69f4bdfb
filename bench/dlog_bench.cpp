// The diagnostic log's line writer from 8 threads (verbose off: the breadcrumb ring only), beside
// spdlog's ring-buffer sink of the same capacity. Target: at least 1 M lines/s.
#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>

#include "vexil_ui/shell/dlog.h"

namespace {

constexpr const char* kMessage = "url scheme: open glimmet://capture-area?x=10&y=20";

vexil_ui::shell::dlog::DiagLog& diag_log() {
  static vexil_ui::shell::dlog::DiagLog log(std::nullopt);
  return log;
}

void BM_DiagLogLine(benchmark::State& state) {
  auto& log = diag_log();
  for (auto _ : state) log.log_line(kMessage);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DiagLogLine)->Threads(1)->Threads(8)->UseRealTime();

spdlog::logger& spd_logger() {
  static auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  static spdlog::logger logger("bench", sink);
  return logger;
}

void BM_SpdlogRingbuffer(benchmark::State& state) {
  auto& logger = spd_logger();
  for (auto _ : state) logger.info(kMessage);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpdlogRingbuffer)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
