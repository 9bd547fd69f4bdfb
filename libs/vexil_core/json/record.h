// Records described once: the description drives the writer and both read paths.
//
//   struct CaptureRect { double x = 0, y = 0, width = 0, height = 0; };
//   constexpr auto json_record(vexil_core::json::Tag<CaptureRect>) {
//     using namespace vexil_core::json;
//     return record<CaptureRect>("CaptureRect",
//         required("x", &CaptureRect::x), required("y", &CaptureRect::y),
//         required("width", &CaptureRect::width), required("height", &CaptureRect::height));
//   }
//
// The function sits beside the record (found by argument-dependent lookup) and lists the keys in
// the order they are written. Fields:
//   field("k", &R::m)     a key with a default: a missing key keeps the value of R{} (or the
//                         value of .default_to(fn) when the missing-key default differs)
//   required("k", &R::m)  no default: a missing key is "missing field `k`"; for a std::optional
//                         member a missing key means absent (but a positional array must reach it)
//   .skip_if(pred)        the key is left out of the written text when pred(value) holds
//   .alias("k2")          another key accepted on reading
//   field<MyCodec>(...)   a special form of the value
//
// Reading accepts an object (keys in any order, unknown keys skipped, a repeated key an error on
// the text path) or an array of the values in declaration order. Read errors name the record as
// "struct {Name}".
#pragma once

#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "vexil_core/json/codec.h"

namespace vexil_core::json {

template <class R, class M, class C>
struct FieldDesc {
  using record_type = R;
  using member_type = M;
  using codec = C;

  std::string_view key;
  M R::*member;
  bool has_default = true;
  std::string_view alias_key{};
  bool (*skip)(const M&) = nullptr;
  M (*default_fn)() = nullptr;
  bool has_default_fn = false;  // kept apart so that no code tests the function's address

  constexpr FieldDesc no_default() const {
    FieldDesc f = *this;
    f.has_default = false;
    return f;
  }
  constexpr FieldDesc alias(std::string_view k) const {
    FieldDesc f = *this;
    f.alias_key = k;
    return f;
  }
  constexpr FieldDesc skip_if(bool (*pred)(const M&)) const {
    FieldDesc f = *this;
    f.skip = pred;
    return f;
  }
  constexpr FieldDesc default_to(M (*fn)()) const {
    FieldDesc f = *this;
    f.default_fn = fn;
    f.has_default_fn = true;
    return f;
  }
};

template <class C = void, class R, class M>
constexpr auto field(std::string_view key, M R::*member) {
  using Used = std::conditional_t<std::is_void_v<C>, Codec<M>, C>;
  return FieldDesc<R, M, Used>{key, member};
}

template <class C = void, class R, class M>
constexpr auto required(std::string_view key, M R::*member) {
  return field<C>(key, member).no_default();
}

// Common write-skip predicates.
template <class T>
constexpr bool is_absent(const std::optional<T>& v) {
  return !v.has_value();
}
template <class T>
constexpr bool is_empty(const T& v) {
  return v.empty();
}
constexpr bool is_false(const bool& v) { return !v; }

template <class R, class... Fs>
struct RecordDesc {
  std::string_view name;
  std::tuple<Fs...> fields;
};

template <class R, class... Fs>
constexpr RecordDesc<R, Fs...> record(std::string_view name, Fs... fields) {
  static_assert((std::is_same_v<typename Fs::record_type, R> && ...),
                "every field must belong to the record");
  return {name, std::tuple<Fs...>(fields...)};
}

template <class R>
concept DescribedRecord = requires {
  json_record(Tag<R>{});
};

namespace detail {

template <class R>
struct RecordOps {
  std::string_view key;
  std::string_view alias;
  bool has_default;
  bool optional;
  Status (*read_text)(TextReader&, R&);
  Status (*read_value)(const Value&, R&);
  void (*write)(Writer&, const R&);
  void (*apply_missing)(R&);
};

template <class R>
struct RecordInfo {
  static constexpr auto desc = json_record(Tag<R>{});
  static constexpr size_t kFields = std::tuple_size_v<decltype(desc.fields)>;

