#include "vexil_core/quit.h"

#include <atomic>

namespace vexil_core {
namespace {

std::atomic<bool>& quitting_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace

bool quitting() { return quitting_flag().load(std::memory_order_acquire); }

bool begin_quitting() { return quitting_flag().exchange(true, std::memory_order_acq_rel); }

void reset_quitting_for_tests() { quitting_flag().store(false, std::memory_order_release); }

QuitBarrier& quit_barrier() {
  static QuitBarrier barrier;
  return barrier;
}

}  // namespace vexil_core
