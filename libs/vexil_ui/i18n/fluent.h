#pragma once

// The part of the Fluent message format that the catalogues use: comments, `id = pattern` with
// indented continuation lines, placeables of variables (`{ $name }`), string and number literals,
// and selects on a variable with a `*` default variant. Terms, attributes, message references
// and functions are syntax errors.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::i18n::fluent {

struct Variant;

struct Element {
  enum class Kind { Text, Variable, Select };
  Kind kind = Kind::Text;
  std::string text;               // the text (literals become text), or the variable's name
  std::vector<Variant> variants;  // Select only
  std::size_t default_variant = 0;
};

struct Variant {
  std::string key;  // an identifier ("one") or a number ("0")
  bool numeric_key = false;
  std::vector<Element> pattern;
};

struct Message {
  std::string id;
  std::vector<Element> pattern;
  bool plain = false;  // a single piece of text: `pattern[0].text` is the value, never formatted
};

struct ParsedResource {
  std::vector<Message> messages;
  std::vector<std::string> errors;  // "line 3: expected \"=\" after the message id"
};

// Parses a resource. An entry with a syntax error is skipped up to the next line that starts an
// entry; the messages before and after it stay.
ParsedResource parse(std::string_view source);

// The variable names a message refers to (selectors included), sorted, without repeats.
std::vector<std::string> variables(const Message& message);

// Which plural category a number falls in: English has "one" for 1, Chinese only "other".
enum class PluralRules { English, Chinese };

// The messages of one language.
class Bundle {
 public:
  explicit Bundle(PluralRules rules) : rules_(rules) {}

  // Adds the messages of a parsed resource; an id that is already present keeps its first
  // message and is answered as an error ("duplicate message id ...").
  std::vector<std::string> add(ParsedResource resource);

  // Formats the message `id` into `out`; false (and `out` untouched) when there is none. A
  // missing argument is written as "{$name}", as Fluent does.
  bool format(std::string_view id, const Args& args, std::string& out) const;

  bool has(std::string_view id) const { return messages_.find(id) != messages_.end(); }
  std::size_t size() const { return messages_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  PluralRules rules_;
  std::unordered_map<std::string, Message, Hash, std::equal_to<>> messages_;
};

struct NamedSource {
  std::string_view name;
  std::string_view source;
};

// Parses the resources and adds them to `bundle` in order. Errors never stop it: a resource with
// syntax errors is added with what parsed, after "i18n parse <name>: <errors>" went to standard
// error; a resource that parsed but could not be added whole gives "i18n add <name>: <errors>".
void add_resources(Bundle& bundle, std::span<const NamedSource> resources);

}  // namespace vexil_ui::i18n::fluent
