#include "vexil_core/testing/log_capture.h"

#include <mutex>

#include "vexil_core/diag.h"

namespace vexil_core::testing {

namespace {
std::mutex g_mu;
std::vector<std::string> g_lines;
std::vector<std::string> g_warnings;
}  // namespace

void start_log_capture() {
  vexil_core::diag::SINK.set([](vexil_core::diag::Level level, std::string_view line) {
    std::lock_guard lock(g_mu);
    g_lines.emplace_back(line);
    if (level == vexil_core::diag::Level::Warning) g_warnings.emplace_back(line);
  });
  std::lock_guard lock(g_mu);
  g_lines.clear();
  g_warnings.clear();
}

std::vector<std::string> captured_log() {
  std::lock_guard lock(g_mu);
  return g_lines;
}

std::vector<std::string> captured_warnings() {
  std::lock_guard lock(g_mu);
  return g_warnings;
}

}  // namespace vexil_core::testing
