#include "vexil_core/json/value.h"

#include <unordered_map>

#include "vexil_core/json/reader.h"

namespace vexil_core::json {

const Value* Value::find(std::string_view key) const {
  if (kind() != Kind::Object) return nullptr;
  for (const Member& m : as_object())
    if (m.key == key) return &m.value;
  return nullptr;
}

Value* Value::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Value*>(this)->find(key));
}

void Value::set(std::string key, Value v) {
  if (Value* present = find(key)) {
    *present = std::move(v);
    return;
  }
  as_object().push_back(Member{std::move(key), std::move(v)});
}

bool Value::erase(std::string_view key) {
  if (kind() != Kind::Object) return false;
  auto& obj = as_object();
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (it->key == key) {
      obj.erase(it);
      return true;
    }
  }
  return false;
}

std::string Value::describe() const {
  switch (kind()) {
    case Kind::Null:
      return found::null();
    case Kind::Bool:
      return found::boolean(as_bool());
    case Kind::U64:
      return found::integer(as_u64());
    case Kind::I64:
      return found::integer(as_i64());
    case Kind::F64:
      return found::floating(as_f64());
    case Kind::String:
      return found::string(as_string());
    case Kind::Array:
      return found::sequence();
    case Kind::Object:
      return found::map();
  }
  return {};
}

bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

namespace {

class TreeParser {
 public:
  // keep_repeated: a key given twice stays two members, as written (values held for a reader that
  // decides later); otherwise the later value takes the first one's place.
  TreeParser(TextReader& r, bool keep_repeated) : r_(r), keep_repeated_(keep_repeated) {}

  Result<Value, ReadError> value() {
    int c = r_.peek_ws();
    switch (c) {
      case -1:
        return Err{r_.peek_error("EOF while parsing a value")};
      case 'n':
        r_.eat();
        VEXIL_TRY(r_.ident("ull"));
        return Value();
      case 't':
        r_.eat();
        VEXIL_TRY(r_.ident("rue"));
        return Value::boolean(true);
      case 'f':
        r_.eat();
        VEXIL_TRY(r_.ident("alse"));
        return Value::boolean(false);
      case '"': {
        r_.eat();
        VEXIL_TRY_ASSIGN(std::string_view s, r_.string_body(scratch_));
        return Value::string(std::string(s));
      }
      case '[': {
        VEXIL_TRY(r_.enter());
        r_.eat();
        Value::Array items;
        bool first = true;
        while (true) {
          VEXIL_TRY_ASSIGN(bool more, r_.next_element(first));
          if (!more) break;
          VEXIL_TRY_ASSIGN(Value item, value());
          items.push_back(std::move(item));
        }
        VEXIL_TRY(r_.end_array());
        r_.leave();
        return Value::array(std::move(items));
      }
      case '{': {
        VEXIL_TRY(r_.enter());
        r_.eat();
        Value::Object members;
        // Large objects get an index so that repeated keys stay cheap to find.
        std::unordered_map<std::string, size_t> index;
        bool first = true;
        std::string_view key_view;
        while (true) {
          VEXIL_TRY_ASSIGN(bool more, r_.next_key(first, key_view, scratch_));
          if (!more) break;
          std::string key(key_view);
          VEXIL_TRY(r_.colon());
          VEXIL_TRY_ASSIGN(Value item, value());
          size_t at = members.size();
          if (!keep_repeated_ && members.size() < 16) {
            for (size_t i = 0; i < members.size(); ++i)
              if (members[i].key == key) at = i;
          } else if (!keep_repeated_) {
            if (index.empty())
              for (size_t i = 0; i < members.size(); ++i) index.emplace(members[i].key, i);
            auto it = index.find(key);
            if (it != index.end()) at = it->second;
          }
          if (at < members.size()) {
            members[at].value = std::move(item);  // the later value wins, in the first place
          } else {
            if (!index.empty()) index.emplace(key, members.size());
            members.push_back(Value::Member{std::move(key), std::move(item)});
          }
        }
        VEXIL_TRY(r_.end_object());
        r_.leave();
        return Value::object(std::move(members));
      }
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          VEXIL_TRY_ASSIGN(Number n, r_.number());
          switch (n.kind) {
            case Number::Kind::U64:
              return Value::u64(n.u);
            case Number::Kind::I64:
              return Value::i64(n.i);
            case Number::Kind::F64:
              return Value::f64(n.f);
          }
        }
        return Err{r_.peek_error("expected value")};
    }
  }

  TextReader& r_;
  bool keep_repeated_;
  std::string scratch_;
};

}  // namespace

Result<Value, ReadError> parse_value(std::string_view text, int max_levels) {
  TextReader r(text, max_levels);
  VEXIL_TRY_ASSIGN(Value v, TreeParser(r, false).value());
  VEXIL_TRY(r.end_document());
  return v;
}

Result<Value, ReadError> read_value(TextReader& r) { return TreeParser(r, true).value(); }

}  // namespace vexil_core::json
