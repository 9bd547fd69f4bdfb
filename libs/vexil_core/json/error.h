// Read errors of the stored-record readers and the texts they are built from.
//
// Every message has one of a few shapes ("invalid type: {found}, expected {expected}", ...).
// On the text path the error also carries the line and column where reading stopped and is shown
// as "{message} at line L column C"; on the value path it is the bare message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexil_core::json {

struct ReadError {
  std::string message;
  int line = 0;    // 1-based; 0 when the error has no position (value path)
  int column = 0;  // 1-based byte column; 0 at the start of a line

  bool has_position() const { return line > 0; }
  std::string to_string() const;
};

// Descriptions of an unexpected value (the "found" part of a message).
namespace found {
std::string null();
std::string boolean(bool v);
std::string integer(uint64_t v);
std::string integer(int64_t v);
std::string floating(double v);
std::string string(std::string_view v);
std::string sequence();
std::string map();
}  // namespace found

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(uint64_t n, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// `names` is the enumeration's list of accepted names, in table order.
template <class Names>
std::string unknown_variant(std::string_view name, const Names& names);

std::string expected_struct(std::string_view type_name);
std::string expected_struct_with(std::string_view type_name, size_t field_count);
std::string expected_tuple(size_t n);

// The float in the shortest form that reads back to the same double, always with a point or an
// exponent: 8.0, 0.1, 1e39, 1.5e-7.
std::string format_found_float(double v);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string variant_list(const std::string_view* names, size_t count);

template <class Names>
std::string unknown_variant(std::string_view name, const Names& names) {
  std::string list =
      names.size() == 0 ? std::string("no variants") : variant_list(names.data(), names.size());
  return "unknown variant `" + std::string(name) + "`, expected " + list;
}

}  // namespace vexil_core::json
