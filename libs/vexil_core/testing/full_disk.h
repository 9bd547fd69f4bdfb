// A real file system that fills up, for tests of what a writer does when the disk is full: a
// small tmpfs mounted in a mount namespace of a child process of its own, so nothing of it is
// seen by, or outlives, anything else.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

namespace vexil_core::testing {

// Runs `body` in a child process that sees a fresh tmpfs of `bytes` at `dir` (an existing
// folder) and returns the child's exit status (`body`'s answer; 70 when it threw). None when the
// system refuses the namespace or the mount (not root, no CAP_SYS_ADMIN): the test is skipped.
std::optional<int> in_small_file_system(const std::filesystem::path& dir, size_t bytes,
                                        const std::function<int()>& body);

}  // namespace vexil_core::testing
