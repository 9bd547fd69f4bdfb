// Codec<T>: how one type is written and read on both paths.
//
// Every codec has
//   static constexpr bool kOptional;                  // null (and a missing key) mean absent
//   static void write(Writer&, const T&);
//   static Status read(TextReader&, T& out);          // text path (deserialize_from_json)
//   static Status from_value(const Value&, T& out);   // value path (deserialize_from_value)
// This header covers scalars, strings, paths, optionals, lists, tuples and enumerations stored as
// numbers; enum_table.h covers enumerations stored by name and record.h records. A field can name
// its own codec for a special form.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "vexil_core/json/error.h"
#include "vexil_core/json/fwd.h"
#include "vexil_core/json/reader.h"
#include "vexil_core/json/value.h"
#include "vexil_core/json/writer.h"
#include "vexil_core/utf8.h"

namespace vexil_core::json {

template <class T, class Enable = void>
struct Codec;

struct CodecBase {
  static constexpr bool kOptional = false;
};

// ---- scalars ----

template <>
struct Codec<bool> : CodecBase {
  static void write(Writer& w, bool v) { w.boolean(v); }
  static Status read(TextReader& r, bool& out) {
    int c = r.peek_ws();
    if (c == 't' || c == 'f') {
      r.eat();
      VEXIL_TRY(r.ident(c == 't' ? "rue" : "alse"));
      out = c == 't';
      return {};
    }
    if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
    return Err{r.invalid_type_here("a boolean")};
  }
  static Status from_value(const Value& v, bool& out) {
    if (v.kind() != Value::Kind::Bool)
      return Err{ReadError{invalid_type(v.describe(), "a boolean")}};
    out = v.as_bool();
    return {};
  }
};

namespace detail {

template <class T>
constexpr const char* int_name() {
  if constexpr (std::is_same_v<T, uint8_t>) return "u8";
  if constexpr (std::is_same_v<T, uint16_t>) return "u16";
  if constexpr (std::is_same_v<T, uint32_t>) return "u32";
  if constexpr (std::is_same_v<T, uint64_t>) return "u64";
  if constexpr (std::is_same_v<T, int32_t>) return "i32";
  if constexpr (std::is_same_v<T, int64_t>) return "i64";
}

// Checks a number against an integer type; an error message or empty.
template <class T>
std::string int_check(const Number& n, T& out, bool& as_type_error) {
  as_type_error = false;
  constexpr const char* name = int_name<T>();
  switch (n.kind) {
    case Number::Kind::U64:
      if (n.u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
        return invalid_value(found::integer(n.u), name);
      out = static_cast<T>(n.u);
      return {};
    case Number::Kind::I64:
      if constexpr (std::is_unsigned_v<T>) {
        if (n.i != 0) return invalid_value(found::integer(n.i), name);
        out = 0;  // "-0"
        return {};
      } else {
        if (n.i < static_cast<int64_t>(std::numeric_limits<T>::min()))
          return invalid_value(found::integer(n.i), name);
        out = static_cast<T>(n.i);
        return {};
      }
    case Number::Kind::F64:
      break;
  }
  as_type_error = true;
  return invalid_type(found::floating(n.f), name);
}

template <class T>
std::string float_check(const Number& n, T& out) {
  double d = n.kind == Number::Kind::U64   ? static_cast<double>(n.u)
             : n.kind == Number::Kind::I64 ? static_cast<double>(n.i)
                                           : n.f;
  if constexpr (std::is_same_v<T, float>) {
    // Integers convert straight to float. A double whose 32-bit rounding is infinite reads as
    // the largest finite float of its sign, the nearest value that is stored and read back: an
    // infinity would be written as null and lose the field (or the whole file) on the next read.
    if (n.kind == Number::Kind::U64) {
      out = static_cast<float>(n.u);
    } else if (n.kind == Number::Kind::I64) {
      out = static_cast<float>(n.i);
    } else {
      float f = static_cast<float>(d);
      if (std::isinf(f)) f = std::copysign(std::numeric_limits<float>::max(), f);
      out = f;
    }
  } else {
    out = d;
  }
  return {};
}

inline bool number_of(const Value& v, Number& n) {
  switch (v.kind()) {
    case Value::Kind::U64:
      n.kind = Number::Kind::U64;
      n.u = v.as_u64();
      return true;
    case Value::Kind::I64:
      n.kind = Number::Kind::I64;
      n.i = v.as_i64();
      return true;
    case Value::Kind::F64:
      n.kind = Number::Kind::F64;
      n.f = v.as_f64();
      return true;
    default:
      return false;
  }
}

inline bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

}  // namespace detail

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : CodecBase {
  static void write(Writer& w, T v) {
    if constexpr (std::is_unsigned_v<T>) {
      w.u64(v);
    } else {
      w.i64(v);
    }
  }
  static Status read(TextReader& r, T& out) {
    int c = r.peek_ws();
    if (detail::starts_number(c)) {
      VEXIL_TRY_ASSIGN(Number n, r.number());
      bool type_error;
      std::string msg = detail::int_check(n, out, type_error);
      if (!msg.empty()) return Err{r.error(std::move(msg))};
      return {};
    }
    if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
    return Err{r.invalid_type_here(detail::int_name<T>())};
  }
  static Status from_value(const Value& v, T& out) {
    Number n;
    if (!detail::number_of(v, n))
      return Err{ReadError{invalid_type(v.describe(), detail::int_name<T>())}};
    bool type_error;
    std::string msg = detail::int_check(n, out, type_error);
    if (!msg.empty()) return Err{ReadError{std::move(msg)}};
    return {};
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> : CodecBase {
  static constexpr const char* kName = std::is_same_v<T, float> ? "f32" : "f64";
  static void write(Writer& w, T v) {
    if constexpr (std::is_same_v<T, float>) {
      w.f32(v);
    } else {
      w.f64(v);
    }
  }
  static Status read(TextReader& r, T& out) {
    int c = r.peek_ws();
    if (detail::starts_number(c)) {
      VEXIL_TRY_ASSIGN(Number n, r.number());
      std::string msg = detail::float_check(n, out);
      if (!msg.empty()) return Err{r.error(std::move(msg))};
      return {};
    }
    if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
    return Err{r.invalid_type_here(kName)};
  }
  static Status from_value(const Value& v, T& out) {
    Number n;
    if (!detail::number_of(v, n)) return Err{ReadError{invalid_type(v.describe(), kName)}};
    std::string msg = detail::float_check(n, out);
    if (!msg.empty()) return Err{ReadError{std::move(msg)}};
    return {};
  }
};

// An enumeration stored as its number (a code byte of a stored record), not by name. Every value
// of the underlying type reads back unchanged, named or not, so a code written by a newer version
// survives a load and a save.
template <class E>
struct EnumNumberCodec : CodecBase {
  static_assert(std::is_enum_v<E>);
  using Number = std::underlying_type_t<E>;
  static void write(Writer& w, E v) { Codec<Number>::write(w, static_cast<Number>(v)); }
  static Status read(TextReader& r, E& out) {
    Number n{};
    VEXIL_TRY(Codec<Number>::read(r, n));
    out = static_cast<E>(n);
    return {};
  }
  static Status from_value(const Value& v, E& out) {
    Number n{};
    VEXIL_TRY(Codec<Number>::from_value(v, n));
    out = static_cast<E>(n);
    return {};
  }
};

namespace detail {
// Reads a JSON string on the text path; `expected` names the type in the error.
inline Status read_string(TextReader& r, std::string& out, std::string_view expected) {
  int c = r.peek_ws();
  if (c == '"') {
    r.eat();
    VEXIL_TRY_ASSIGN(std::string_view s, r.string_body(r.scratch()));
    out.assign(s);
    return {};
  }
  if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
  return Err{r.invalid_type_here(expected)};
}
inline Status string_from_value(const Value& v, std::string& out, std::string_view expected) {
  if (v.kind() != Value::Kind::String) return Err{ReadError{invalid_type(v.describe(), expected)}};
  out = v.as_string();
  return {};
}
}  // namespace detail

template <>
struct Codec<std::string> : CodecBase {
  static void write(Writer& w, const std::string& v) { w.string(v); }
  static Status read(TextReader& r, std::string& out) {
    return detail::read_string(r, out, "a string");
  }
  static Status from_value(const Value& v, std::string& out) {
    return detail::string_from_value(v, out, "a string");
  }
};

// A file-system path, stored as its text. A path that is not valid UTF-8 cannot be written.
template <>
struct Codec<std::filesystem::path> : CodecBase {
  static void write(Writer& w, const std::filesystem::path& v) {
    const std::string& s = v.native();
    if (!utf8::valid(s)) {
      w.fail("path contains invalid UTF-8 characters");
      return;
    }
    w.string(s);
  }
  static Status read(TextReader& r, std::filesystem::path& out) {
    std::string s;
    VEXIL_TRY(detail::read_string(r, s, "path string"));
    out = std::move(s);
    return {};
  }
  static Status from_value(const Value& v, std::filesystem::path& out) {
    std::string s;
    VEXIL_TRY(detail::string_from_value(v, s, "path string"));
    out = std::move(s);
    return {};
  }
};

// ---- containers ----

// Null means absent; anything else is read by the inner type.
template <class T, class Inner = Codec<T>>
struct OptionalCodec {
  static constexpr bool kOptional = true;
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) {
      Inner::write(w, *v);
    } else {
      w.null();
    }
  }
  static Status read(TextReader& r, std::optional<T>& out) {
    if (r.peek_ws() == 'n') {
      r.eat();
      VEXIL_TRY(r.ident("ull"));
      out.reset();
      return {};
    }
    out.emplace();
    return Inner::read(r, *out);
  }
  static Status from_value(const Value& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    out.emplace();
    return Inner::from_value(v, *out);
  }
};

template <class T>
struct Codec<std::optional<T>> : OptionalCodec<T> {};

template <class T, class Inner = Codec<T>>
struct ListCodec : CodecBase {
  static void write(Writer& w, const std::vector<T>& v) {
    w.begin_array();
    for (const T& item : v) Inner::write(w, item);
    w.end_array();
  }
  static Status read(TextReader& r, std::vector<T>& out) {
    out.clear();
    int c = r.peek_ws();
    if (c != '[') {
      if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
      return Err{r.invalid_type_here("a sequence")};
    }
    VEXIL_TRY(r.enter());
    r.eat();
    bool first = true;
    while (true) {
      VEXIL_TRY_ASSIGN(bool more, r.next_element(first));
      if (!more) break;
      out.emplace_back();
      VEXIL_TRY(Inner::read(r, out.back()));
    }
    VEXIL_TRY(r.end_array());
    r.leave();
    return {};
  }
  static Status from_value(const Value& v, std::vector<T>& out) {
    out.clear();
    if (v.kind() != Value::Kind::Array)
      return Err{ReadError{invalid_type(v.describe(), "a sequence")}};
    out.reserve(v.as_array().size());
    for (const Value& item : v.as_array()) {
      out.emplace_back();
      VEXIL_TRY(Inner::from_value(item, out.back()));
    }
    return {};
  }
};

template <class T>
struct Codec<std::vector<T>> : ListCodec<T> {};

namespace detail {

// Fixed-size arrays: element i is read by read_at(i).
template <size_t N, class ReadAt>
Status read_tuple_text(TextReader& r, ReadAt&& read_at) {
  int c = r.peek_ws();
  if (c != '[') {
    if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
    return Err{r.invalid_type_here(expected_tuple(N))};
  }
  VEXIL_TRY(r.enter());
  r.eat();
  bool first = true;
  for (size_t i = 0; i < N; ++i) {
    VEXIL_TRY_ASSIGN(bool more, r.next_element(first));
    if (!more) {
      VEXIL_TRY(r.end_array());
      return Err{r.error(invalid_length(i, expected_tuple(N)))};
    }
    VEXIL_TRY(read_at(i));
  }
  VEXIL_TRY(r.end_fixed_array());
  r.leave();
  return {};
}

template <size_t N, class ReadAt>
Status read_tuple_value(const Value& v, ReadAt&& read_at) {
  if (v.kind() != Value::Kind::Array)
    return Err{ReadError{invalid_type(v.describe(), expected_tuple(N))}};
  const auto& items = v.as_array();
  for (size_t i = 0; i < N; ++i) {
    if (i >= items.size()) return Err{ReadError{invalid_length(i, expected_tuple(N))}};
    VEXIL_TRY(read_at(i, items[i]));
  }
  if (items.size() > N)
    return Err{ReadError{invalid_length(items.size(), "fewer elements in array")}};
  return {};
}

}  // namespace detail

template <class T, size_t N>
struct Codec<std::array<T, N>> : CodecBase {
  static void write(Writer& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const T& item : v) Codec<T>::write(w, item);
    w.end_array();
  }
  static Status read(TextReader& r, std::array<T, N>& out) {
    return detail::read_tuple_text<N>(r, [&](size_t i) { return Codec<T>::read(r, out[i]); });
  }
  static Status from_value(const Value& v, std::array<T, N>& out) {
    return detail::read_tuple_value<N>(
        v, [&](size_t i, const Value& item) { return Codec<T>::from_value(item, out[i]); });
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> : CodecBase {
  static void write(Writer& w, const std::pair<A, B>& v) {
    w.begin_array();
    Codec<A>::write(w, v.first);
    Codec<B>::write(w, v.second);
    w.end_array();
  }
  static Status read(TextReader& r, std::pair<A, B>& out) {
    return detail::read_tuple_text<2>(r, [&](size_t i) {
      return i == 0 ? Codec<A>::read(r, out.first) : Codec<B>::read(r, out.second);
    });
  }
  static Status from_value(const Value& v, std::pair<A, B>& out) {
    return detail::read_tuple_value<2>(v, [&](size_t i, const Value& item) {
      return i == 0 ? Codec<A>::from_value(item, out.first)
                    : Codec<B>::from_value(item, out.second);
    });
  }
};

}  // namespace vexil_core::json
