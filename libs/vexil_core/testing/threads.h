// The threads of this process by name, read from /proc: a test waits for a worker to be gone
// before it asserts that the worker sent nothing more, or for a thread to be asleep in a wait
// before it does what that wait is for.
#pragma once

#include <cstddef>
#include <string_view>

namespace vexil_core::testing {

// How many threads of this process carry `name` (as spawn_named gives it to the system).
size_t threads_named(std::string_view name);

// How many of them are asleep: blocked in a wait (a lock, a condition, a read), not running.
size_t threads_named_asleep(std::string_view name);

// The calling thread's id as the system knows it, and whether that thread is asleep.
long this_thread_id();
bool thread_asleep(long id);

}  // namespace vexil_core::testing
