#include "vexil_core/testing/poll.h"

#include <algorithm>
#include <thread>

namespace vexil_core::testing {

bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto gap = std::chrono::milliseconds(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(gap);
    gap = std::min(gap * 2, std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace vexil_core::testing
