#include "vexil_core/panic.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vexil_core {

namespace {
std::atomic<PanicHook> g_hook{nullptr};
}

void set_panic_hook(PanicHook hook) { g_hook.store(hook, std::memory_order_release); }

void panic(std::string_view message, const char* file, int line) {
  if (PanicHook hook = g_hook.load(std::memory_order_acquire)) hook(message, file, line);
  std::fprintf(stderr, "panic at %s:%d: %.*s\n", file, line, static_cast<int>(message.size()),
               message.data());
  std::abort();
}

}  // namespace vexil_core
