#include "vexil_core/json/error.h"

#include <charconv>
#include <cmath>

#include "vexil_core/json/number_format.h"

namespace vexil_core::json {

std::string ReadError::to_string() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace found {
std::string null() { return "null"; }
std::string boolean(bool v) { return v ? "boolean `true`" : "boolean `false`"; }
std::string integer(uint64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string integer(int64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string floating(double v) { return "floating point `" + format_found_float(v) + "`"; }
std::string string(std::string_view v) {
  // Shown the way a debug print shows a string: quoted, with the special characters escaped.
  std::string out = "string \"";
  for (unsigned char c : v) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[12];
          auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(c), 16);
          (void)ec;
          out += "\\u{";
          out.append(buf, end);
          out += "}";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}
std::string sequence() { return "sequence"; }
std::string map() { return "map"; }
}  // namespace found

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}
std::string invalid_length(uint64_t n, std::string_view expected) {
  return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}
std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}
std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string expected_struct(std::string_view type_name) {
  return "struct " + std::string(type_name);
}
std::string expected_struct_with(std::string_view type_name, size_t field_count) {
  return "struct " + std::string(type_name) + " with " + std::to_string(field_count) +
         (field_count == 1 ? " element" : " elements");
}
std::string expected_tuple(size_t n) { return "a tuple of size " + std::to_string(n); }

std::string format_found_float(double v) {
  std::string out;
  append_float(out, v, FloatStyle::Found);
  return out;
}

std::string variant_list(const std::string_view* names, size_t count) {
  std::string out;
  auto quoted = [&out](std::string_view n) {
    out += '`';
    out.append(n);
    out += '`';
  };
  if (count == 1) {
    quoted(names[0]);
  } else if (count == 2) {
    quoted(names[0]);
    out += " or ";
    quoted(names[1]);
  } else {
    out += "one of ";
    for (size_t i = 0; i < count; ++i) {
      if (i) out += ", ";
      quoted(names[i]);
    }
  }
  return out;
}

}  // namespace vexil_core::json
