// The round-trip check of stored records: what the writer writes reads back on the text path and
// on the value path and writes the same text again.
#pragma once

#include <gtest/gtest.h>

#include "vexil_core/json/json.h"

namespace vexil_app::testing {

template <class T>
void expect_round_trip(const T& record, int i) {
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
}

}  // namespace vexil_app::testing
