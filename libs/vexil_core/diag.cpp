#include "vexil_core/diag.h"

namespace vexil_core::diag {

OnceSink SINK;

bool OnceSink::set(Fn fn) {
  // The function lives for the rest of the process: other threads may be calling it at any time.
  auto* fresh = new Fn(std::move(fn));
  const Fn* expected = nullptr;
  if (fn_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return true;
  delete fresh;
  return false;
}

void OnceSink::log(std::string_view line) const {
  if (const Fn* fn = fn_.load(std::memory_order_acquire)) (*fn)(Level::Info, line);
}

void OnceSink::warn(std::string_view line) const {
  if (const Fn* fn = fn_.load(std::memory_order_acquire)) (*fn)(Level::Warning, line);
}

}  // namespace vexil_core::diag
