#include "vexil_core/timeline.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "vexil_core/diag.h"

namespace vexil_core::timeline {

namespace {

std::atomic<bool (*)()> g_gate{nullptr};
std::atomic<int64_t> g_start_ns{-1};

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool on() {
  bool (*gate)() = g_gate.load(std::memory_order_acquire);
  return gate != nullptr && gate();
}

}  // namespace

void set_gate(bool (*verbose)()) { g_gate.store(verbose, std::memory_order_release); }

void start(std::string_view step) {
  g_start_ns.store(now_ns(), std::memory_order_release);
  if (on()) diag::SINK.log(line(step, 0));
}

void mark(std::string_view step) {
  if (!on()) return;
  const int64_t start = g_start_ns.load(std::memory_order_acquire);
  if (start < 0) return;
  diag::SINK.log(line(step, double(now_ns() - start) / 1e6));
}

std::string line(std::string_view step, double ms) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, " +%.1f ms", ms);
  return "capture timeline: " + std::string(step) + stamp;
}

}  // namespace vexil_core::timeline
