#include "vexil_app/project/capture_event.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "vexil_core/json/json.h"

namespace vexil_app::project {

namespace {

namespace json = vexil_core::json;
using json::ReadError;
using json::Status;
using json::TextReader;
using json::Value;
using vexil_core::Err;

enum class Kind : uint8_t { CursorMove, Click, KeyPress };

constexpr std::array<std::string_view, 3> kKindNames{"cursor_move", "click", "key_press"};

// A kind's variant name (for errors) and its fields in declaration order.
struct KindInfo {
  std::string_view variant;
  std::array<std::string_view, 4> fields;
  size_t count;
};

const KindInfo& info(Kind kind) {
  static const std::array<KindInfo, 3> infos{{
      {"CursorMove", {"t_ms", "x", "y"}, 3},
      {"Click", {"t_ms", "x", "y", "button"}, 4},
      {"KeyPress", {"t_ms", "key"}, 2},
  }};
  return infos[static_cast<size_t>(kind)];
}

int field_index(const KindInfo& kind, std::string_view key) {
  for (size_t i = 0; i < kind.count; ++i)
    if (kind.fields[i] == key) return static_cast<int>(i);
  return -1;
}

// The value of "type" (or the first element of the array form).
vexil_core::Result<Kind, ReadError> read_kind(TextReader& r) {
  int c = r.peek_ws();
  if (c == '"') {
    r.eat();
    VEXIL_TRY_ASSIGN(std::string_view name, r.string_body(r.scratch()));
    for (size_t i = 0; i < kKindNames.size(); ++i)
      if (kKindNames[i] == name) return static_cast<Kind>(i);
    return Err{r.error(json::unknown_variant(name, kKindNames))};
  }
  if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
  return Err{r.invalid_type_here("variant identifier")};
}

// The button of a click, from the value held for it: a name, or an object whose only key is the
// name and whose value is null or an empty object. An error message, or empty.
std::string read_button(const Value& v, MouseButton& out) {
  std::string_view name;
  const Value* unit = nullptr;
  switch (v.kind()) {
    case Value::Kind::String:
      name = v.as_string();
      break;
    case Value::Kind::Object: {
      const auto& members = v.as_object();
      if (members.size() != 1)
        return json::invalid_value(json::found::map(), "map with a single key");
      name = members.front().key;
      unit = &members.front().value;
      break;
    }
    default:
      return json::invalid_type(v.describe(), "string or map");
  }
  auto button = json::enum_from_name<MouseButton>(name);
  if (!button) return json::enum_table<MouseButton>().unknown(name);
  if (unit && !unit->is_null() &&
      !(unit->kind() == Value::Kind::Object && unit->as_object().empty()))
    return json::invalid_type(unit->describe(), "unit");
  out = *button;
  return {};
}

// The fields of every kind, filled from the held values.
struct Fields {
  uint64_t t_ms = 0;
  double x = 0;
  double y = 0;
  MouseButton button = MouseButton::Left;
  std::string key;
};

std::string read_field(Fields& f, std::string_view name, const Value& v) {
  Status s;
  if (name == "t_ms") {
    s = json::deserialize_from_value(v, f.t_ms);
  } else if (name == "x") {
    s = json::deserialize_from_value(v, f.x);
  } else if (name == "y") {
    s = json::deserialize_from_value(v, f.y);
  } else if (name == "key") {
    s = json::deserialize_from_value(v, f.key);
  } else {
    return read_button(v, f.button);
  }
  return s.ok() ? std::string() : std::move(s).error().message;
}

CaptureEvent make(Kind kind, Fields f) {
  switch (kind) {
    case Kind::CursorMove:
      return CursorMove{f.t_ms, f.x, f.y};
    case Kind::Click:
      return Click{f.t_ms, f.x, f.y, f.button};
    case Kind::KeyPress:
      break;
  }
  return KeyPress{f.t_ms, std::move(f.key)};
}

// Object form: "type" anywhere among the keys; every other key is held until the object ends,
// then the kind's fields are taken from the held keys in the order met.
Status read_object(TextReader& r, CaptureEvent& out) {
  VEXIL_TRY(r.enter());
  r.eat();
  std::optional<Kind> kind;
  std::vector<std::pair<std::string, Value>> held;
  bool first = true;
  std::string_view key;
  while (true) {
    VEXIL_TRY_ASSIGN(bool more, r.next_key(first, key, r.scratch()));
    if (!more) break;
    if (key == "type") {
      if (kind) return Err{r.error(json::duplicate_field("type"))};
      VEXIL_TRY(r.colon());
      VEXIL_TRY_ASSIGN(Kind k, read_kind(r));
      kind = k;
      continue;
    }
    std::string name(key);
    VEXIL_TRY(r.colon());
    VEXIL_TRY_ASSIGN(Value v, json::read_value(r));
    held.emplace_back(std::move(name), std::move(v));
  }
  VEXIL_TRY(r.end_object());
  r.leave();
  if (!kind) return Err{r.error(json::missing_field("type"))};

  const KindInfo& k = info(*kind);
  Fields fields;
  std::array<bool, 4> seen{};
  for (const auto& [name, value] : held) {
    int i = field_index(k, name);
    if (i < 0) continue;
    auto idx = static_cast<size_t>(i);
    if (seen[idx]) return Err{r.error(json::duplicate_field(name))};
    seen[idx] = true;
    std::string msg = read_field(fields, name, value);
    if (!msg.empty()) return Err{r.error(std::move(msg))};
  }
  for (size_t i = 0; i < k.count; ++i)
    if (!seen[i]) return Err{r.error(json::missing_field(k.fields[i]))};
  out = make(*kind, std::move(fields));
  return {};
}

// Array form: the kind's name, then its fields by position.
Status read_array(TextReader& r, CaptureEvent& out) {
  VEXIL_TRY(r.enter());
  r.eat();
  bool first = true;
  VEXIL_TRY_ASSIGN(bool any, r.next_element(first));
  if (!any) {
    VEXIL_TRY(r.end_array());
    return Err{r.error(json::missing_field("type"))};
  }
  VEXIL_TRY_ASSIGN(Kind kind, read_kind(r));
  std::vector<Value> held;
  while (true) {
    VEXIL_TRY_ASSIGN(bool more, r.next_element(first));
    if (!more) break;
    VEXIL_TRY_ASSIGN(Value v, json::read_value(r));
    held.push_back(std::move(v));
  }
  VEXIL_TRY(r.end_array());
  r.leave();

  const KindInfo& k = info(kind);
  Fields fields;
  for (size_t i = 0; i < k.count && i < held.size(); ++i) {
    std::string msg = read_field(fields, k.fields[i], held[i]);
    if (!msg.empty()) return Err{r.error(std::move(msg))};
  }
  const std::string count = std::to_string(k.count);
  if (held.size() < k.count) {
    return Err{r.error(
        json::invalid_length(held.size(), "struct variant CaptureEvent::" + std::string(k.variant) +
                                              " with " + count + " elements"))};
  }
  if (held.size() > k.count)
    return Err{r.error(json::invalid_length(held.size(), count + " elements in sequence"))};
  out = make(kind, std::move(fields));
  return {};
}

}  // namespace

uint64_t event_t_ms(const CaptureEvent& event) {
  return std::visit([](const auto& e) { return e.t_ms; }, event);
}

Status deserialize_from_json(TextReader& r, CaptureEvent& out) {
  int c = r.peek_ws();
  if (c == '{') return read_object(r, out);
  if (c == '[') return read_array(r, out);
  if (c == -1) return Err{r.peek_error("EOF while parsing a value")};
  return Err{r.invalid_type_here("internally tagged enum CaptureEvent")};
}

vexil_core::Result<CaptureEvent, ReadError> capture_event_from_json_line(std::string_view line) {
  TextReader r(line);
  CaptureEvent event;
  VEXIL_TRY(deserialize_from_json(r, event));
  VEXIL_TRY(r.end_document());
  return event;
}

}  // namespace vexil_app::project
