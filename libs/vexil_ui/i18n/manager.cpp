#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include "vexil_core/embedded.h"
#include "vexil_ui/i18n/catalogues.h"
#include "vexil_ui/i18n/fluent.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/i18n/qt_translations.h"

namespace vexil_ui::i18n {

namespace {

struct ManagerState {
  std::mutex lock;
  std::optional<std::string> setting = "en-US";
  Locale locale = Locale::en_us();
};

ManagerState& manager_state() {
  static ManagerState state;
  return state;
}

struct HookList {
  std::mutex lock;
  manager::HookId next_id = 1;
  std::map<manager::HookId, manager::AfterApplyHook> hooks;  // ids grow: map order is add order
};

HookList& hook_list() {
  static HookList hooks;
  return hooks;
}

// Files that tests put in place of the compiled-in catalogues, and a count of such swaps that
// tells every thread's cache to rebuild.
std::mutex replaced_lock;
std::span<const vexil_core::EmbeddedFile> replaced_files;
std::atomic<std::uint64_t> catalogue_generation{0};

std::span<const vexil_core::EmbeddedFile> catalogue_files() {
  const std::lock_guard guard(replaced_lock);
  return replaced_files.empty() ? embedded_catalogues() : replaced_files;
}

std::string_view find_resource(std::string_view language_tag, std::string_view resource) {
  const std::string path = std::string(language_tag) + "/" + std::string(resource) + ".ftl";
  for (const vexil_core::EmbeddedFile& file : catalogue_files()) {
    if (file.path == path) return file.bytes;
  }
  return {};
}

// The ten resources of one language.
std::shared_ptr<const fluent::Bundle> build_bundle(const Locale& locale) {
  const bool chinese = locale == Locale::zh_cn();
  auto bundle = std::make_shared<fluent::Bundle>(chinese ? fluent::PluralRules::Chinese
                                                         : fluent::PluralRules::English);
  const std::string_view table = chinese ? "zh-CN" : "en-US";
  std::vector<fluent::NamedSource> sources;
  for (const std::string_view resource : RESOURCES) {
    sources.push_back({resource, find_resource(table, resource)});
  }
  fluent::add_resources(*bundle, sources);
  return bundle;
}

// This thread's parsed catalogues: the current language's and the English fallback (the same
// bundle when the current language is English).
struct BundleCache {
  bool filled = false;
  std::uint64_t generation = 0;
  Locale locale;
  std::shared_ptr<const fluent::Bundle> current;
  std::shared_ptr<const fluent::Bundle> english;
};

BundleCache& thread_cache() {
  thread_local BundleCache cache;
  return cache;
}

// This thread's parsed catalogues of every language, for `t_every_language`.
struct EveryLanguageCache {
  bool filled = false;
  std::uint64_t generation = 0;
  std::shared_ptr<const fluent::Bundle> english;
  std::shared_ptr<const fluent::Bundle> chinese;
};

EveryLanguageCache& every_language_cache() {
  thread_local EveryLanguageCache cache;
  return cache;
}

}  // namespace

void replace_catalogues_for_testing(std::span<const vexil_core::EmbeddedFile> files) {
  {
    const std::lock_guard guard(replaced_lock);
    replaced_files = files;
  }
  catalogue_generation.fetch_add(1, std::memory_order_acq_rel);
}

Locale Locale::en_us() { return Locale{"en", "", "US", {}}; }
Locale Locale::zh_cn() { return Locale{"zh", "", "CN", {}}; }

std::string Locale::tag() const {
  std::string text = language;
  for (const std::string* part : {&script, &region}) {
    if (!part->empty()) text += "-" + *part;
  }
  for (const std::string& variant : variants) text += "-" + variant;
  return text;
}

namespace locale {

Locale negotiate(std::string_view tag) {
  if (tag.size() < 2) return Locale::en_us();
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(tag[0]) == 'z' && lower(tag[1]) == 'h' ? Locale::zh_cn() : Locale::en_us();
}

std::optional<std::string> system_tag() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string tag = value;
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") return std::nullopt;
    return tag;
  }
  return std::nullopt;
}

}  // namespace locale

