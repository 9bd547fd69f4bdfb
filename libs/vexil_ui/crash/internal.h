// Pieces of the crash reporter shared by its files.
#pragma once

#include <cstdint>
#include <string>

namespace vexil_ui::crash::internal {

struct SystemFacts {
  std::string os_version = "unknown";
  std::string arch = "unknown";
  std::string cpu = "unknown";
  std::string gpu = "unknown";  // no probe without a GL context; never guessed
  uint64_t memory_bytes = 0;
  std::string locale = "unknown";
};

SystemFacts probe_system();

}  // namespace vexil_ui::crash::internal
