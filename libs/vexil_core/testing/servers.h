// Tests that need a server (the X server, the sound server) and find none. Run by hand they skip;
// when the run requires the servers (VEXIL_REQUIRE_SERVERS=1, which scripts/test sets, or CI set)
// they fail, so a server that did not start cannot turn the capture and sound tests into a green
// run that tested nothing.
#pragma once

#include <gtest/gtest.h>

namespace vexil_core::testing {

// Whether a missing server fails the test: VEXIL_REQUIRE_SERVERS set and not "0", or CI set.
bool servers_required();
// The result a missing server gives: a fatal failure when servers are required, else a skip.
::testing::TestPartResult::Type missing_server_result();

}  // namespace vexil_core::testing

// Ends the test (or its SetUp) for a missing server, with a message streamed after it:
//   if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
#define VEXIL_SERVER_MISSING()                                                        \
  return ::testing::internal::AssertHelper(                                           \
             ::vexil_core::testing::missing_server_result(), __FILE__, __LINE__,      \
             "") = ::testing::Message()                                               \
                   << (::vexil_core::testing::servers_required()                      \
                           ? "server required (VEXIL_REQUIRE_SERVERS or CI is set): " \
                           : "")
