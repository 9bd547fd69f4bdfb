// Step marker labels: the text of a step number in each numbering format, the cleaning of a typed
// label, and the label a number of steps before or after an existing one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vexil_app/overlay/overlay.h"

namespace vexil_app::overlay {

inline constexpr std::size_t STEP_LABEL_MAX_CHARS = 12;
inline constexpr std::int64_t STEP_NUMBER_MAX = 2147483647;

// The text of step `number` (0 counts as 1): "27", "AA", "aa", "XXVII", "xxvii". Roman numerals
// stop at 3999.
std::string format(StepNumberFormat format, std::uint32_t number);

// The label without white space and control characters, cut to its first 12 characters.
// Malformed UTF-8 bytes read as U+FFFD.
std::string sanitize_step_label(std::string_view text);

// The label `delta` steps after `label` (before it when negative); 0 only cleans the label.
// Dotted numbers, Roman numerals, letters and trailing numbers count on in their own kind.
std::string next_step_label(std::string_view label, StepNumberFormat format, std::int32_t delta);

}  // namespace vexil_app::overlay
