#include "vexil_ui/i18n/fluent.h"

#include <gtest/gtest.h>

namespace vexil_ui::i18n::fluent {
namespace {

std::string format(const Bundle& bundle, std::string_view id, const Args& args = {}) {
  std::string out;
  EXPECT_TRUE(bundle.format(id, args, out)) << id;
  return out;
}

Bundle english(std::string_view source) {
  Bundle bundle(PluralRules::English);
  ParsedResource parsed = parse(source);
  EXPECT_EQ(parsed.errors, std::vector<std::string>{});
  bundle.add(std::move(parsed));
  return bundle;
}

TEST(FluentParse, PatternsAndContinuationLines) {
  const Bundle bundle = english(
      "# comment\n"
      "## group comment\n"
      "plain = Just text  \n"
      "\n"
      "block =\n"
      "    First line\n"
      "      indented more\n"
      "\n"
      "    after a blank line\n"
      "inline = Starts here\n"
      "  and goes on\n"
      "literal = {\"{\"}braces{\"}\"} and { \"\\u4E2D\" }{\" \"}\n"
      "number = { 42 } items\n"
      "crlf = Windows line\r\n"
      "  ending\r\n");
  EXPECT_EQ(format(bundle, "plain"), "Just text");
  EXPECT_EQ(format(bundle, "block"), "First line\n  indented more\n\nafter a blank line");
  EXPECT_EQ(format(bundle, "inline"), "Starts here\nand goes on");
  EXPECT_EQ(format(bundle, "literal"), "{braces} and \xE4\xB8\xAD ");
  EXPECT_EQ(format(bundle, "number"), "42 items");
  EXPECT_EQ(format(bundle, "crlf"), "Windows line\nending");
}

TEST(FluentFormat, VariablesAndSelects) {
  const Bundle bundle = english(
      "hello = Hello, { $name }!\n"
      "files = { $count ->\n"
      "    [0] No files\n"
      "    [one] One file\n"
      "   *[other] { $count } files\n"
      "}\n"
      "mode = Mode { $mode ->\n"
      "    [area] area\n"
      "   *[other] { $mode }\n"
      "  } chosen\n");
  EXPECT_EQ(format(bundle, "hello", {Arg("name", "Ann")}), "Hello, Ann!");
  // A missing argument is written as Fluent writes it; the rest of the text stays.
  EXPECT_EQ(format(bundle, "hello"), "Hello, {$name}!");

  struct Case {
    Arg arg;
    const char* text;
  };
  const Case cases[] = {
      {Arg("count", 0), "No files"},     {Arg("count", 1), "One file"},
      {Arg("count", 2), "2 files"},      {Arg("count", -5), "-5 files"},
      {Arg("count", 1u), "One file"},    {Arg("count", std::uint64_t{0}), "No files"},
      {Arg("count", "1"), "1 files"},     // text never takes a plural category
      {Arg("count", "one"), "One file"},  // but matches a key by name
  };
  for (const Case& c : cases) EXPECT_EQ(format(bundle, "files", {c.arg}), c.text);
  EXPECT_EQ(format(bundle, "files"), "{$count} files");
  EXPECT_EQ(format(bundle, "mode", {Arg("mode", "area")}), "Mode area chosen");
  EXPECT_EQ(format(bundle, "mode", {Arg("mode", "window")}), "Mode window chosen");
}

TEST(FluentFormat, ChineseHasNoSingular) {
  Bundle bundle(PluralRules::Chinese);
  bundle.add(parse("n = { $n ->\n  [one] single\n *[other] { $n } many\n}\n"));
  EXPECT_EQ(format(bundle, "n", {Arg("n", 1)}), "1 many");
}

TEST(FluentParse, ErrorsSkipOnlyTheirEntry) {
  const ParsedResource parsed = parse(
      "good-one = One\n"
      "-term = Terms are not allowed\n"
      "with-attr = Value\n"
      "    .title = Attribute\n"
      "missing-equals Text\n"
      "bad-select = { $n ->\n"
      "    [one] no default\n"
      "}\n"
      "unclosed = { $n\n"
      "reference = { other-message }\n"
      "function = { NUMBER($n) }\n"
      "stray = text } here\n"
      "empty =\n"
      "good-two = Two\n");
  std::vector<std::string> ids;
  for (const Message& message : parsed.messages) ids.push_back(message.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"good-one", "good-two"}));
  ASSERT_EQ(parsed.errors.size(), 9u);
  EXPECT_EQ(parsed.errors[0], "line 2: terms are not supported");
  EXPECT_EQ(parsed.errors[1], "line 4: attributes are not supported");
  EXPECT_EQ(parsed.errors[2], "line 5: expected \"=\" after the message id");
}

TEST(FluentBundle, DuplicateIdKeepsTheFirst) {
  Bundle bundle(PluralRules::English);
  EXPECT_TRUE(bundle.add(parse("a = first\n")).empty());
  EXPECT_EQ(bundle.add(parse("a = second\nb = other\n")),
            std::vector<std::string>{"duplicate message id \"a\""});
  EXPECT_EQ(format(bundle, "a"), "first");
  EXPECT_EQ(format(bundle, "b"), "other");
  std::string out = "untouched";
  EXPECT_FALSE(bundle.format("c", {}, out));
  EXPECT_EQ(out, "untouched");
}

TEST(FluentMessage, Variables) {
  const ParsedResource parsed = parse("m = { $b } { $a ->\n  [x] { $c }\n *[y] { $a }\n} { $b }\n");
  ASSERT_EQ(parsed.messages.size(), 1u);
  EXPECT_EQ(variables(parsed.messages[0]), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(FluentResources, ParseErrorIsReportedAndTheRestKept) {
  Bundle bundle(PluralRules::English);
  const NamedSource sources[] = {{"menu", "# menu\nok = Fine\nbroken { $x\nafter = Kept\n"},
                                 {"shot", "# shot\nok = Twice\n"}};
  ::testing::internal::CaptureStderr();
  add_resources(bundle, sources);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "i18n parse menu: line 3: expected \"=\" after the message id\n"
            "i18n add shot: duplicate message id \"ok\"\n");
  EXPECT_EQ(format(bundle, "ok"), "Fine");
  EXPECT_EQ(format(bundle, "after"), "Kept");
}

}  // namespace
}  // namespace vexil_ui::i18n::fluent
