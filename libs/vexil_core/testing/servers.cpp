#include "vexil_core/testing/servers.h"

#include <cstdlib>
#include <string_view>

namespace vexil_core::testing {

bool servers_required() {
  const char* require = std::getenv("VEXIL_REQUIRE_SERVERS");
  if (require && *require && std::string_view(require) != "0") return true;
  const char* ci = std::getenv("CI");
  return ci && *ci && std::string_view(ci) != "false" && std::string_view(ci) != "0";
}

::testing::TestPartResult::Type missing_server_result() {
  return servers_required() ? ::testing::TestPartResult::kFatalFailure
                            : ::testing::TestPartResult::kSkip;
}

}  // namespace vexil_core::testing