  template <size_t I>
  static constexpr const auto& field_desc() {
    return std::get<I>(desc.fields);
  }
  template <size_t I>
  using FieldT = std::remove_cvref_t<decltype(std::get<I>(desc.fields))>;

  template <size_t I>
  static Status read_text(TextReader& r, R& rec) {
    return FieldT<I>::codec::read(r, rec.*(field_desc<I>().member));
  }
  template <size_t I>
  static Status read_value(const Value& v, R& rec) {
    return FieldT<I>::codec::from_value(v, rec.*(field_desc<I>().member));
  }
  template <size_t I>
  static void write(Writer& w, const R& rec) {
    const auto& f = field_desc<I>();
    const auto& value = rec.*(f.member);
    if (f.skip && f.skip(value)) return;
    w.key(f.key);
    FieldT<I>::codec::write(w, value);
  }
  template <size_t I>
  static void apply_missing(R& rec) {
    const auto& f = field_desc<I>();
    using M = typename FieldT<I>::member_type;
    if constexpr (field_desc<I>().has_default_fn) {
      rec.*(f.member) = f.default_fn();
    } else if (!f.has_default) {
      rec.*(f.member) = M{};  // an optional without a default: absent
    }
  }

  template <size_t... I>
  static std::array<RecordOps<R>, kFields> make_ops(std::index_sequence<I...>) {
    return {RecordOps<R>{field_desc<I>().key, field_desc<I>().alias_key,
                         field_desc<I>().has_default, FieldT<I>::codec::kOptional, &read_text<I>,
                         &read_value<I>, &write<I>, &apply_missing<I>}...};
  }
  static const std::array<RecordOps<R>, kFields>& ops() {
    static const auto table = make_ops(std::make_index_sequence<kFields>{});
    return table;
  }

