// Shortest round-trip formatting of floats in the forms the stored files use.
#pragma once

#include <string>

namespace vexil_core::json {

enum class FloatStyle {
  F32,    // stored 32-bit field: plain for exponents -6..12, else 1e+13 / 1e-7
  F64,    // stored 64-bit field: plain for exponents -5..15, else 1e+16 / 1e-6
  Found,  // value shown in a read error: like F64 but the exponent has no plus sign (1e39)
};

// Appends `v` (already rounded to float for F32) in the style's form; "null" when not finite.
void append_float(std::string& out, double v, FloatStyle style);

}  // namespace vexil_core::json