namespace manager {

void init(std::optional<std::string> setting) {
  Locale locale = Locale::en_us();
  if (setting) {
    locale = locale::negotiate(*setting);
  } else if (const std::optional<std::string> tag = locale::system_tag()) {
    locale = locale::negotiate(*tag);
  }
  {
    ManagerState& state = manager_state();
    const std::lock_guard guard(state.lock);
    state.setting = std::move(setting);
    state.locale = locale;
  }
  thread_cache() = BundleCache{};
  qt_translations::follow(locale.tag());
}

Locale current_locale() {
  ManagerState& state = manager_state();
  const std::lock_guard guard(state.lock);
  return state.locale;
}

std::optional<std::string> language_setting() {
  ManagerState& state = manager_state();
  const std::lock_guard guard(state.lock);
  return state.setting;
}

std::string lookup_message(std::string_view key, const Args& args) {
  const Locale locale = current_locale();
  BundleCache& cache = thread_cache();
  const std::uint64_t generation = catalogue_generation.load(std::memory_order_acquire);
  if (!cache.filled || cache.locale != locale || cache.generation != generation) {
    cache.current = build_bundle(locale);
    cache.english = locale == Locale::en_us() ? cache.current : build_bundle(Locale::en_us());
    cache.locale = locale;
    cache.generation = generation;
    cache.filled = true;
  }
  std::string text;
  if (cache.current->format(key, args, text)) return text;
  if (cache.current != cache.english && cache.english->format(key, args, text)) return text;
  return std::string(key);
}

QString t(std::string_view key) { return QString::fromStdString(lookup_message(key)); }

std::vector<QString> t_every_language(std::string_view key) {
  EveryLanguageCache& cache = every_language_cache();
  const std::uint64_t generation = catalogue_generation.load(std::memory_order_acquire);
  if (!cache.filled || cache.generation != generation) {
    cache.english = build_bundle(Locale::en_us());
    cache.chinese = build_bundle(Locale::zh_cn());
    cache.generation = generation;
    cache.filled = true;
  }
  std::string english;
  if (!cache.english->format(key, {}, english)) english = std::string(key);
  std::string chinese;
  if (!cache.chinese->format(key, {}, chinese)) chinese = english;
  return {QString::fromStdString(english), QString::fromStdString(chinese)};
}

QString t_arg(std::string_view key, std::string name, std::string text) {
  return QString::fromStdString(lookup_message(key, {Arg(std::move(name), std::move(text))}));
}

QString t_arg(std::string_view key, std::string name, const char* text) {
  return t_arg(key, std::move(name), std::string(text));
}

QString t_arg(std::string_view key, std::string name, const QString& text) {
  return t_arg(key, std::move(name), text.toStdString());
}

QString t_count(std::string_view key, std::uint64_t count) { return t_arg(key, "count", count); }

QString t_percent(std::uint8_t percent) {
  return t_arg("shot-region-export-pct", "percent", static_cast<unsigned>(percent));
}

QString t_args2(std::string_view key, std::string name1, std::int32_t value1, std::string name2,
                std::int32_t value2) {
  return QString::fromStdString(
      lookup_message(key, {Arg(std::move(name1), value1), Arg(std::move(name2), value2)}));
}

QString t_version_build(std::string_view key, std::string version, std::string build) {
  return QString::fromStdString(
      lookup_message(key, {Arg("version", std::move(version)), Arg("build", std::move(build))}));
}

HookId add_after_apply_hook(AfterApplyHook hook) {
  HookList& list = hook_list();
  const std::lock_guard guard(list.lock);
  const HookId id = list.next_id++;
  list.hooks.emplace(id, std::move(hook));
  return id;
}

void remove_after_apply_hook(HookId id) {
  HookList& list = hook_list();
  const std::lock_guard guard(list.lock);
  list.hooks.erase(id);
}

void boot(std::optional<std::string> setting) { init(std::move(setting)); }

void apply(std::optional<std::string> setting) {
  init(setting);
  std::vector<AfterApplyHook> hooks;
  {
    HookList& list = hook_list();
    const std::lock_guard guard(list.lock);
    for (const auto& [id, hook] : list.hooks) hooks.push_back(hook);
  }
  // Copied out first: a hook may add or remove hooks.
  for (const AfterApplyHook& hook : hooks) hook(setting);
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(widget, &change);
    widget->update();
  }
}

}  // namespace manager
}  // namespace vexil_ui::i18n
