#include "vexil_core/json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vexil_core/json/value.h"

namespace vexil_core::json {
namespace {

std::string f32_text(float v) {
  Writer w;
  w.f32(v);
  return w.finish();
}
std::string f64_text(double v) {
  Writer w;
  w.f64(v);
  return w.finish();
}

TEST(JsonWriter, FloatsInTheShortestFormOfTheirOwnWidth) {
  struct Case {
    float v;
    const char* text;
  };
  const Case f32_cases[] = {
      {1.0f, "1.0"},
      {0.1f, "0.1"},
      {16777216.0f, "16777216.0"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {0.000001f, "0.000001"},
      {1e-7f, "1e-7"},
      {-0.0f, "-0.0"},
      {0.0f, "0.0"},
      {12.5f, "12.5"},
      {-5.25f, "-5.25"},
      {3.4028235e38f, "3.4028235e+38"},
      {0.36f, "0.36"},
      {1.5e-7f, "1.5e-7"},
  };
  for (const auto& c : f32_cases) EXPECT_EQ(f32_text(c.v), c.text) << c.text;

  struct Case64 {
    double v;
    const char* text;
  };
  const Case64 f64_cases[] = {
      {1e15, "1000000000000000.0"}, {1e16, "1e+16"},      {1.5e16, "1.5e+16"}, {0.00001, "0.00001"},
      {0.000001, "1e-6"},           {1.5e-7, "1.5e-7"},   {2.5e-7, "2.5e-7"},  {0.1, "0.1"},
      {1440.0, "1440.0"},           {0.00125, "0.00125"}, {-0.0, "-0.0"},
  };
  for (const auto& c : f64_cases) EXPECT_EQ(f64_text(c.v), c.text) << c.text;

  // 0.1 stored in 32 bits is written 0.1, not its 64-bit expansion.
  EXPECT_EQ(f64_text(static_cast<double>(0.1f)), "0.10000000149011612");
}

TEST(JsonWriter, NonFiniteNumbersAreNullEvenInsideAPair) {
  EXPECT_EQ(f32_text(std::numeric_limits<float>::quiet_NaN()), "null");
  EXPECT_EQ(f32_text(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(f64_text(-std::numeric_limits<double>::infinity()), "null");
  Writer w;
  w.begin_object();
  w.key("center");
  w.begin_array();
  w.f32(std::nanf(""));
  w.f32(0.5f);
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.finish(), "{\n  \"center\": [\n    null,\n    0.5\n  ]\n}");
}

TEST(JsonWriter, IntegersAndStrings) {
  Writer w;
  w.begin_array();
  w.u64(std::numeric_limits<uint64_t>::max());
  w.i64(-5);
  w.u64(0);
  w.string(
      "a\tb\"c\x01"
      "d\x1b/\x7f\xC3\xA9\\\b\f\n\r");
  w.end_array();
  EXPECT_EQ(w.finish(),
            "[\n  18446744073709551615,\n  -5,\n  0,\n"
            "  \"a\\tb\\\"c\\u0001d\\u001b/\x7f\xC3\xA9\\\\\\b\\f\\n\\r\"\n]");
}

TEST(JsonWriter, BytesThatAreNotUtf8AreWrittenAsReplacementCharacters) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"\xff", "\"\xEF\xBF\xBD\""},
      {"a\xC3", "\"a\xEF\xBF\xBD\""},  // cut sequence at the end
      {"\xC3\xA9\xED\xA0\x80z", "\"\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\""},  // surrogate
      {"\xF0\x9F\x98\x80\"", "\"\xF0\x9F\x98\x80\\\"\""},  // valid 4-byte, then a quote
  };
  for (const Case& c : cases) {
    Writer w;
    w.string(c.in);
    std::string out = w.finish();
    EXPECT_EQ(out, c.out);
    EXPECT_TRUE(parse_value(out).ok()) << out;
  }
}

TEST(JsonWriter, LayoutOfNestedAndEmptyContainers) {
  Writer w;
  w.begin_object();
  w.key("a");
  w.begin_object();
  w.end_object();
  w.key("b");
  w.begin_array();
  w.end_array();
  w.key("c");
  w.begin_object();
  w.key("d");
  w.begin_array();
  w.begin_object();
  w.key("e");
  w.boolean(true);
  w.end_object();
  w.end_array();
  w.end_object();
  w.end_object();
  EXPECT_EQ(w.finish(),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [],\n"
            "  \"c\": {\n"
            "    \"d\": [\n"
            "      {\n"
            "        \"e\": true\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}");
  Writer empty;
  empty.begin_object();
  empty.end_object();
  EXPECT_EQ(empty.finish(), "{}");
}

TEST(JsonWriter, FailureStopsTheDocument) {
  Writer w;
  w.begin_object();
  w.key("a");
  w.fail("path contains invalid UTF-8 characters");
  w.key("b");
  w.end_object();
  EXPECT_TRUE(w.failed());
  EXPECT_EQ(w.error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(w.finish(), "");
}

}  // namespace
}  // namespace vexil_core::json
