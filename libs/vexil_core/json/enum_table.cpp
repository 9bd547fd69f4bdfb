#include "vexil_core/json/enum_table.h"

namespace vexil_core::json {

EnumTable::EnumTable(std::initializer_list<std::string_view> names) : written_(names) {
  accepted_names_ = written_;
  for (size_t i = 0; i < written_.size(); ++i) accepted_index_.push_back(static_cast<int>(i));
}

EnumTable::EnumTable(std::initializer_list<std::string_view> written,
                     std::initializer_list<std::pair<std::string_view, int>> accepted)
    : written_(written) {
  for (const auto& [name, index] : accepted) {
    accepted_names_.push_back(name);
    accepted_index_.push_back(index);
  }
}

int EnumTable::find(std::string_view name) const {
  for (size_t i = 0; i < accepted_names_.size(); ++i)
    if (accepted_names_[i] == name) return accepted_index_[i];
  return -1;
}

std::string EnumTable::unknown(std::string_view name) const {
  return unknown_variant(name, accepted_names_);
}

namespace detail {

Result<int, ReadError> read_enum_text(TextReader& r, const EnumTable& table) {
  int c = r.peek_ws();
  if (c == '"') {
    r.eat();
    VEXIL_TRY_ASSIGN(std::string_view name, r.string_body(r.scratch()));
    int i = table.find(name);
    if (i < 0) return Err{r.error(table.unknown(name))};
    return i;
  }
  if (c == '{') {
    VEXIL_TRY(r.enter());
    r.eat();
    c = r.peek_ws();
    if (c == '}') return Err{r.peek_error("expected value")};
    if (c == -1) return Err{r.peek_error("EOF while parsing an object")};
    if (c != '"') return Err{r.peek_error("key must be a string")};
    r.eat();
    VEXIL_TRY_ASSIGN(std::string_view name, r.string_body(r.scratch()));
    int i = table.find(name);
    if (i < 0) return Err{r.error(table.unknown(name))};
    VEXIL_TRY(r.colon());
    if (r.peek_ws() == 'n') {
      r.eat();
      VEXIL_TRY(r.ident("ull"));
    } else {
      if (r.peek() == -1) return Err{r.peek_error("EOF while parsing a value")};
      return Err{r.invalid_type_here("unit")};
    }
    c = r.peek_ws();
    if (c == -1) return Err{r.peek_error("EOF while parsing an object")};
    if (c != '}') return Err{r.peek_error("expected value")};
    r.eat();
    r.leave();
    return i;
  }
  if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
  return Err{r.peek_error("expected value")};
}

Result<int, ReadError> read_enum_value(const Value& v, const EnumTable& table) {
  if (v.kind() == Value::Kind::String) {
    int i = table.find(v.as_string());
    if (i < 0) return Err{ReadError{table.unknown(v.as_string())}};
    return i;
  }
  if (v.kind() == Value::Kind::Object) {
    const auto& members = v.as_object();
    if (members.size() != 1)
      return Err{ReadError{invalid_value(found::map(), "map with a single key")}};
    int i = table.find(members[0].key);
    if (i < 0) return Err{ReadError{table.unknown(members[0].key)}};
    if (!members[0].value.is_null())
      return Err{ReadError{invalid_type(members[0].value.describe(), "unit")}};
    return i;
  }
  return Err{ReadError{invalid_type(v.describe(), "string or map")}};
}

}  // namespace detail

}  // namespace vexil_core::json
