// The threads of this process by name, read from /proc: a test waits for a worker to be gone
// before it asserts that the worker sent nothing more.
#pragma once

#include <cstddef>
#include <string_view>

namespace vexil_core::testing {

// How many threads of this process carry `name` (as spawn_named gives it to the system).
size_t threads_named(std::string_view name);

}  // namespace vexil_core::testing
