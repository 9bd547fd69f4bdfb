// Helpers shared by the settings sources; not part of the settings interface.
#pragma once

#include <cstdint>
#include <span>

namespace vexil_app::settings::internal {

// The allowed value nearest to v; of two equally near ones the first (smaller) wins.
uint32_t nearest_allowed(std::span<const uint32_t> allowed, uint32_t v);

}  // namespace vexil_app::settings::internal
