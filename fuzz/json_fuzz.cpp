// Feeds arbitrary bytes to both JSON read paths: the value-tree parser with a record read from
// the tree, and the one-pass text reader on a record with every kind of field.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexil_core/json/json.h"

namespace fuzz {

enum class Kind { A, B, C };
VEXIL_JSON_ENUM_TABLE(Kind, {"a", "b", "c"}, {{"a", 0}, {"alpha", 0}, {"b", 1}, {"c", 2}})

struct Inner {
  double x = 0, y = 0;
};
constexpr auto json_record(vexil_core::json::Tag<Inner>) {
  using namespace vexil_core::json;
  return record<Inner>("Inner", required("x", &Inner::x), field("y", &Inner::y));
}

struct Everything {
  bool flag = false;
  uint8_t u8 = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  int32_t i32 = 0;
  float f32 = 0;
  double f64 = 0;
  std::string text;
  std::optional<std::string> maybe;
  std::vector<std::string> list;
  std::pair<float, float> pair;
  std::array<int32_t, 4> area{};
  Kind kind = Kind::A;
  std::optional<Kind> maybe_kind;
  std::optional<Inner> inner;
  std::vector<Inner> inners;
};
constexpr auto json_record(vexil_core::json::Tag<Everything>) {
  using namespace vexil_core::json;
  using E = Everything;
  return record<E>(
      "Everything", field("flag", &E::flag), field("u8", &E::u8), field("u32", &E::u32),
      field("u64", &E::u64), field("i32", &E::i32), field("f32", &E::f32), field("f64", &E::f64),
      field("text", &E::text), field("maybe", &E::maybe), field("list", &E::list),
      field("pair", &E::pair), field("area", &E::area), field("kind", &E::kind),
      field("maybe_kind", &E::maybe_kind), field("inner", &E::inner), field("inners", &E::inners));
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace json = vexil_core::json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto tree = json::parse_value(text); tree.ok()) {
    if (auto rec = json::from_value<fuzz::Everything>(*tree); rec.ok()) {
      // What was read must write and read back.
      auto written = json::to_json(*rec);
      if (!written.ok() || !json::from_json<fuzz::Everything>(*written).ok()) __builtin_trap();
    }
  }
  (void)json::from_json<fuzz::Everything>(text);
  return 0;
}
