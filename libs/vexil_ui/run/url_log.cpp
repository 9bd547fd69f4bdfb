#include "vexil_ui/run/url_log.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vexil_ui::run::url_commands {

namespace {

using vexil_app::url_scheme::UrlAction;
using vexil_app::url_scheme::UrlCommand;
using vexil_app::url_scheme::UrlRegion;

std::string show(const std::optional<UrlRegion>& r) {
  if (!r) return "None";
  return "Some(UrlRegion { x: " + std::to_string(r->x) + ", y: " + std::to_string(r->y) +
         ", width: " + std::to_string(r->width) + ", height: " + std::to_string(r->height) + " })";
}
std::string show(const std::optional<uint32_t>& v) {
  return v ? "Some(" + std::to_string(*v) + ")" : "None";
}
// Built by appending: GCC 12 takes `"literal" + std::string&&`, once inlined here, for a copy
// past any object's size (a false -Wstringop-overflow).
std::string in_quotes(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}
std::string some(std::string_view inner) {
  std::string out = "Some(";
  out += inner;
  out += ')';
  return out;
}

std::string show(const std::optional<UrlAction>& a) {
  if (!a) return "None";
  static const char* kNames[] = {"Copy", "Save", "Annotate", "Pin"};
  return some(kNames[static_cast<int>(*a)]);
}
std::string show(const std::optional<std::filesystem::path>& p) {
  return p ? some(in_quotes(p->string())) : "None";
}
std::string show(const std::filesystem::path& p) { return in_quotes(p.string()); }
std::string show(const std::optional<std::string>& t) { return t ? some(in_quotes(*t)) : "None"; }
std::string show(bool b) { return b ? "true" : "false"; }
std::string show(uint32_t v) { return std::to_string(v); }

struct Fields {
  std::string out;
  template <class T>
  void add(const char* name, const T& value) {
    out += out.empty() ? " { " : ", ";
    out += name;
    out += ": ";
    out += show(value);
  }
  std::string close() const { return out.empty() ? "" : out + " }"; }
};

template <class C>
std::string fields_of(const C& c) {
  Fields f;
  if constexpr (requires { c.filepath; }) f.add("filepath", c.filepath);
  if constexpr (requires { c.path; }) f.add("path", c.path);
  if constexpr (requires { c.region; }) f.add("region", c.region);
  if constexpr (requires { c.display; }) f.add("display", c.display);
  if constexpr (requires { c.delay; }) f.add("delay", c.delay);
  if constexpr (requires { c.action; }) f.add("action", c.action);
  if constexpr (requires { c.start; }) f.add("start", c.start);
  if constexpr (requires { c.autoscroll; }) f.add("autoscroll", c.autoscroll);
  if constexpr (requires { c.linebreaks; }) f.add("linebreaks", c.linebreaks);
  if constexpr (requires { c.tab; }) f.add("tab", c.tab);
  return f.close();
}

constexpr const char* kVariantNames[] = {"Capture",
                                         "CaptureArea",
                                         "CapturePreviousArea",
                                         "CaptureFullscreen",
                                         "CaptureWindow",
                                         "SelfTimer",
                                         "ScrollingCapture",
                                         "Pin",
                                         "RecordScreen",
                                         "RecordFullscreen",
                                         "RecordWindow",
                                         "RecordArea",
                                         "RecordMobile",
                                         "CaptureText",
                                         "OpenAnnotate",
                                         "OpenFromClipboard",
                                         "ToggleDesktopIcons",
                                         "HideDesktopIcons",
                                         "ShowDesktopIcons",
                                         "AddQuickAccessOverlay",
                                         "OpenHistory",
                                         "RestoreRecentlyClosed",
                                         "OpenSettings",
                                         "OpenHome",
                                         "OpenFile"};
static_assert(std::size(kVariantNames) == std::variant_size_v<UrlCommand::Variant>);

}  // namespace

std::string describe(const UrlCommand& command) {
  return std::visit(
      [&](const auto& c) { return kVariantNames[command.value.index()] + fields_of(c); },
      command.value);
}

std::string_view variant_name(const UrlCommand& command) {
  return kVariantNames[command.value.index()];
}

}  // namespace vexil_ui::run::url_commands
