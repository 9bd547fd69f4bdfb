// Malformed JSON text: every kind gives a clear error, never a crash or a hang.
#include <gtest/gtest.h>

#include <random>

#include "vexil_core/json/json.h"

namespace vexil_core::json {
namespace {

std::string parse_error(std::string_view text) {
  auto v = parse_value(text);
  EXPECT_FALSE(v.ok()) << text;
  return v.ok() ? std::string() : v.error().to_string();
}

TEST(JsonSyntax, MessagesOfTheReader) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"?", "expected value at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\n\n  [1,\n x]", "expected value at line 4 column 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(JsonSyntax, NumbersInTheTree) {
  auto v =
      parse_value(
          R"([18446744073709551615, 18446744073709551616, -9223372036854775808, -0, 1e-400, 2.5])")
          .value();
  const auto& a = v.as_array();
  EXPECT_EQ(a[0].kind(), Value::Kind::U64);
  EXPECT_EQ(a[0].as_u64(), UINT64_MAX);
  EXPECT_EQ(a[1].kind(), Value::Kind::F64);  // past 64 bits: a float
  EXPECT_EQ(a[2].kind(), Value::Kind::I64);
  EXPECT_EQ(a[2].as_i64(), INT64_MIN);
  EXPECT_EQ(a[3].kind(), Value::Kind::I64);  // a minus-signed integer literal, even "-0"
  EXPECT_EQ(a[3].as_i64(), 0);
  EXPECT_EQ(a[4].as_f64(), 0.0);  // underflow reads as zero
  EXPECT_EQ(a[5].as_f64(), 2.5);
}

TEST(JsonSyntax, StringsAndEscapes) {
  auto v = parse_value(R"(["\u00e9\ud83d\ude00\/\b\f\n\r\t\"\\", "plain é"])").value();
  EXPECT_EQ(v.as_array()[0].as_string(), "\xC3\xA9\xF0\x9F\x98\x80/\b\f\n\r\t\"\\");
  EXPECT_EQ(v.as_array()[1].as_string(), "plain \xC3\xA9");
}

TEST(JsonSyntax, NestingLimit) {
  std::string ok(127, '[');
  ok += std::string(127, ']');
  EXPECT_TRUE(parse_value(ok).ok());
  std::string deep(128, '[');
  deep += std::string(128, ']');
  EXPECT_EQ(parse_error(deep), "recursion limit exceeded at line 1 column 128");
  // Skipped values obey the same limit.
  std::string skipped = "{\"unknown\": " + std::string(200, '[') + "}";
  EXPECT_FALSE(parse_value(skipped).ok());
  // A huge nesting never overflows the stack.
  std::string huge(1'000'000, '[');
  EXPECT_EQ(parse_error(huge), "recursion limit exceeded at line 1 column 128");
  // A reader told to allow 128 levels takes one more.
  std::string levels_128 = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse_value(levels_128, 128).ok());
  std::string levels_129 = std::string(129, '[') + std::string(129, ']');
  auto too_deep = parse_value(levels_129, 128);
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().to_string(), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonSyntax, EveryTruncationOfADocumentFailsCleanly) {
  const std::string doc =
      R"({"a": [1, -2.5e3, true, false, null, "s\u00e9\n"], "b": {"c": {"d": []}}, "e": "é"})";
  ASSERT_TRUE(parse_value(doc).ok());
  for (size_t n = 0; n < doc.size(); ++n) {
    auto v = parse_value(std::string_view(doc).substr(0, n));
    EXPECT_FALSE(v.ok()) << n;
  }
}

TEST(JsonSyntax, RandomBytesNeverCrash) {
  std::mt19937 rng(7);
  const std::string alphabet = "{}[],:\"\\ntrufalse0123456789.eE+-u \xc3\xa9\xff";
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    size_t len = rng() % 40;
    for (size_t k = 0; k < len; ++k) s += alphabet[rng() % alphabet.size()];
    (void)parse_value(s);
  }
}

}  // namespace
}  // namespace vexil_core::json
