#include "vexil_ui/i18n/fluent.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "vexil_core/utf8.h"

namespace vexil_ui::i18n::fluent {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_id_char(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '_'; }

// One piece of a pattern before its indentation is settled.
struct Piece {
  enum class Kind { Text, LineStart, Placeable };
  Kind kind = Kind::Text;
  std::string text;
  int line_breaks = 0;  // LineStart: how many line breaks lead to this line (blank lines + 1)
  int indent = 0;       // LineStart: spaces before the line's content
  Element placeable;
};

class Parser {
 public:
  explicit Parser(std::string_view source) : src_(source) {}

  ParsedResource run() {
    ParsedResource result;
    while (pos_ < src_.size()) {
      const char c = src_[pos_];
      if (c == '\n' || c == '\r') {
        ++pos_;
      } else if (c == '#') {
        skip_line();
      } else if (line_is_blank(pos_)) {
        skip_line();
      } else if (is_alpha(c)) {
        const std::size_t entry_start = pos_;
        error_.clear();
        std::optional<Message> message = parse_message();
        if (message) {
          result.messages.push_back(std::move(*message));
        } else {
          result.errors.push_back(error_);
          pos_ = entry_start;
          skip_junk();
        }
      } else {
        fail(c == '-'   ? "terms are not supported"
             : c == ' ' ? "unexpected indented line"
                        : "expected a message id");
        result.errors.push_back(error_);
        error_.clear();
        skip_junk();
      }
    }
    return result;
  }

 private:
  char peek(std::size_t offset = 0) const {
    return pos_ + offset < src_.size() ? src_[pos_ + offset] : '\0';
  }
  bool at_end() const { return pos_ >= src_.size(); }

  bool fail(std::string_view what) {
    if (error_.empty()) {
      const auto line =
          1 + std::count(src_.begin(), src_.begin() + std::min(pos_, src_.size()), '\n');
      error_ = "line " + std::to_string(line) + ": " + std::string(what);
    }
    return false;
  }

  bool line_is_blank(std::size_t at) const {
    while (at < src_.size() && (src_[at] == ' ' || src_[at] == '\r')) ++at;
    return at >= src_.size() || src_[at] == '\n';
  }

  void skip_line() {
    while (!at_end() && src_[pos_] != '\n') ++pos_;
    if (!at_end()) ++pos_;
  }

  // Skips the line of a broken entry and what follows it up to the next line that can begin an
  // entry.
  void skip_junk() {
    skip_line();
    while (!at_end()) {
      const char c = src_[pos_];
      if (is_alpha(c) || c == '#' || c == '-') return;
      skip_line();
    }
  }

  void skip_spaces() {
    while (peek() == ' ') ++pos_;
  }
  void skip_blank() {
    while (peek() == ' ' || peek() == '\n' || peek() == '\r') ++pos_;
  }

  std::string identifier() {
    const std::size_t start = pos_;
    if (!is_alpha(peek())) return {};
    while (is_id_char(peek())) ++pos_;
    return std::string(src_.substr(start, pos_ - start));
  }

  std::optional<Message> parse_message() {
    Message message;
    message.id = identifier();
    skip_spaces();
    if (peek() != '=') {
      fail("expected \"=\" after the message id");
      return std::nullopt;
    }
    ++pos_;
    if (!parse_pattern(message.pattern)) return std::nullopt;
    if (message.pattern.empty()) {
      fail("message \"" + message.id + "\" has no value");
      return std::nullopt;
    }
    // The pattern ended at a line that does not continue it; an indented one is an attribute or
    // a stray variant, neither of which a catalogue may hold.
    if (!at_end() && src_[pos_] == ' ') {
      skip_spaces();
      fail(peek() == '.' ? "attributes are not supported" : "unexpected indented line");
      return std::nullopt;
    }
    message.plain = message.pattern.size() == 1 && message.pattern[0].kind == Element::Kind::Text;
    return message;
  }

