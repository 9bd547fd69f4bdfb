// VEXIL_PANIC(text): a broken invariant. Runs the installed panic hook (the UI's crash report),
// writes the text to standard error and aborts.
#pragma once

#include <string_view>

namespace vexil_core {

using PanicHook = void (*)(std::string_view message, const char* file, int line);

// Installs the hook run before aborting; the last one installed wins.
void set_panic_hook(PanicHook hook);

[[noreturn]] void panic(std::string_view message, const char* file, int line);

}  // namespace vexil_core

#define VEXIL_PANIC(text) ::vexil_core::panic((text), __FILE__, __LINE__)
