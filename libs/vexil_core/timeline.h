// The timeline of one capture in the verbose log: a line per step with the milliseconds since the
// capture's command arrived, "capture timeline: <step> +12.3 ms". The lines go to the diagnostic
// sink only while the gate says verbose logging is on, so a quiet log holds none of them.
#pragma once

#include <string>
#include <string_view>

namespace vexil_core::timeline {

// Installs the check of verbose logging; without one no line is written.
void set_gate(bool (*verbose)());
// A command arrived: the timeline starts again at zero with `step`. Any thread.
void start(std::string_view step);
// One step of the capture under way; nothing before the first start. Any thread.
void mark(std::string_view step);
// The text of a step `ms` milliseconds after the start.
std::string line(std::string_view step, double ms);

}  // namespace vexil_core::timeline
