// The compiled-in catalogues against the list of message ids in testdata/i18n/message_ids.tsv.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vexil_core/testing/testdata.h"
#include "vexil_ui/i18n/catalogues.h"
#include "vexil_ui/i18n/fluent.h"
#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::i18n {
namespace {

struct ListedId {
  std::string resource;
  std::vector<std::string> arguments;
  std::string english;  // empty when no English text is fixed
};

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

std::map<std::string, ListedId> listed_ids() {
  std::ifstream file(vexil_core::testing::testdata_dir().string() + "/i18n/message_ids.tsv");
  EXPECT_TRUE(file) << "message_ids.tsv";
  std::map<std::string, ListedId> ids;
  std::string line;
  std::getline(file, line);  // header
  while (std::getline(file, line)) {
    const std::vector<std::string> cells = split(line, '\t');
    EXPECT_EQ(cells.size(), 4u) << line;
    if (cells.size() != 4) continue;
    ListedId id{cells[1], cells[2].empty() ? std::vector<std::string>{} : split(cells[2], ','),
                cells[3]};
    for (std::size_t at = id.english.find("\\n"); at != std::string::npos;
         at = id.english.find("\\n", at)) {
      id.english.replace(at, 2, "\n");
    }
    EXPECT_TRUE(ids.emplace(cells[0], id).second) << "listed twice: " << cells[0];
  }
  return ids;
}

struct Catalogue {
  std::map<std::string, std::string> resource_of;  // id -> resource
  std::map<std::string, fluent::Message> messages;
};

// One language's resources, checking that each parses without errors and no id repeats.
Catalogue load(std::string_view language) {
  Catalogue catalogue;
  for (const std::string_view resource : RESOURCES) {
    const std::string path = std::string(language) + "/" + std::string(resource) + ".ftl";
    std::string_view source;
    for (const vexil_core::EmbeddedFile& file : embedded_catalogues()) {
      if (file.path == path) source = file.bytes;
    }
    EXPECT_FALSE(source.empty()) << path;
    EXPECT_TRUE(source.starts_with("#")) << path << " starts with a comment";
    fluent::ParsedResource parsed = fluent::parse(source);
    EXPECT_EQ(parsed.errors, std::vector<std::string>{}) << path;
    for (fluent::Message& message : parsed.messages) {
      const auto [it, added] = catalogue.resource_of.emplace(message.id, std::string(resource));
      EXPECT_TRUE(added) << message.id << " in " << resource << " and " << it->second;
      catalogue.messages.emplace(message.id, std::move(message));
    }
  }
  return catalogue;
}

const std::set<std::string>& argument_names() {
  static const std::set<std::string> names = {
      "action", "app_name", "area",    "full",  "window", "build",  "count",   "date",    "days",
      "detail", "duration", "elapsed", "error", "free",   "height", "index",   "kb",      "keep",
      "kept",   "key",      "lang",    "list",  "manual", "max",    "min",     "minutes", "mode",
      "ms",     "n",        "name",    "owner", "path",   "pct",    "percent", "px",      "saved",
      "secs",   "shortcut", "size",    "span",  "speed",  "style",  "total",   "updated", "version",
      "width",  "word",     "x",       "y"};
  return names;
}

TEST(Catalogues, ListAndBothLanguagesAgree) {
  EXPECT_EQ(argument_names().size(), 49u);
  const std::map<std::string, ListedId> ids = listed_ids();
  ASSERT_GT(ids.size(), 800u);
  const Catalogue english = load("en-US");
  const Catalogue chinese = load("zh-CN");
  for (const auto& [id, listed] : ids) {
    EXPECT_EQ(english.resource_of.count(id) ? english.resource_of.at(id) : "", listed.resource)
        << id << " (en-US)";
    EXPECT_EQ(chinese.resource_of.count(id) ? chinese.resource_of.at(id) : "", listed.resource)
        << id << " (zh-CN)";
  }
  for (const Catalogue* catalogue : {&english, &chinese}) {
    for (const auto& [id, resource] : catalogue->resource_of) {
      EXPECT_TRUE(ids.contains(id)) << id << " is in a catalogue but not listed";
    }
  }
  for (const auto& [id, message] : english.messages) {
    if (!chinese.messages.contains(id)) continue;
    const std::vector<std::string> names = fluent::variables(message);
    EXPECT_EQ(names, fluent::variables(chinese.messages.at(id))) << id;
    EXPECT_EQ(names, ids.count(id) ? ids.at(id).arguments : std::vector<std::string>{}) << id;
    for (const std::string& name : names) {
      EXPECT_TRUE(argument_names().contains(name)) << id << " names $" << name;
    }
  }
}

TEST(Catalogues, EnglishTextsAsQuoted) {
  const std::map<std::string, ListedId> ids = listed_ids();
  fluent::Bundle bundle(fluent::PluralRules::English);
  for (const std::string_view resource : RESOURCES) {
    for (const vexil_core::EmbeddedFile& file : embedded_catalogues()) {
      if (file.path == "en-US/" + std::string(resource) + ".ftl") {
        bundle.add(fluent::parse(file.bytes));
      }
    }
  }
  int compared = 0;
  for (const auto& [id, listed] : ids) {
    if (listed.english.empty()) continue;
    // Arguments as their own placeholders, so the text compares with the quoted one.
    Args args;
    for (const std::string& name : listed.arguments) args.emplace_back(name, "{ $" + name + " }");
    std::string text;
    ASSERT_TRUE(bundle.format(id, args, text)) << id;
    EXPECT_EQ(text, listed.english) << id;
    ++compared;
  }
  EXPECT_GT(compared, 600);
  EXPECT_EQ(ids.at("menu-quit").english, "Quit");
  EXPECT_EQ(ids.at("error-logo-decode").english, "Could not decode logo.png");
}

TEST(Catalogues, ChineseTextsAreChinese) {
  // Names, formats and numbers that read the same in Chinese.
  const std::set<std::string> allowed = {"editor-wallpaper-unsplash",
                                         "settings-language-english",
                                         "settings-proxy-http",
                                         "settings-proxy-socks5",
                                         "settings-transcribe-lang-english",
                                         "settings-transcribe-whisper-cli",
                                         "shot-bg-size-1080",
                                         "shot-bg-size-2k",
                                         "shot-bg-size-4k",
                                         "shot-bg-size-8k",
                                         "shot-bg-size-group-android",
                                         "shot-bg-size-group-ipad",
                                         "shot-bg-size-group-iphone",
                                         "shot-bg-size-ipad-mini",
                                         "shot-bg-size-iphone-max",
                                         "shot-bg-size-iphone-pro",
                                         "shot-bg-size-macbook",
                                         "shot-bg-size-surface",
                                         "shot-export-gif",
                                         "shot-export-jpeg",
                                         "shot-export-png",
                                         "shot-export-px",
                                         "shot-export-webp",
                                         "shot-lang-en-short",
                                         "shot-props-tab-3d",
                                         "shot-step-format-decimal",
                                         "shot-step-format-lower-alpha",
                                         "shot-step-format-lower-roman",
                                         "shot-step-format-upper-alpha",
                                         "shot-step-format-upper-roman",
                                         "shot-transform-0",
                                         "shot-transform-90",
                                         "shot-transform-180",
                                         "shot-transform-270"};
  const Catalogue chinese = load("zh-CN");
  for (const auto& [id, message] : chinese.messages) {
    std::string text;
    for (const fluent::Element& element : message.pattern) text += element.text;
    bool has_chinese = false;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
      const auto lead = static_cast<unsigned char>(text[i]);
      // U+3000..U+9FFF and U+FF00..U+FFEF are three-byte sequences led by E3..E9 and EF.
      if ((lead >= 0xE3 && lead <= 0xE9) || lead == 0xEF) has_chinese = true;
    }
    EXPECT_EQ(has_chinese, !allowed.contains(id)) << id << " = " << text;
  }
}

