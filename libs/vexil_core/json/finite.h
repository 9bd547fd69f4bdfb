// A 32-bit float field that is always written as a number: a value that is not finite is written
// as the default, given in thousandths (FiniteF32<500> writes 0.5), so a record read back writes
// the same text again. Read like any float.
#pragma once

#include <cmath>

#include "vexil_core/json/codec.h"

namespace vexil_core::json {

template <int DefaultThousandths = 0>
struct FiniteF32 : CodecBase {
  static void write(Writer& w, float v) {
    w.f32(std::isfinite(v) ? v : static_cast<float>(DefaultThousandths) / 1000.0f);
  }
  static Status read(TextReader& r, float& out) { return Codec<float>::read(r, out); }
  static Status from_value(const Value& v, float& out) { return Codec<float>::from_value(v, out); }
};

}  // namespace vexil_core::json
