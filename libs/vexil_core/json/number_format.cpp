#include "vexil_core/json/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vexil_core::json {

void append_float(std::string& out, double v, FloatStyle style) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // Shortest digits that read back to the same value of the field's own width.
  char buf[48];
  char* end;
  if (style == FloatStyle::F32) {
    end = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
              .ptr;
  } else {
    end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  }
  // buf holds [-]d[.ddd]e(+|-)XX
  const char* p = buf;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  char digits[32];
  int n = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  int exp = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp);

  int lo = style == FloatStyle::F32 ? -6 : -5;
  int hi = style == FloatStyle::F32 ? 12 : 15;
  if (exp >= lo && exp <= hi) {
    if (exp >= 0) {
      int int_len = exp + 1;
      for (int i = 0; i < int_len; ++i) out += i < n ? digits[i] : '0';
      out += '.';
      if (n > int_len)
        out.append(digits + int_len, n - int_len);
      else
        out += '0';
    } else {
      out += "0.";
      out.append(static_cast<size_t>(-exp - 1), '0');
      out.append(digits, n);
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits + 1, n - 1);
  }
  out += 'e';
  if (exp < 0) {
    out += '-';
    exp = -exp;
  } else if (style != FloatStyle::Found) {
    out += '+';
  }
  out += std::to_string(exp);
}

}  // namespace vexil_core::json
