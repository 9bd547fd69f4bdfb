// The stored form of capture rectangles: the written text and what reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "vexil_app/screenshot/capture_rect_json.h"
#include "vexil_core/json/json.h"

namespace vexil_app::screenshot {
namespace {

using vexil_core::json::from_json;
using vexil_core::json::to_json;

TEST(CaptureRectJson, WritesFourKeysWithWholeNumbersAsFloats) {
  EXPECT_EQ(to_json(CaptureRect{10, 20.5, 300, 200}).value(),
            "{\n  \"x\": 10.0,\n  \"y\": 20.5,\n  \"width\": 300.0,\n  \"height\": 200.0\n}");
  EXPECT_EQ(to_json(CaptureRect{0, 0, std::nan(""), 1440}).value(),
            "{\n  \"x\": 0.0,\n  \"y\": 0.0,\n  \"width\": null,\n  \"height\": 1440.0\n}");
  EXPECT_EQ(to_json(std::optional<CaptureRect>()).value(), "null");
}

TEST(CaptureRectJson, ReadsObjectsInAnyOrderAndArrays) {
  for (const char* text :
       {R"({"height": 4, "width": 3.5, "extra": [1, {"a": null}], "y": -2, "x": 1})",
        "[1, -2, 3.5, 4]", " [1.0,-2e0,3.5,4] "}) {
    auto r = from_json<CaptureRect>(text);
    ASSERT_TRUE(r.ok()) << text << ": " << r.error().to_string();
    EXPECT_EQ(*r, (CaptureRect{1, -2, 3.5, 4})) << text;
  }
  auto absent = from_json<std::optional<CaptureRect>>("null");
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
}

TEST(CaptureRectJson, ReadErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"x": 1, "y": 2, "height": 4})", "missing field `width`"},
      {R"({"y": 2})", "missing field `x`"},
      {R"({"x": 1, "x": 2, "y": 2, "width": 3, "height": 4})", "duplicate field `x`"},
      {"[1, 2, 3]", "invalid length 3, expected struct CaptureRect with 4 elements"},
      {"[1, 2]", "invalid length 2, expected struct CaptureRect with 4 elements"},
      {"[1, 2, 3, 4, 5]", "trailing characters"},
      {R"("r")", "invalid type: string \"r\", expected struct CaptureRect"},
      {R"({"x": "1", "y": 2, "width": 3, "height": 4})",
       "invalid type: string \"1\", expected f64"},
      {R"({"x": null, "y": 2, "width": 3, "height": 4})", "invalid type: null, expected f64"},
  };
  for (const Case& c : cases) {
    auto r = from_json<CaptureRect>(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
    EXPECT_TRUE(r.error().has_position()) << c.text;
  }
}

}  // namespace
}  // namespace vexil_app::screenshot
