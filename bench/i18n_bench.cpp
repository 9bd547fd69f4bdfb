// Message lookups: the first lookup on a fresh thread (parses the catalogues of both languages)
// and warm lookups with no and with two arguments, beside a plain std::unordered_map of the same
// English texts with naive "{ $name }" replacement.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <thread>
#include <unordered_map>

#include "vexil_ui/i18n/catalogues.h"
#include "vexil_ui/i18n/fluent.h"
#include "vexil_ui/i18n/i18n.h"

namespace {

using vexil_ui::i18n::Arg;
using vexil_ui::i18n::Args;
namespace manager = vexil_ui::i18n::manager;

void BM_FirstLookupOnFreshThread(benchmark::State& state) {
  manager::init(state.range(0) == 1 ? "zh-CN" : "en-US");
  double worker_cpu_ms = 0;
  for (auto _ : state) {
    std::string text;
    std::thread worker([&text, &worker_cpu_ms] {
      timespec start{}, end{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
      text = manager::lookup_message("menu-quit");
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
      worker_cpu_ms += (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    });
    worker.join();
    benchmark::DoNotOptimize(text);
  }
  // Wall time includes waiting for a core on a busy machine; this is the worker's own CPU time.
  state.counters["worker_cpu_ms"] =
      benchmark::Counter(worker_cpu_ms / static_cast<double>(state.iterations()));
  state.SetLabel(state.range(0) == 1 ? "zh-CN" : "en-US");
}
BENCHMARK(BM_FirstLookupOnFreshThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The parsing part of a first lookup: the ten resources of both languages.
void BM_ParseBothLanguages(benchmark::State& state) {
  for (auto _ : state) {
    for (const vexil_core::EmbeddedFile& file : vexil_ui::i18n::embedded_catalogues()) {
      benchmark::DoNotOptimize(vexil_ui::i18n::fluent::parse(file.bytes));
    }
  }
}
BENCHMARK(BM_ParseBothLanguages)->Unit(benchmark::kMillisecond);

void BM_WarmLookupNoArguments(benchmark::State& state) {
  manager::init("zh-CN");
  manager::lookup_message("menu-quit");
  for (auto _ : state) benchmark::DoNotOptimize(manager::lookup_message("shot-menu-area"));
}
BENCHMARK(BM_WarmLookupNoArguments);

void BM_WarmLookupTwoArguments(benchmark::State& state) {
  manager::init("zh-CN");
  manager::lookup_message("menu-quit");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        manager::lookup_message("record-area-pos", {Arg("x", 1280), Arg("y", -40)}));
  }
}
BENCHMARK(BM_WarmLookupTwoArguments);

// The comparison: the "id = text" lines of the Chinese catalogue (the language the warm lookups
// use) in a hash map.
std::unordered_map<std::string, std::string> plain_map() {
  std::unordered_map<std::string, std::string> map;
  for (const vexil_core::EmbeddedFile& file : vexil_ui::i18n::embedded_catalogues()) {
    if (!file.path.starts_with("zh-CN/")) continue;
    std::size_t start = 0;
    while (start < file.bytes.size()) {
      std::size_t end = file.bytes.find('\n', start);
      if (end == std::string_view::npos) end = file.bytes.size();
      const std::string_view line = file.bytes.substr(start, end - start);
      const std::size_t equals = line.find(" = ");
      if (!line.starts_with("#") && equals != std::string_view::npos) {
        map.emplace(std::string(line.substr(0, equals)), std::string(line.substr(equals + 3)));
      }
      start = end + 1;
    }
  }
  return map;
}

std::string replace_placeholders(std::string text, const Args& args) {
  for (const Arg& arg : args) {
    const std::string placeholder = "{ $" + arg.name + " }";
    const std::string value = std::to_string(std::get<std::int64_t>(arg.value));
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

void BM_MapBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plain_map());
}
BENCHMARK(BM_MapBuild)->Unit(benchmark::kMillisecond);

void BM_MapLookupNoArguments(benchmark::State& state) {
  const auto map = plain_map();
  for (auto _ : state) benchmark::DoNotOptimize(std::string(map.at("shot-menu-area")));
}
BENCHMARK(BM_MapLookupNoArguments);

void BM_MapLookupTwoArguments(benchmark::State& state) {
  const auto map = plain_map();
  const Args args = {Arg("x", 1280), Arg("y", -40)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(replace_placeholders(map.at("record-area-pos"), args));
  }
}
BENCHMARK(BM_MapLookupTwoArguments);

}  // namespace

BENCHMARK_MAIN();
