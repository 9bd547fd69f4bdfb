// Collects what the components log through diag::SINK, for tests. The sink can be set only once
// per process, so every test of an executable shares one collector.
#pragma once

#include <string>
#include <vector>

namespace vexil_core::testing {

// Installs the collector as the sink (once) and forgets what was collected so far.
void start_log_capture();
// The lines logged since the last start_log_capture().
std::vector<std::string> captured_log();
// Those of them logged as warnings.
std::vector<std::string> captured_warnings();

}  // namespace vexil_core::testing
