// Value: the JSON value tree behind every `deserialize_from_value` (the reading of settings.json).
//
// Numbers stay what they were written as: an unsigned 64-bit integer, a signed 64-bit integer
// (negative literals) or a double (everything else). Objects keep their keys in the order they
// first occur; a key given twice keeps the later value in the first one's place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vexil_core/json/error.h"
#include "vexil_core/json/reader.h"
#include "vexil_core/result.h"

namespace vexil_core::json {

class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };
  using Array = std::vector<Value>;
  struct Member;
  using Object = std::vector<Member>;

  Value() = default;
  static Value boolean(bool v);
  static Value u64(uint64_t v);
  static Value i64(int64_t v);
  static Value f64(double v);
  static Value string(std::string v);
  static Value array(Array v);
  static Value object(Object v);

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  bool as_bool() const;
  uint64_t as_u64() const;
  int64_t as_i64() const;
  double as_f64() const;
  const std::string& as_string() const;
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // The member `key` of an object; nullptr when absent or when this is not an object.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Sets `key` of an object (replacing a present one in place, else appending).
  void set(std::string key, Value v);
  // Removes `key` of an object; true when it was there.
  bool erase(std::string_view key);

  // The "found" part of an error about this value.
  std::string describe() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  using Storage =
      std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, Array, Object>;
  explicit Value(Storage s);
  Storage v_;
};

struct Value::Member {
  std::string key;
  Value value;
  friend bool operator==(const Member& a, const Member& b) {
    return a.key == b.key && a.value == b.value;
  }
};

// The members of a value need Member complete, so they are defined after it.
inline Value::Value(Storage s) : v_(std::move(s)) {}
inline Value Value::boolean(bool v) { return Value(Storage(std::in_place_index<1>, v)); }
inline Value Value::u64(uint64_t v) { return Value(Storage(std::in_place_index<2>, v)); }
inline Value Value::i64(int64_t v) { return Value(Storage(std::in_place_index<3>, v)); }
inline Value Value::f64(double v) { return Value(Storage(std::in_place_index<4>, v)); }
inline Value Value::string(std::string v) {
  return Value(Storage(std::in_place_index<5>, std::move(v)));
}
inline Value Value::array(Array v) { return Value(Storage(std::in_place_index<6>, std::move(v))); }
inline Value Value::object(Object v) {
  return Value(Storage(std::in_place_index<7>, std::move(v)));
}
inline Value::Kind Value::kind() const { return static_cast<Kind>(v_.index()); }
inline bool Value::as_bool() const { return std::get<1>(v_); }
inline uint64_t Value::as_u64() const { return std::get<2>(v_); }
inline int64_t Value::as_i64() const { return std::get<3>(v_); }
inline double Value::as_f64() const { return std::get<4>(v_); }
inline const std::string& Value::as_string() const { return std::get<5>(v_); }
inline const Value::Array& Value::as_array() const { return std::get<6>(v_); }
inline Value::Array& Value::as_array() { return std::get<6>(v_); }
inline const Value::Object& Value::as_object() const { return std::get<7>(v_); }
inline Value::Object& Value::as_object() { return std::get<7>(v_); }

// Parses a whole JSON text into a tree (syntax errors carry their line and column). Arrays and
// objects nest at most `max_levels` deep.
Result<Value, ReadError> parse_value(std::string_view text,
                                     int max_levels = TextReader::kMaxLevels);
// Reads the one value at the reader's position into a tree (for readers that must hold a value
// until they know what it is). The value is held as written: a key given twice inside it stays
// two members.
Result<Value, ReadError> read_value(TextReader& r);

}  // namespace vexil_core::json