  // Reads a pattern from the current position (just after "=" or a variant key) to the end of
  // its last continuation line. Leaves the position at the start of the first line that does not
  // belong to it.
  bool parse_pattern(std::vector<Element>& out) {
    std::vector<Piece> pieces;
    skip_spaces();
    std::string text;
    auto flush_text = [&] {
      if (!text.empty()) pieces.push_back({Piece::Kind::Text, std::move(text), 0, 0, {}});
      text.clear();
    };
    while (true) {
      if (at_end()) break;
      const char c = src_[pos_];
      if (c == '\r') {
        ++pos_;
      } else if (c == '\n') {
        flush_text();
        // Look past blank lines: an indented line that does not start a variant, an attribute
        // or the end of a select continues the pattern.
        std::size_t at = pos_;
        int breaks = 0;
        std::size_t line_start = at;
        while (true) {
          ++at;  // past the line break
          ++breaks;
          line_start = at;
          if (!line_is_blank(at) || at >= src_.size()) break;
          while (at < src_.size() && src_[at] != '\n') ++at;
          if (at >= src_.size()) break;
        }
        std::size_t first = line_start;
        while (first < src_.size() && src_[first] == ' ') ++first;
        const int indent = static_cast<int>(first - line_start);
        const char lead = first < src_.size() ? src_[first] : '\0';
        if (indent == 0 || lead == '\0' || lead == '\n' || lead == '\r' || lead == '[' ||
            lead == '*' || lead == '.' || lead == '}') {
          pos_ = line_start;
          break;
        }
        pieces.push_back({Piece::Kind::LineStart, {}, breaks, indent, {}});
        pos_ = first;
      } else if (c == '{') {
        flush_text();
        ++pos_;
        Piece piece;
        piece.kind = Piece::Kind::Placeable;
        if (!parse_placeable(piece.placeable)) return false;
        pieces.push_back(std::move(piece));
      } else if (c == '}') {
        return fail("unbalanced \"}\" in text");
      } else {
        text.push_back(c);
        ++pos_;
      }
    }
    flush_text();
    settle(pieces, out);
    return true;
  }

  // Removes the indentation common to all continuation lines, turns line starts into "\n"s
  // and joins neighbouring text.
  static void settle(std::vector<Piece>& pieces, std::vector<Element>& out) {
    int common = -1;
    for (const Piece& piece : pieces) {
      if (piece.kind == Piece::Kind::LineStart && (common < 0 || piece.indent < common)) {
        common = piece.indent;
      }
    }
    auto append_text = [&out](std::string text) {
      if (text.empty()) return;
      if (!out.empty() && out.back().kind == Element::Kind::Text) {
        out.back().text += text;
      } else {
        Element element;
        element.text = std::move(text);
        out.push_back(std::move(element));
      }
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      Piece& piece = pieces[i];
      switch (piece.kind) {
        case Piece::Kind::Text:
          append_text(std::move(piece.text));
          break;
        case Piece::Kind::LineStart:
          // A pattern that starts on the line after "=" starts with its first line's content.
          if (!out.empty()) {
            append_text(std::string(piece.line_breaks, '\n') +
                        std::string(piece.indent - common, ' '));
          }
          break;
        case Piece::Kind::Placeable:
          if (piece.placeable.kind == Element::Kind::Text) {
            // A literal stays text even when it ends the pattern: mark it so trimming skips it.
            if (!out.empty() && out.back().kind == Element::Kind::Text) {
              out.back().text += piece.placeable.text;
            } else {
              out.push_back(std::move(piece.placeable));
            }
            if (i + 1 == pieces.size()) return;
          } else {
            out.push_back(std::move(piece.placeable));
          }
          break;
      }
    }
    // Trailing blanks of the last line are not part of the text.
    if (!out.empty() && out.back().kind == Element::Kind::Text) {
      std::string& last = out.back().text;
      while (!last.empty() && (last.back() == ' ' || last.back() == '\n')) last.pop_back();
      if (last.empty()) out.pop_back();
    }
  }

