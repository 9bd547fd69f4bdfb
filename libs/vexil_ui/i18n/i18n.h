#pragma once

// Message catalogues in American English and Simplified Chinese.
//
// Every text the program shows is looked up by its message id (`t("menu-quit")`). A lookup
// falls back to English and then to the id itself, so it never fails. Each thread keeps its own
// parsed catalogues and rebuilds them at its next lookup after the language changed.

#include <QString>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vexil_ui::i18n {

// A language tag split into its parts. Only en-US and zh-CN ever come out of `negotiate`.
struct Locale {
  std::string language;
  std::string script;
  std::string region;
  std::vector<std::string> variants;

  static Locale en_us();
  static Locale zh_cn();
  // "en-US", "zh-CN": the parts joined by "-".
  std::string tag() const;
  bool operator==(const Locale&) const = default;
};

namespace locale {

// Any language tag to en-US or zh-CN: a tag whose first two letters are "zh" (any case, "_" or
// "-") is Chinese, everything else (the empty tag too) English.
Locale negotiate(std::string_view tag);

// The language of the session: the first set of LC_ALL, LC_MESSAGES, LANG, without its
// ".codeset" and "@modifier"; none for "C" and "POSIX" or when none is set.
std::optional<std::string> system_tag();

}  // namespace locale

// One named value handed to a message. Numbers stay numbers, so a select can pick the variant of
// an exact number or of its plural category ("one" for 1 in English); they are written as plain
// decimal text.
struct Arg {
  using Value = std::variant<std::string, std::int64_t, std::uint64_t>;

  Arg(std::string arg_name, std::string text) : name(std::move(arg_name)), value(std::move(text)) {}
  Arg(std::string arg_name, const char* text)
      : name(std::move(arg_name)), value(std::string(text)) {}
  template <std::integral N>
  Arg(std::string arg_name, N number) : name(std::move(arg_name)), value(to_value(number)) {}

  std::string name;
  Value value;

 private:
  template <std::integral N>
  static Value to_value(N number) {
    if constexpr (std::is_signed_v<N>) {
      return static_cast<std::int64_t>(number);
    } else {
      return static_cast<std::uint64_t>(number);
    }
  }
};
using Args = std::vector<Arg>;

namespace manager {

// Sets the language setting (none: follow the system) and negotiates the current locale. The
// calling thread's catalogues are dropped; other threads notice at their next lookup.
void init(std::optional<std::string> setting);

// The current locale and the stored setting (none: follow the system).
Locale current_locale();
std::optional<std::string> language_setting();

// The message `key` of the current language formatted with `args`; the English message when the
// current language lacks it; `key` itself when neither has it.
std::string lookup_message(std::string_view key, const Args& args = {});

// `lookup_message` as a QString.
QString t(std::string_view key);

// The message `key` in each catalogue language, English first, whatever the current language:
// for recognising a text that was looked up while either language was current. A language that
// lacks the message gives the English text; a key that neither has gives the key.
std::vector<QString> t_every_language(std::string_view key);

// Lookups with one or two arguments, for the common call sites.
template <std::integral N>
QString t_arg(std::string_view key, std::string name, N number) {
  return QString::fromStdString(lookup_message(key, {Arg(std::move(name), number)}));
}
QString t_arg(std::string_view key, std::string name, std::string text);
QString t_arg(std::string_view key, std::string name, const char* text);
QString t_arg(std::string_view key, std::string name, const QString& text);
QString t_count(std::string_view key, std::uint64_t count);
QString t_percent(std::uint8_t percent);  // "shot-region-export-pct"
QString t_args2(std::string_view key, std::string name1, std::int32_t value1, std::string name2,
                std::int32_t value2);
QString t_version_build(std::string_view key, std::string version, std::string build);

// Steps that `apply` runs after `init`, in the order they were added: the application state
// stores and saves the setting, the key bindings and menus are rebuilt. Each gets the new
// setting. Hooks run on the thread that calls `apply` (the main thread).
using AfterApplyHook = std::function<void(const std::optional<std::string>& setting)>;
using HookId = std::uint64_t;
HookId add_after_apply_hook(AfterApplyHook hook);
void remove_after_apply_hook(HookId id);

// Start-up: `init` with the stored setting.
void boot(std::optional<std::string> setting);

// Changes the language while the program runs: `init`, the after-apply hooks, then every
// top-level widget gets QEvent::LanguageChange and is repainted so it looks its texts up again.
void apply(std::optional<std::string> setting);

}  // namespace manager

// The ten resources of a catalogue, in their fixed order.
inline constexpr std::string_view RESOURCES[] = {"common",      "menu",   "settings", "home",
                                                 "record",      "editor", "export",   "errors",
                                                 "permissions", "shot"};

}  // namespace vexil_ui::i18n
