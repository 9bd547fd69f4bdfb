#include "vexil_core/json/reader.h"

#include <charconv>
#include <cstring>

#include "vexil_core/utf8.h"

namespace vexil_core::json {

std::string Number::describe() const {
  switch (kind) {
    case Kind::U64:
      return found::integer(u);
    case Kind::I64:
      return found::integer(i);
    case Kind::F64:
      break;
  }
  return found::floating(f);
}

namespace {

bool is_ws(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Line and column of the byte before `index` (the column counts bytes, 0 at a line start).
ReadError at_index(std::string_view text, size_t index, std::string message) {
  int line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < index; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return ReadError{std::move(message), line, static_cast<int>(index - line_start)};
}

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

int TextReader::peek_ws() {
  while (pos_ < text_.size() && is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  return peek();
}

ReadError TextReader::error(std::string message) const {
  return at_index(text_, pos_, std::move(message));
}

ReadError TextReader::peek_error(std::string message) const {
  return at_index(text_, std::min(text_.size(), pos_ + 1), std::move(message));
}

Status TextReader::enter() {
  if (--remaining_depth_ == 0) {
    ++remaining_depth_;
    return Err{peek_error("recursion limit exceeded")};
  }
  return {};
}

Result<std::string_view, ReadError> TextReader::string_body(std::string& scratch) {
  const size_t start = pos_;
  bool escaped = false;
  scratch.clear();
  size_t run = pos_;  // start of the bytes not yet copied into scratch
  const char* data = text_.data();
  const size_t n = text_.size();
  while (true) {
    // Plain printable ASCII needs no attention.
    while (pos_ < n) {
      unsigned char c = static_cast<unsigned char>(data[pos_]);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
      ++pos_;
    }
    if (pos_ >= n) return Err{error("EOF while parsing a string")};
    unsigned char c = static_cast<unsigned char>(data[pos_]);
    if (c == '"') {
      std::string_view result;
      if (escaped) {
        scratch.append(data + run, pos_ - run);
        result = scratch;
      } else {
        result = text_.substr(start, pos_ - start);
      }
      ++pos_;
      return result;
    }
    if (c >= 0x80) {
      size_t len = utf8::sequence_length(text_, pos_);
      if (len == 0) {
        ++pos_;
        return Err{error("invalid unicode code point")};
      }
      pos_ += len;
      continue;
    }
    if (c < 0x20) {
      ++pos_;
      return Err{error("control character (\\u0000-\\u001F) found while parsing a string")};
    }
    // A backslash escape.
    escaped = true;
    scratch.append(data + run, pos_ - run);
    ++pos_;
    if (pos_ >= n) return Err{error("EOF while parsing a string")};
    char e = data[pos_++];
    switch (e) {
      // clang-format off
      case '"': scratch += '"'; break;
      case '\\': scratch += '\\'; break;
      case '/': scratch += '/'; break;
      case 'b': scratch += '\b'; break;
      case 'f': scratch += '\f'; break;
      case 'n': scratch += '\n'; break;
      case 'r': scratch += '\r'; break;
      case 't': scratch += '\t'; break;
      // clang-format on
      case 'u': {
        auto hex4 = [&]() -> Result<uint32_t, ReadError> {
          uint32_t v = 0;
          for (int k = 0; k < 4; ++k) {
            if (pos_ >= n) return Err{error("EOF while parsing a string")};
            int h = hex_value(static_cast<unsigned char>(data[pos_++]));
            if (h < 0) return Err{error("invalid escape")};
            v = v * 16 + static_cast<uint32_t>(h);
          }
          return v;
        };
        VEXIL_TRY_ASSIGN(uint32_t cp, hex4());
        if (cp >= 0xDC00 && cp <= 0xDFFF)
          return Err{error("lone trailing surrogate in hex escape")};
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 1 >= n || data[pos_] != '\\' || data[pos_ + 1] != 'u') {
            if (pos_ >= n) return Err{error("EOF while parsing a string")};
            return Err{error("lone leading surrogate in hex escape")};
          }
          pos_ += 2;
          VEXIL_TRY_ASSIGN(uint32_t low, hex4());
          if (low < 0xDC00 || low > 0xDFFF)
            return Err{error("lone leading surrogate in hex escape")};
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(scratch, cp);
        break;
      }
      default:
        return Err{error("invalid escape")};
    }
    run = pos_;
  }
}

namespace {

// Whether the number text [b, e) that does not fit a double is too small (it reads as zero)
// rather than too large: the power of ten of its first significant digit is below zero.
bool reads_as_zero(const char* b, const char* e) {
  long exp10 = 0;
  const char* p = b;
  long int_digits = 0;
  bool seen_nonzero = false;
  long leading_frac_zeros = 0;
  for (; p < e && is_digit(*p); ++p) {
    if (*p != '0') seen_nonzero = true;
    if (seen_nonzero) ++int_digits;
  }
  if (p < e && *p == '.') {
    for (++p; p < e && is_digit(*p); ++p) {
      if (*p != '0') {
        seen_nonzero = true;
      } else if (!seen_nonzero) {
        ++leading_frac_zeros;
      }
    }
  }
  if (p < e && (*p == 'e' || *p == 'E')) {
    ++p;
    bool neg_exp = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; p < e; ++p) {
      if (exp10 < 100000000) exp10 = exp10 * 10 + (*p - '0');
    }
    if (neg_exp) exp10 = -exp10;
  }
  long magnitude = (int_digits > 0 ? int_digits - 1 : -(leading_frac_zeros + 1)) + exp10;
  return !seen_nonzero || magnitude < 0;
}

}  // namespace

Result<Number, ReadError> TextReader::number() {
  const size_t start = pos_;
  const size_t n = text_.size();
  bool negative = false;
  if (peek() == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= n) return Err{error("EOF while parsing a value")};
  int first = peek();
  if (!is_digit(first)) {
    ++pos_;
    return Err{error("invalid number")};
  }
  ++pos_;
  uint64_t mag = static_cast<uint64_t>(first - '0');
  bool overflow = false;
  if (first == '0') {
    if (is_digit(peek())) return Err{peek_error("invalid number")};
  } else {
    while (is_digit(peek())) {
      uint64_t d = static_cast<uint64_t>(peek() - '0');
      if (mag > (UINT64_MAX - d) / 10) overflow = true;
      if (!overflow) mag = mag * 10 + d;
      ++pos_;
    }
  }
  bool is_float = false;
  if (peek() == '.') {
    is_float = true;
    ++pos_;
    if (!is_digit(peek()))
      return Err{peek_error(pos_ >= n ? "EOF while parsing a value" : "invalid number")};
    while (is_digit(peek())) ++pos_;
  }
  if (peek() == 'e' || peek() == 'E') {
    is_float = true;
    ++pos_;
    if (peek() == '+' || peek() == '-') ++pos_;
    if (!is_digit(peek()))
      return Err{peek_error(pos_ >= n ? "EOF while parsing a value" : "invalid number")};
    while (is_digit(peek())) ++pos_;
  }

  Number num;
  if (!is_float && !overflow) {
    if (!negative) {
      num.kind = Number::Kind::U64;
      num.u = mag;
      return num;
    }
    // A minus-signed integer literal is a signed integer, "-0" included (it reads as 0).
    if (mag <= uint64_t{1} << 63) {
      num.kind = Number::Kind::I64;
      num.i = static_cast<int64_t>(0 - mag);
      return num;
    }
  }
  // Floats, and integers beyond 64 bits, become doubles (correctly rounded).
  num.kind = Number::Kind::F64;
  const char* b = text_.data() + start + (negative ? 1 : 0);
  const char* e = text_.data() + pos_;
  auto [ptr, ec] = std::from_chars(b, e, num.f);
  if (ec == std::errc::result_out_of_range) {
    // Tell underflow (reads as zero) from overflow (an error) by the decimal exponent.
    if (!reads_as_zero(b, e)) return Err{error("number out of range")};
    num.f = 0.0;
  } else if (ec != std::errc() || ptr != e) {
    return Err{error("invalid number")};
  }
  if (negative) num.f = -num.f;
  return num;
}

Status TextReader::ident(std::string_view rest) {
  for (char want : rest) {
    if (pos_ >= text_.size()) return Err{error("EOF while parsing a value")};
    char got = text_[pos_++];
    if (got != want) return Err{error("expected ident")};
  }
  return {};
}

Status TextReader::skip_value() {
  int c = peek_ws();
  switch (c) {
    case -1:
      return Err{peek_error("EOF while parsing a value")};
    case 'n':
      eat();
      return ident("ull");
    case 't':
      eat();
      return ident("rue");
    case 'f':
      eat();
      return ident("alse");
    case '"': {
      eat();
      std::string scratch;
      auto s = string_body(scratch);
      if (!s) return Err{std::move(s).error()};
      return {};
    }
    case '[': {
      VEXIL_TRY(enter());
      eat();
      bool first = true;
      while (true) {
        VEXIL_TRY_ASSIGN(bool more, next_element(first));
        if (!more) break;
        VEXIL_TRY(skip_value());
      }
      VEXIL_TRY(end_array());
      leave();
      return {};
    }
    case '{': {
      VEXIL_TRY(enter());
      eat();
      bool first = true;
      std::string scratch;
      std::string_view key;
      while (true) {
        VEXIL_TRY_ASSIGN(bool more, next_key(first, key, scratch));
        if (!more) break;
        VEXIL_TRY(colon());
        VEXIL_TRY(skip_value());
      }
      VEXIL_TRY(end_object());
      leave();
      return {};
    }
    default:
      if (c == '-' || is_digit(c)) {
        auto num = number();
        if (!num) return Err{std::move(num).error()};
        return {};
      }
      return Err{peek_error("expected value")};
  }
}

Result<bool, ReadError> TextReader::next_element(bool& first) {
  int c = peek_ws();
  if (c == ']') return false;
  if (c == -1) return Err{peek_error("EOF while parsing a list")};
  if (c == ',' && !first) {
    eat();
    c = peek_ws();
    if (c == ']') return Err{peek_error("trailing comma")};
    if (c == -1) return Err{peek_error("EOF while parsing a value")};
    return true;
  }
  if (!first) return Err{peek_error("expected `,` or `]`")};
  first = false;
  return true;
}

Result<bool, ReadError> TextReader::next_key(bool& first, std::string_view& key,
                                             std::string& scratch) {
  int c = peek_ws();
  if (c == '}') return false;
  if (c == -1) return Err{peek_error("EOF while parsing an object")};
  if (c == ',' && !first) {
    eat();
    c = peek_ws();
  } else if (!first) {
    return Err{peek_error("expected `,` or `}`")};
  }
  first = false;
  if (c == '"') {
    eat();
    VEXIL_TRY_ASSIGN(key, string_body(scratch));
    return true;
  }
  if (c == '}') return Err{peek_error("trailing comma")};
  if (c == -1) return Err{peek_error("EOF while parsing a value")};
  return Err{peek_error("key must be a string")};
}

Status TextReader::colon() {
  int c = peek_ws();
  if (c == ':') {
    eat();
    return {};
  }
  if (c == -1) return Err{peek_error("EOF while parsing an object")};
  return Err{peek_error("expected `:`")};
}

Status TextReader::end_fixed_array() { return end_array(); }

Status TextReader::end_array() {
  int c = peek_ws();
  if (c == ']') {
    eat();
    return {};
  }
  if (c == -1) return Err{peek_error("EOF while parsing a list")};
  if (c == ',') {
    eat();
    if (peek_ws() == ']') return Err{peek_error("trailing comma")};
  }
  return Err{peek_error("trailing characters")};
}

Status TextReader::end_object() {
  int c = peek_ws();
  if (c == '}') {
    eat();
    return {};
  }
  if (c == -1) return Err{peek_error("EOF while parsing an object")};
  if (c == ',') return Err{peek_error("trailing comma")};
  return Err{peek_error("trailing characters")};
}

Status TextReader::end_document() {
  if (peek_ws() != -1) return Err{peek_error("trailing characters")};
  return {};
}

ReadError TextReader::invalid_type_here(std::string_view expected) {
  int c = peek_ws();
  std::string what;
  switch (c) {
    case 'n':
      eat();
      if (auto s = ident("ull"); !s) return std::move(s).error();
      what = found::null();
      break;
    case 't':
      eat();
      if (auto s = ident("rue"); !s) return std::move(s).error();
      what = found::boolean(true);
      break;
    case 'f':
      eat();
      if (auto s = ident("alse"); !s) return std::move(s).error();
      what = found::boolean(false);
      break;
    case '"': {
      eat();
      std::string scratch;
      auto s = string_body(scratch);
      if (!s) return std::move(s).error();
      what = found::string(*s);
      break;
    }
    case '[':
      return peek_error(invalid_type(found::sequence(), expected));
    case '{':
      return peek_error(invalid_type(found::map(), expected));
    default:
      if (c == '-' || is_digit(c)) {
        auto num = number();
        if (!num) return std::move(num).error();
        what = num->describe();
        break;
      }
      if (c == -1) return peek_error("EOF while parsing a value");
      return peek_error("expected value");
  }
  return error(invalid_type(what, expected));
}

}  // namespace vexil_core::json