  // After "{": a variable, a literal, a nested placeable or a select, up to its "}".
  bool parse_placeable(Element& element) {
    skip_blank();
    if (peek() == '{') {
      ++pos_;
      if (!parse_placeable(element)) return false;
    } else if (peek() == '$') {
      ++pos_;
      element.kind = Element::Kind::Variable;
      element.text = identifier();
      if (element.text.empty()) return fail("expected a variable name after \"$\"");
    } else if (peek() == '"') {
      if (!string_literal(element.text)) return false;
    } else if (is_digit(peek()) || (peek() == '-' && is_digit(peek(1)))) {
      element.text = number_literal();
    } else if (is_alpha(peek())) {
      return fail("message references and functions are not supported");
    } else if (peek() == '-') {
      return fail("terms are not supported");
    } else {
      return fail("expected an expression in \"{ }\"");
    }
    skip_blank();
    if (peek() == '-' && peek(1) == '>') {
      if (element.kind != Element::Kind::Variable) return fail("a select needs a variable");
      pos_ += 2;
      element.kind = Element::Kind::Select;
      if (!parse_variants(element)) return false;
      skip_blank();
    }
    if (peek() != '}') return fail("expected \"}\"");
    ++pos_;
    return true;
  }

  bool parse_variants(Element& select) {
    skip_spaces();
    if (peek() != '\n' && peek() != '\r') return fail("expected a line break after \"->\"");
    bool has_default = false;
    while (true) {
      skip_blank();
      if (peek() == '}') break;
      Variant variant;
      if (peek() == '*') {
        if (has_default) return fail("a select has one default variant");
        has_default = true;
        select.default_variant = select.variants.size();
        ++pos_;
      }
      if (peek() != '[') return fail("expected a variant \"[key]\"");
      ++pos_;
      skip_spaces();
      if (is_digit(peek()) || (peek() == '-' && is_digit(peek(1)))) {
        variant.key = number_literal();
        variant.numeric_key = true;
      } else {
        variant.key = identifier();
        if (variant.key.empty()) return fail("expected a variant key");
      }
      skip_spaces();
      if (peek() != ']') return fail("expected \"]\"");
      ++pos_;
      if (!parse_pattern(variant.pattern)) return false;
      select.variants.push_back(std::move(variant));
    }
    if (!has_default) return fail("a select needs a default variant \"*[...]\"");
    return true;
  }

  std::string number_literal() {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    while (is_digit(peek())) ++pos_;
    if (peek() == '.' && is_digit(peek(1))) {
      ++pos_;
      while (is_digit(peek())) ++pos_;
    }
    return std::string(src_.substr(start, pos_ - start));
  }

  bool string_literal(std::string& out) {
    ++pos_;  // the opening quote
    while (true) {
      const char c = peek();
      if (at_end() || c == '\n') return fail("unterminated string literal");
      ++pos_;
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      const char escaped = peek();
      ++pos_;
      if (escaped == '"' || escaped == '\\') {
        out.push_back(escaped);
      } else if (escaped == 'u' || escaped == 'U') {
        const std::size_t digits = escaped == 'u' ? 4 : 6;
        std::uint32_t code = 0;
        const char* begin = src_.data() + pos_;
        if (pos_ + digits > src_.size() ||
            std::from_chars(begin, begin + digits, code, 16).ptr != begin + digits ||
            code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
          return fail("bad unicode escape");
        }
        pos_ += digits;
        vexil_core::utf8::append_utf8(out, static_cast<char32_t>(code));
      } else {
        return fail("unknown escape in a string literal");
      }
    }
  }

  std::string_view src_;
  std::size_t pos_ = 0;
  std::string error_;
};

void collect_variables(const std::vector<Element>& pattern, std::vector<std::string>& names) {
  for (const Element& element : pattern) {
    if (element.kind == Element::Kind::Text) continue;
    names.push_back(element.text);
    for (const Variant& variant : element.variants) collect_variables(variant.pattern, names);
  }
}

const Arg* find_arg(const Args& args, std::string_view name) {
  for (const Arg& arg : args) {
    if (arg.name == name) return &arg;
  }
  return nullptr;
}

void write_value(const Arg::Value& value, std::string& out) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    out += *text;
  } else if (const auto* signed_number = std::get_if<std::int64_t>(&value)) {
    out += std::to_string(*signed_number);
  } else {
    out += std::to_string(std::get<std::uint64_t>(value));
  }
}

