// Random values for property tests: integers with their extremes, floats of every kind, text
// with escapes, controls and non-ASCII characters. Deterministic for a seed.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vexil_core::testing {

class RandomGen {
 public:
  explicit RandomGen(uint64_t seed) : rng_(seed) {}

  uint64_t u64() { return rng_(); }
  bool coin(int one_in = 2) { return below(static_cast<uint64_t>(one_in)) == 0; }
  uint64_t below(uint64_t n) { return n == 0 ? 0 : rng_() % n; }

  template <class T>
  T integer() {
    // Mostly small values, now and then the extremes of the type.
    switch (below(4)) {
      case 0:
        return std::numeric_limits<T>::max();
      case 1:
        return std::numeric_limits<T>::min();
      default:
        return static_cast<T>(u64());
    }
  }

  template <class E>
  E pick(int count) {
    return static_cast<E>(below(static_cast<uint64_t>(count)));
  }

  // While set, floats are ordinary values in thousandths (the precision records store) and texts
  // valid UTF-8: a record built from them is stored without loss, so it must read back equal,
  // field by field.
  bool lossless = false;

  // Any float: ordinary, extreme, subnormal, negative zero, NaN or an infinity (ordinary ones
  // only while lossless is set).
  float any_float() {
    if (lossless) return thousandths();
    switch (below(10)) {
      case 0:
        return std::numeric_limits<float>::quiet_NaN();
      case 1:
        return coin() ? std::numeric_limits<float>::infinity()
                      : -std::numeric_limits<float>::infinity();
      case 2:
        return coin() ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
      case 3:
        return coin() ? std::numeric_limits<float>::denorm_min() : -0.0f;
      case 4: {
        uint32_t bits = static_cast<uint32_t>(u64());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;  // every bit pattern, NaNs with payloads included
      }
      default:
        return thousandths();
    }
  }

  // A value in thousandths within ±1000.
  float thousandths() {
    return static_cast<float>(static_cast<double>(u64() % 2000000) / 1000.0 - 1000.0);
  }

  // Any finite double: ordinary, whole, extreme, subnormal, negative zero or any finite bit
  // pattern.
  double finite_double() {
    switch (below(8)) {
      case 0:
        return coin() ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
      case 1:
        return coin() ? std::numeric_limits<double>::denorm_min() : -0.0;
      case 2: {
        const uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return std::isfinite(d) ? d : 0.5;
      }
      case 3:
        return static_cast<double>(static_cast<int64_t>(below(20000)) - 5000);
      default:
        return static_cast<double>(u64() % 2000000) / 1000.0 - 1000.0;
    }
  }

  // Text with escapes, controls, non-ASCII characters and, rarely, bytes that are not UTF-8
  // (never with `utf8_only`).
  std::string text(bool utf8_only = false) {
    static const char* const kPieces[] = {"a",    "Z",  "0",  " ",    "\"",      "\\",
                                          "/",    "\n", "\t", "\x01", "\x7f",    "é",
                                          "漢字", "😀",  "-",  "cmd",  "#FF00AA", "system"};
    std::string out;
    uint64_t n = below(8);
    for (uint64_t i = 0; i < n; ++i) {
      if (!utf8_only && !lossless && coin(40)) {
        out += static_cast<char>(0x80 + below(0x80));  // a stray byte
      } else {
        out += kPieces[below(std::size(kPieces))];
      }
    }
    return out;
  }

  std::optional<std::string> maybe_text() {
    return coin() ? std::optional<std::string>(text()) : std::nullopt;
  }

  std::vector<std::string> texts() {
    std::vector<std::string> out(below(4));
    for (auto& s : out) s = text();
    return out;
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace vexil_core::testing
