// The round-trip check of stored records: what the writer writes reads back on the text path and
// on the value path and writes the same text again. With `exact` (a record of finite values and
// valid UTF-8 texts, stored without loss) the records read back also equal the one written, field
// by field, so a writer that leaves a field out fails even though its text reads and writes alike.
#pragma once

#include <gtest/gtest.h>

#include <concepts>

#include "vexil_core/json/json.h"

namespace vexil_app::testing {

template <std::equality_comparable T>
void expect_round_trip(const T& record, int i, bool exact) {
  namespace json = vexil_core::json;
  const auto first = json::to_json(record);
  ASSERT_TRUE(first.ok()) << first.error();
  const auto text_path = json::from_json<T>(*first);
  ASSERT_TRUE(text_path.ok()) << "record " << i << ": " << text_path.error().to_string() << "\n"
                              << *first;
  ASSERT_EQ(json::to_json(*text_path).value(), *first) << "record " << i;
  const auto value_path = json::from_value<T>(json::parse_value(*first).value());
  ASSERT_TRUE(value_path.ok()) << "record " << i << ": " << value_path.error().to_string();
  ASSERT_EQ(json::to_json(*value_path).value(), *first) << "record " << i;
  if (exact) {
    ASSERT_TRUE(*text_path == record) << "record " << i << " reads back changed:\n" << *first;
    ASSERT_TRUE(*value_path == record) << "record " << i << " reads back changed:\n" << *first;
  }
}

}  // namespace vexil_app::testing
