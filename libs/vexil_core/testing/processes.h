// Other processes as the system shows them in /proc: a test that starts a program and stops or
// kills it at a step waits for the state it expects there.
#pragma once

#include <sys/types.h>

namespace vexil_core::testing {

// The one-letter state of process `pid` ('T' when stopped, 'Z' when a zombie), or 0 when it is
// gone.
char process_state(pid_t pid);

// Whether process `pid` exists and has not ended (a zombie has).
bool process_runs(pid_t pid);

}  // namespace vexil_core::testing
