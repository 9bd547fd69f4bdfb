// Reading what is good out of a damaged settings document. A record is rebuilt on top of the
// defaults: each value of the file is tried in its place, an object or array that does not read
// as a whole is taken member by member, and what still does not read keeps its default.
#include "vexil_app/settings/salvage.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <variant>

#include "vexil_app/settings/json.h"

namespace vexil_app::settings::salvage {

namespace {

namespace json = vexil_core::json;
using Kind = json::Value::Kind;

// Prefixes tried on a text that does not parse, from the longest.
constexpr std::size_t kPrefixTries = 16;
// Whole-record reads one salvage may spend; a larger document keeps what was read by then.
constexpr int kReadBudget = 4000;

using Step = std::variant<std::string, std::size_t>;
using Path = std::vector<Step>;

json::Value* at(json::Value& root, const Path& path) {
  json::Value* v = &root;
  for (const Step& step : path) {
    if (const auto* key = std::get_if<std::string>(&step)) {
      v = v->find(*key);
    } else {
      const std::size_t i = std::get<std::size_t>(step);
      v = v->kind() == Kind::Array && i < v->as_array().size() ? &v->as_array()[i] : nullptr;
    }
    if (v == nullptr) return nullptr;
  }
  return v;
}

// Sets the value at `path`; its parent exists.
void put(json::Value& root, const Path& path, json::Value value) {
  if (path.empty()) {
    root = std::move(value);
    return;
  }
  json::Value* parent = at(root, Path(path.begin(), path.end() - 1));
  if (const auto* key = std::get_if<std::string>(&path.back())) {
    parent->set(*key, std::move(value));
    return;
  }
  auto& items = parent->as_array();
  const std::size_t i = std::get<std::size_t>(path.back());
  if (i < items.size()) {
    items[i] = std::move(value);
  } else {
    items.push_back(std::move(value));
  }
}

void erase_at(json::Value& root, const Path& path) {
  if (path.empty()) return;
  json::Value* parent = at(root, Path(path.begin(), path.end() - 1));
  if (parent == nullptr) return;
  if (const auto* key = std::get_if<std::string>(&path.back())) {
    parent->erase(*key);
  } else if (parent->kind() == Kind::Array) {
    auto& items = parent->as_array();
    const std::size_t i = std::get<std::size_t>(path.back());
    if (i < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::string dotted(const Path& path) {
  std::string out;
  for (const Step& step : path) {
    if (!out.empty()) out += '.';
    if (const auto* key = std::get_if<std::string>(&step)) {
      out += *key;
    } else {
      out += std::to_string(std::get<std::size_t>(step));
    }
  }
  return out;
}

class Builder {
 public:
  explicit Builder(json::Value defaults) : doc_(std::move(defaults)) {}

  // Puts the file's `theirs` at `path` of the document, or as much of it as reads.
  void take(Path& path, const json::Value& theirs) {
    const json::Value* here = at(doc_, path);
    const std::optional<json::Value> before =
        here != nullptr ? std::optional<json::Value>(*here) : std::nullopt;
    put(doc_, path, theirs);
    if (reads()) return;
    if (before && before->kind() == Kind::Object && theirs.kind() == Kind::Object) {
      take_members(path, *before, theirs);
      return;
    }
    if (before && before->kind() == Kind::Array && theirs.kind() == Kind::Array) {
      take_items(path, *before, theirs);
      return;
    }
    if (before) {
      put(doc_, path, *before);
    } else {
      erase_at(doc_, path);
    }
    reset_.push_back(dotted(path));
  }

  json::Value& doc() { return doc_; }
  std::vector<std::string>& reset() { return reset_; }

 private:
  bool reads() {
    if (budget_ <= 0) return false;
    --budget_;
    return json::from_value<Settings>(doc_).ok();
  }

  void take_members(Path& path, const json::Value& before, const json::Value& theirs) {
    put(doc_, path, before);
    for (const json::Value::Member& m : theirs.as_object()) {
      path.emplace_back(m.key);
      take(path, m.value);
      path.pop_back();
    }
    // A key the file left out stays out where that reads, as it would in a sound file.
    for (const json::Value::Member& m : before.as_object()) {
      if (theirs.find(m.key) != nullptr) continue;
      json::Value* object = at(doc_, path);
      const json::Value* current = object->find(m.key);
      if (current == nullptr) continue;
      json::Value kept = *current;
      object->erase(m.key);
      if (!reads()) at(doc_, path)->set(m.key, std::move(kept));
    }
  }

  void take_items(Path& path, const json::Value& before, const json::Value& theirs) {
    put(doc_, path, json::Value::array({}));
    if (!reads()) {
      put(doc_, path, before);
      reset_.push_back(dotted(path));
      return;
    }
    const auto& items = theirs.as_array();
    for (std::size_t i = 0; i < items.size(); ++i) {
      at(doc_, path)->as_array().push_back(items[i]);
      if (reads()) continue;
      at(doc_, path)->as_array().pop_back();
      path.emplace_back(i);
      reset_.push_back(dotted(path));
      path.pop_back();
    }
  }

  json::Value doc_;
  std::vector<std::string> reset_;
  int budget_ = kReadBudget;
};

}  // namespace

std::optional<json::Value> parse_prefix(std::string_view text, int max_levels) {
  auto whole = json::parse_value(text, max_levels);
  if (whole.ok()) {
    if (whole->kind() != Kind::Object) return std::nullopt;
    return std::move(*whole);
  }
  // Places where the text may be cut: after a complete member or element (before a comma), just
  // inside an opened object or array, and the end of the text; each with the closers it needs.
  struct Cut {
    std::size_t end;
    std::string closers;
  };
  std::vector<Cut> cuts;
  std::string open;  // the closer of each open object or array, innermost last
  auto record = [&](std::size_t end) {
    cuts.push_back({end, std::string(open.rbegin(), open.rend())});
    if (cuts.size() > 4 * kPrefixTries)
      cuts.erase(cuts.begin(), cuts.end() - static_cast<std::ptrdiff_t>(kPrefixTries));
  };
  bool in_string = false;
  bool escaped = false;
  bool sound = true;
  for (std::size_t i = 0; i < text.size() && sound; ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '{':
      case '[':
        open.push_back(c == '{' ? '}' : ']');
        if (open.size() > static_cast<std::size_t>(max_levels)) {
          sound = false;
          break;
        }
        record(i + 1);
        break;
      case '}':
      case ']':
        if (open.empty() || open.back() != c) {
          sound = false;
          break;
        }
        open.pop_back();
        break;
      case ',':
        record(i);
        break;
      default:
        break;
    }
  }
  if (sound && !in_string) record(text.size());
  std::size_t tries = 0;
  for (auto cut = cuts.rbegin(); cut != cuts.rend() && tries < kPrefixTries; ++cut, ++tries) {
    std::string candidate(text.substr(0, cut->end));
    candidate += cut->closers;
    auto parsed = json::parse_value(candidate, max_levels);
    if (parsed.ok() && parsed->kind() == Kind::Object) return std::move(*parsed);
  }
  return std::nullopt;
}

Salvaged read_field_by_field(const json::Value& doc) {
  auto defaults = json::parse_value(json::to_json(Settings::default_()).value());
  Builder builder(std::move(defaults).value());
  Path root;
  builder.take(root, doc);
  Salvaged out;
  auto read = json::from_value<Settings>(builder.doc());
  // The defaults always read; the builder only keeps a change that reads.
  if (read.ok()) out.settings = std::move(*read);
  out.reset = std::move(builder.reset());
  return out;
}

std::optional<std::string> find_installation_id(std::string_view text) {
  constexpr std::string_view kKey = "\"installation_id\"";
  for (std::size_t at = text.find(kKey); at != std::string_view::npos;
       at = text.find(kKey, at + 1)) {
    std::size_t i = at + kKey.size();
    auto skip_space = [&] {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    skip_space();
    if (i >= text.size() || text[i] != ':') continue;
    ++i;
    skip_space();
    if (i >= text.size() || text[i] != '"') continue;
    const std::size_t start = ++i;
    while (i < text.size() && i - start <= 64 &&
           (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-'))
      ++i;
    if (i < text.size() && text[i] == '"' && i > start && i - start <= 64)
      return std::string(text.substr(start, i - start));
  }
  return std::nullopt;
}

}  // namespace vexil_app::settings::salvage