// The number of an argument, when it is one.
std::optional<long double> number_of(const Arg::Value& value) {
  if (const auto* signed_number = std::get_if<std::int64_t>(&value)) {
    return static_cast<long double>(*signed_number);
  }
  if (const auto* unsigned_number = std::get_if<std::uint64_t>(&value)) {
    return static_cast<long double>(*unsigned_number);
  }
  return std::nullopt;
}

std::string_view plural_category(PluralRules rules, long double number) {
  if (rules == PluralRules::English && (number == 1 || number == -1)) return "one";
  return "other";
}

const Variant& choose(const Element& select, const Arg* arg, PluralRules rules) {
  const auto& variants = select.variants;
  if (arg != nullptr) {
    if (const auto* text = std::get_if<std::string>(&arg->value)) {
      for (const Variant& variant : variants) {
        if (!variant.numeric_key && variant.key == *text) return variant;
      }
    } else if (const std::optional<long double> number = number_of(arg->value)) {
      for (const Variant& variant : variants) {
        if (variant.numeric_key && std::strtold(variant.key.c_str(), nullptr) == *number) {
          return variant;
        }
      }
      const std::string_view category = plural_category(rules, *number);
      for (const Variant& variant : variants) {
        if (!variant.numeric_key && variant.key == category) return variant;
      }
    }
  }
  return variants[select.default_variant];
}

void format_pattern(const std::vector<Element>& pattern, const Args& args, PluralRules rules,
                    std::string& out) {
  for (const Element& element : pattern) {
    switch (element.kind) {
      case Element::Kind::Text:
        out += element.text;
        break;
      case Element::Kind::Variable:
        if (const Arg* arg = find_arg(args, element.text)) {
          write_value(arg->value, out);
        } else {
          out += "{$" + element.text + "}";
        }
        break;
      case Element::Kind::Select:
        format_pattern(choose(element, find_arg(args, element.text), rules).pattern, args, rules,
                       out);
        break;
    }
  }
}

}  // namespace

ParsedResource parse(std::string_view source) { return Parser(source).run(); }

std::vector<std::string> variables(const Message& message) {
  std::vector<std::string> names;
  collect_variables(message.pattern, names);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> Bundle::add(ParsedResource resource) {
  std::vector<std::string> errors;
  messages_.reserve(messages_.size() + resource.messages.size());
  for (Message& message : resource.messages) {
    std::string id = message.id;
    if (messages_.contains(id)) {
      errors.push_back("duplicate message id \"" + id + "\"");
      continue;
    }
    messages_.emplace(std::move(id), std::move(message));
  }
  return errors;
}

namespace {
std::string join(const std::vector<std::string>& errors) {
  std::string text;
  for (const std::string& error : errors) {
    if (!text.empty()) text += "; ";
    text += error;
  }
  return text;
}
}  // namespace

void add_resources(Bundle& bundle, std::span<const NamedSource> resources) {
  for (const NamedSource& resource : resources) {
    ParsedResource parsed = parse(resource.source);
    const bool had_parse_errors = !parsed.errors.empty();
    if (had_parse_errors) {
      std::fprintf(stderr, "i18n parse %.*s: %s\n", static_cast<int>(resource.name.size()),
                   resource.name.data(), join(parsed.errors).c_str());
    }
    const std::vector<std::string> add_errors = bundle.add(std::move(parsed));
    if (!add_errors.empty() && !had_parse_errors) {
      std::fprintf(stderr, "i18n add %.*s: %s\n", static_cast<int>(resource.name.size()),
                   resource.name.data(), join(add_errors).c_str());
    }
  }
}

bool Bundle::format(std::string_view id, const Args& args, std::string& out) const {
  const auto found = messages_.find(id);
  if (found == messages_.end()) return false;
  const Message& message = found->second;
  if (message.plain) {
    out = message.pattern[0].text;
  } else {
    out.clear();
    format_pattern(message.pattern, args, rules_, out);
  }
  return true;
}

}  // namespace vexil_ui::i18n::fluent
