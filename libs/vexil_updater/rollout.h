// The installation identifier and the staged-rollout bucket it falls in for a release.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexil_updater {
struct Rollout;
}

namespace vexil_updater::rollout {

// A version 4 UUID from the system's entropy, lower case with hyphens (36 characters).
std::string new_installation_id();

// No rollout, a disabled one or 100 % and more: in. An empty identifier or 0 %: out. Otherwise
// in when the first byte of SHA-256("<id>:<version>") modulo 100 is below the percentage.
bool in_rollout(std::string_view installation_id, std::string_view version,
                const std::optional<Rollout>& rollout);

}  // namespace vexil_updater::rollout