TEST(Catalogues, LookupsInBothLanguages) {
  manager::init("zh-CN");
  // The first lookup parses all twenty resources, and says nothing.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(manager::t("menu-quit"), "退出");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The Chinese history hint names the shortcut as the program writes it, like the English one.
  EXPECT_EQ(manager::t_arg("shot-history-empty", "shortcut", "Ctrl+Shift+4"),
            "还没有截图，按 Ctrl+Shift+4 截一张");
  EXPECT_EQ(manager::t_count("time-minutes-ago", 1), "1 分钟前");
  // The separator of a list of names: quoted in the catalogues so its spaces are kept.
  EXPECT_EQ(manager::t("list-separator"), "、");
  manager::init("en-US");
  EXPECT_EQ(manager::t("menu-quit"), "Quit");
  EXPECT_EQ(manager::t("list-separator"), ", ");
  EXPECT_EQ(manager::t_count("time-minutes-ago", 1), "1 minute ago");
  EXPECT_EQ(manager::t_count("time-hours-ago", 5), "5 hours ago");
  EXPECT_EQ(manager::t_count("shot-history-selected", 1), "1 selected");
  EXPECT_EQ(manager::t_arg("shot-history-empty", "shortcut", "Ctrl+Shift+4"),
            "No screenshots yet — press Ctrl+Shift+4 to take one");
}

}  // namespace
}  // namespace vexil_ui::i18n
