// QUITTING: set once quitting has begun (release), never cleared; read with acquire by work that
// must not start anything new while the program ends (for example restarting desktop services).
// It lives here, below every component, because both the capture backends (which turn the hotkey
// tap off and then set it) and the app services read it.
#pragma once

#include <atomic>

namespace vexil_core {

inline std::atomic<bool> QUITTING{false};

}  // namespace vexil_core
