// Enumerations stored by name.
//
// An enumeration opts in with a function found by argument-dependent lookup:
//   const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<MyEnum>);
// whose table lists, per member in declaration order, the name written, and the names accepted
// on reading in the order the unknown-variant message lists them. Members must be numbered
// 0, 1, 2, ... in declaration order.
//
// Declare that function in the enumeration's own header (vexil_core/json/fwd.h is enough there):
// the engine checks for it once per file, so a file that meets the enumeration before the
// declaration would never see it.
//
// Reading accepts the name as a string or as the only key of an object whose value is null.
#pragma once

#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vexil_core/json/codec.h"

namespace vexil_core::json {

class EnumTable {
 public:
  // Members written and read under one name each.
  EnumTable(std::initializer_list<std::string_view> names);
  // Members with extra names: `written` per member, and every accepted name with its member, in
  // the order the error message lists them.
  EnumTable(std::initializer_list<std::string_view> written,
            std::initializer_list<std::pair<std::string_view, int>> accepted);

  size_t size() const { return written_.size(); }
  std::string_view written(int index) const { return written_[static_cast<size_t>(index)]; }
  // The member bearing `name` (byte-exact), or -1.
  int find(std::string_view name) const;
  // "unknown variant `name`, expected ..." with every accepted name.
  std::string unknown(std::string_view name) const;

 private:
  std::vector<std::string_view> written_;
  std::vector<std::string_view> accepted_names_;
  std::vector<int> accepted_index_;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  json_enum_table(Tag<E>{});
};

template <NamedEnum E>
const EnumTable& enum_table() {
  return json_enum_table(Tag<E>{});
}

// The stored name of a member.
template <NamedEnum E>
std::string_view enum_name(E e) {
  return enum_table<E>().written(static_cast<int>(e));
}

// The member bearing `name`, if any.
template <NamedEnum E>
std::optional<E> enum_from_name(std::string_view name) {
  int i = enum_table<E>().find(name);
  if (i < 0) return std::nullopt;
  return static_cast<E>(i);
}

namespace detail {
// The member index of a name read on the text path (string or one-key object), or an error.
Result<int, ReadError> read_enum_text(TextReader& r, const EnumTable& table);
Result<int, ReadError> read_enum_value(const Value& v, const EnumTable& table);
}  // namespace detail

template <NamedEnum E>
struct Codec<E> : CodecBase {
  static void write(Writer& w, E v) { w.string(enum_name(v)); }
  static Status read(TextReader& r, E& out) {
    VEXIL_TRY_ASSIGN(int i, detail::read_enum_text(r, enum_table<E>()));
    out = static_cast<E>(i);
    return {};
  }
  static Status from_value(const Value& v, E& out) {
    VEXIL_TRY_ASSIGN(int i, detail::read_enum_value(v, enum_table<E>()));
    out = static_cast<E>(i);
    return {};
  }
};

}  // namespace vexil_core::json

// Defines the name table of `Type` in the current namespace (in a .cpp file):
//   VEXIL_JSON_ENUM_TABLE(ThemeMode, "dark", "light", "system")
//   VEXIL_JSON_ENUM_TABLE(Lang, {"zh-hans", "en"}, {{"zh", 0}, {"zh-hans", 0}, {"en", 1}})
// The table is never destroyed: work still running on another thread while the program exits
// (reading the history, the settings) may look names up after static objects are gone.
#define VEXIL_JSON_ENUM_TABLE(Type, ...)                                                \
  const ::vexil_core::json::EnumTable& json_enum_table(::vexil_core::json::Tag<Type>) { \
    static const auto* const table = new ::vexil_core::json::EnumTable{__VA_ARGS__};    \
    return *table;                                                                      \
  }
