// Helpers shared by the settings sources; not part of the settings interface.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <system_error>

namespace vexil_app::settings::internal {

// The allowed value nearest to v; of two equally near ones the first (smaller) wins.
uint32_t nearest_allowed(std::span<const uint32_t> allowed, uint32_t v);

// Tests: while set, every read of a settings file fails with `error` (a process with every right
// reads any file, so an unreadable file is made this way).
void fail_reads_for_tests(std::optional<std::error_code> error);

}  // namespace vexil_app::settings::internal
