// A second start of the program handing one link to the running instance, from spawn to exit,
// beside spawning /bin/true. 50 starts each; the p95 is reported. Target: under 100 ms.
// Needs an X11 display (DISPLAY), as the running instance does.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "vexil_core/fs.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;

std::vector<std::string> g_env;

pid_t spawn(const char* program, std::vector<std::string> args) {
  std::vector<char*> argv = {const_cast<char*>(program)};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : g_env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A private home with a running instance; stopped at exit.
struct Instance {
  stdfs::path root;
  pid_t pid = -1;

  Instance() {
    char tmpl[] = "/tmp/vexil-handoff-XXXXXX";
    root = ::mkdtemp(tmpl);
    for (const char* sub : {"cfg", "state", "data", "cache", "rt"})
      stdfs::create_directories(root / sub);
    stdfs::permissions(root / "rt", stdfs::perms::owner_all);
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("XDG_", 0) != 0) g_env.emplace_back(*e);
    for (auto [var, sub] : {std::pair{"XDG_CONFIG_HOME", "cfg"},
                            {"XDG_STATE_HOME", "state"},
                            {"XDG_DATA_HOME", "data"},
                            {"XDG_CACHE_HOME", "cache"},
                            {"XDG_RUNTIME_DIR", "rt"}})
      g_env.push_back(std::string(var) + "=" + (root / sub).string());
    pid = spawn(VEXIL_GLIMMET_EXE, {});
    // Ready once it listens.
    for (int i = 0; i < 300 && !stdfs::exists(root / "rt" / "glim.tarnell.app"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~Instance() {
    ::kill(pid, SIGTERM);
    wait_for(pid);
    stdfs::remove_all(root);
  }
};

Instance& instance() {
  static Instance i;
  return i;
}

double p95(const std::vector<double>& v) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s[static_cast<size_t>(0.95 * static_cast<double>(s.size() - 1) + 0.5)];
}

void time_start(benchmark::State& state, const char* program, std::vector<std::string> args) {
  instance();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int status = wait_for(spawn(program, args));
    auto took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("start failed");
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
}

void BM_SecondStartHandoff(benchmark::State& state) {
  time_start(state, VEXIL_GLIMMET_EXE, {"glimmet://capture-area?x=1"});
}

void BM_SpawnBinTrue(benchmark::State& state) { time_start(state, "/bin/true", {}); }

// 50 single starts, reported as their aggregates with the p95.
benchmark::internal::Benchmark* fifty_starts(benchmark::internal::Benchmark* b) {
  return b->Iterations(1)
      ->Repetitions(50)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("p95", p95)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_SecondStartHandoff)->Apply([](benchmark::internal::Benchmark* b) { fifty_starts(b); });
BENCHMARK(BM_SpawnBinTrue)->Apply([](benchmark::internal::Benchmark* b) { fifty_starts(b); });

}  // namespace

BENCHMARK_MAIN();