  static int find(std::string_view key) {
    const auto& t = ops();
    for (size_t i = 0; i < kFields; ++i)
      if (t[i].key == key || (!t[i].alias.empty() && t[i].alias == key)) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace detail

namespace detail {

// The codec of every described record. A record read or written in many files can have its codec
// compiled once: its header declares VEXIL_JSON_RECORD_CODEC(Record) after the description and one
// .cpp writes VEXIL_JSON_RECORD_CODEC_DEFINE(Record).
template <class R>
struct RecordCodec : CodecBase {
  using Info = detail::RecordInfo<R>;
  static constexpr size_t N = Info::kFields;

  static std::string expected();
  static void write(Writer& w, const R& v);
  static Status read(TextReader& r, R& out);
  static Status from_value(const Value& v, R& out);
};

template <class R>
std::string RecordCodec<R>::expected() {
  return expected_struct(Info::desc.name);
}

template <class R>
void RecordCodec<R>::write(Writer& w, const R& v) {
  w.begin_object();
  for (const auto& op : Info::ops()) op.write(w, v);
  w.end_object();
}

template <class R>
Status RecordCodec<R>::read(TextReader& r, R& out) {
  out = R{};
  const auto& ops = Info::ops();
  int c = r.peek_ws();
  if (c == '{') {
    VEXIL_TRY(r.enter());
    r.eat();
    std::array<bool, N> seen{};
    bool first = true;
    std::string_view key;
    while (true) {
      VEXIL_TRY_ASSIGN(bool more, r.next_key(first, key, r.scratch()));
      if (!more) break;
      int i = Info::find(key);
      if (i < 0) {
        VEXIL_TRY(r.colon());
        VEXIL_TRY(r.skip_value());
        continue;
      }
      auto idx = static_cast<size_t>(i);
      if (seen[idx]) return Err{r.error(duplicate_field(ops[idx].key))};
      seen[idx] = true;
      VEXIL_TRY(r.colon());
      VEXIL_TRY(ops[idx].read_text(r, out));
    }
    VEXIL_TRY(r.end_object());
    for (size_t i = 0; i < N; ++i) {
      if (seen[i]) continue;
      if (!ops[i].has_default && !ops[i].optional) return Err{r.error(missing_field(ops[i].key))};
      ops[i].apply_missing(out);
    }
    r.leave();
    return {};
  }
  if (c == '[') {
    VEXIL_TRY(r.enter());
    r.eat();
    bool first = true;
    size_t i = 0;
    for (; i < N; ++i) {
      VEXIL_TRY_ASSIGN(bool more, r.next_element(first));
      if (!more) break;
      VEXIL_TRY(ops[i].read_text(r, out));
    }
    for (size_t k = i; k < N; ++k) {
      if (!ops[k].has_default) {
        VEXIL_TRY(r.end_array());
        return Err{r.error(invalid_length(i, expected_struct_with(Info::desc.name, N)))};
      }
      ops[k].apply_missing(out);
    }
    VEXIL_TRY(r.end_fixed_array());
    r.leave();
    return {};
  }
  if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
  return Err{r.invalid_type_here(expected())};
}

template <class R>
Status RecordCodec<R>::from_value(const Value& v, R& out) {
  out = R{};
  const auto& ops = Info::ops();
  if (v.kind() == Value::Kind::Object) {
    std::array<bool, N> seen{};
    for (const auto& member : v.as_object()) {
      int i = Info::find(member.key);
      if (i < 0) continue;
      auto idx = static_cast<size_t>(i);
      if (seen[idx]) return Err{ReadError{duplicate_field(ops[idx].key)}};  // key and alias
      seen[idx] = true;
      VEXIL_TRY(ops[idx].read_value(member.value, out));
    }
    for (size_t i = 0; i < N; ++i) {
      if (seen[i]) continue;
      if (!ops[i].has_default && !ops[i].optional) return Err{ReadError{missing_field(ops[i].key)}};
      ops[i].apply_missing(out);
    }
    return {};
  }
  if (v.kind() == Value::Kind::Array) {
    const auto& items = v.as_array();
    size_t i = 0;
    for (; i < N && i < items.size(); ++i) VEXIL_TRY(ops[i].read_value(items[i], out));
    for (size_t k = i; k < N; ++k) {
      if (!ops[k].has_default)
        return Err{ReadError{invalid_length(i, expected_struct_with(Info::desc.name, N))}};
      ops[k].apply_missing(out);
    }
    if (items.size() > N)
      return Err{ReadError{invalid_length(items.size(), "fewer elements in array")}};
    return {};
  }
  return Err{ReadError{invalid_type(v.describe(), expected())}};
}

}  // namespace detail

template <DescribedRecord R>
struct Codec<R> : detail::RecordCodec<R> {};

}  // namespace vexil_core::json

// The codec of `Type` (a described record), declared only: written at global scope in the
// record's header, after its description. Every file that reads or writes the record, or a
// record holding it, calls the one copy that VEXIL_JSON_RECORD_CODEC_DEFINE(Type) compiles.
#define VEXIL_JSON_RECORD_CODEC(Type)                                                        \
  template <>                                                                                \
  struct vexil_core::json::Codec<Type> : vexil_core::json::CodecBase {                       \
    static void write(vexil_core::json::Writer& w, const Type& v);                           \
    static vexil_core::json::Status read(vexil_core::json::TextReader& r, Type& out);        \
    static vexil_core::json::Status from_value(const vexil_core::json::Value& v, Type& out); \
  }

// The one definition of the codec VEXIL_JSON_RECORD_CODEC(Type) declared, in one .cpp at global
// scope.
#define VEXIL_JSON_RECORD_CODEC_DEFINE(Type)                                                    \
  void vexil_core::json::Codec<Type>::write(vexil_core::json::Writer& w, const Type& v) {       \
    vexil_core::json::detail::RecordCodec<Type>::write(w, v);                                   \
  }                                                                                             \
  vexil_core::json::Status vexil_core::json::Codec<Type>::read(vexil_core::json::TextReader& r, \
                                                               Type& out) {                     \
    return vexil_core::json::detail::RecordCodec<Type>::read(r, out);                           \
  }                                                                                             \
  vexil_core::json::Status vexil_core::json::Codec<Type>::from_value(                           \
      const vexil_core::json::Value& v, Type& out) {                                            \
    return vexil_core::json::detail::RecordCodec<Type>::from_value(v, out);                     \
  }
