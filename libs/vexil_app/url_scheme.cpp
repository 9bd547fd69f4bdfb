#include "vexil_app/url_scheme.h"

#include <algorithm>
#include <map>

#include "vexil_core/ascii.h"
#include "vexil_core/decimal.h"
#include "vexil_core/utf8.h"

namespace vexil_app::url_scheme {
namespace {

namespace utf8 = vexil_core::utf8;
using Path = UrlCommand::Path;
using Params = std::map<std::string, std::string, std::less<>>;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// In query keys and values "+" is a space; in file URLs it is itself (RFC 8089).
enum class Plus { Space, Literal };

// Percent-decoding: "%" and two hexadecimal digits give that byte; any other "%" stays. The bytes
// are read as UTF-8 with invalid sequences replaced.
std::string decode(std::string_view s, Plus plus) {
  std::string bytes;
  bytes.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+' && plus == Plus::Space) {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
               hex_value(s[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return utf8::lossy(bytes);
}

bool has_control(std::string_view text) {
  const auto chars = utf8::decode(text);
  return std::any_of(chars.begin(), chars.end(),
                     [](const utf8::Scalar& c) { return utf8::is_control(c.cp); });
}

// A path decoded from a URL: absent, a path, or rejected (it holds a control character).
struct DecodedPath {
  bool rejected = false;
  std::optional<Path> path;
};

DecodedPath checked(std::string text) {
  if (has_control(text)) return {true, std::nullopt};
  return {false, Path(std::move(text))};
}

// The file URL rule, applied to the text after "file:".
DecodedPath file_url_path(std::string_view rest) {
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string text = decode(rest, Plus::Literal);
  if (const auto q = text.find('?'); q != std::string::npos) text.resize(q);
  if (text.empty()) return {};
  if (text.front() == '/') return checked(std::move(text));
  constexpr std::string_view localhost = "localhost/";
  std::string path(1, '/');
  path.append(text.starts_with(localhost) ? std::string_view(text).substr(localhost.size())
                                          : std::string_view(text));
  return checked(std::move(path));
}

Params query_params(std::string_view query) {
  Params params;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    std::string key = vexil_core::ascii::lower(decode(piece.substr(0, eq), Plus::Space));
    if (key.empty()) continue;
    std::string value =
        eq == std::string_view::npos ? std::string{} : decode(piece.substr(eq + 1), Plus::Space);
    params.insert_or_assign(std::move(key), std::move(value));
  }
  return params;
}

const std::string* param(const Params& params, std::string_view key) {
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &it->second;
}

template <class T>
std::optional<T> int_param(const Params& params, std::string_view key) {
  const std::string* v = param(params, key);
  return v ? vexil_core::parse_decimal<T>(*v) : std::nullopt;
}

std::optional<UrlRegion> region_of(const Params& params) {
  const auto x = int_param<int32_t>(params, "x");
  const auto y = int_param<int32_t>(params, "y");
  const auto w = int_param<uint32_t>(params, "width");
  const auto h = int_param<uint32_t>(params, "height");
  if (!x || !y || !w || !h || *w == 0 || *h == 0) return std::nullopt;
  return UrlRegion{*x, *y, *w, *h};
}

std::optional<uint32_t> display_of(const Params& params) {
  const auto d = int_param<uint32_t>(params, "display");
  if (!d || *d == 0) return std::nullopt;
  return d;
}

std::optional<UrlAction> action_of(const Params& params) {
  const std::string* v = param(params, "action");
  if (!v) return std::nullopt;
  const std::string a = vexil_core::ascii::lower(*v);
  if (a == "copy") return UrlAction::Copy;
  if (a == "save") return UrlAction::Save;
  if (a == "annotate") return UrlAction::Annotate;
  if (a == "pin") return UrlAction::Pin;
  return std::nullopt;
}

uint32_t delay_of(const Params& params) {
  const std::string* v = param(params, "delay");
  if (!v) return 3;
  // A whole number too large for 32 bits is still above 60.
  if (!v->empty() &&
      std::all_of(v->begin(), v->end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      !vexil_core::parse_decimal<uint32_t>(*v))
    return 60;
  const uint32_t d = vexil_core::parse_decimal<uint32_t>(*v).value_or(3);
  return std::clamp<uint32_t>(d, 1, 60);
}

bool bool_of(const Params& params, std::string_view key, bool fallback) {
  const std::string* v = param(params, key);
  if (!v) return fallback;
  const std::string b = vexil_core::ascii::lower(*v);
  return b == "1" || b == "on" || b == "yes" || b == "true";
}

DecodedPath filepath_of(const Params& params) {
  const std::string* v = param(params, "filepath");
  if (!v) return {};
  const std::string_view text = utf8::trim(*v);
  if (text.empty()) return {};
  constexpr std::string_view file = "file:";
  if (text.starts_with(file)) return file_url_path(text.substr(file.size()));
  return checked(std::string(text));
}

std::optional<std::string> tab_of(const Params& params) {
  const std::string* v = param(params, "tab");
  if (!v || v->empty()) return std::nullopt;
  return *v;
}

std::optional<UrlCommand> command(std::string_view word, const Params& p) {
  using C = UrlCommand;
  auto make = [](auto v) { return std::optional<UrlCommand>(UrlCommand{std::move(v)}); };
  // Commands that carry a path are rejected when the path is.
  auto with_path = [&](auto build) -> std::optional<UrlCommand> {
    DecodedPath fp = filepath_of(p);
    if (fp.rejected) return std::nullopt;
    return build(std::move(fp.path));
  };

  if (word == "capture" || word == "all-in-one")
    return make(C::Capture{region_of(p), display_of(p)});
  if (word == "capture-area") {
    return make(C::CaptureArea{region_of(p), display_of(p), action_of(p)});
  }
  if (word == "capture-previous-area") return make(C::CapturePreviousArea{action_of(p)});
  if (word == "capture-fullscreen") return make(C::CaptureFullscreen{display_of(p), action_of(p)});
  if (word == "capture-window") return make(C::CaptureWindow{action_of(p)});
  if (word == "self-timer") return make(C::SelfTimer{delay_of(p), action_of(p)});
  if (word == "scrolling-capture") {
    return make(C::ScrollingCapture{region_of(p), display_of(p), bool_of(p, "start", false),
                                    bool_of(p, "autoscroll", false)});
  }
  if (word == "pin") {
    return with_path([&](std::optional<Path> fp) { return make(C::Pin{std::move(fp)}); });
  }
  if (word == "record-screen") return make(C::RecordScreen{region_of(p), display_of(p)});
  if (word == "record-fullscreen") return make(C::RecordFullscreen{display_of(p)});
  if (word == "record-window") return make(C::RecordWindow{});
  if (word == "record-area") return make(C::RecordArea{region_of(p), display_of(p)});
  if (word == "record-mobile") return make(C::RecordMobile{});
  if (word == "capture-text") {
    return with_path([&](std::optional<Path> fp) {
      return make(C::CaptureText{std::move(fp), region_of(p), display_of(p),
                                 bool_of(p, "linebreaks", true)});
    });
  }
  if (word == "open-annotate") {
    return with_path([&](std::optional<Path> fp) { return make(C::OpenAnnotate{std::move(fp)}); });
  }
  if (word == "open-from-clipboard") return make(C::OpenFromClipboard{});
  if (word == "toggle-desktop-icons") return make(C::ToggleDesktopIcons{});
  if (word == "hide-desktop-icons") return make(C::HideDesktopIcons{});
  if (word == "show-desktop-icons") return make(C::ShowDesktopIcons{});
  if (word == "add-quick-access-overlay") {
    return with_path([&](std::optional<Path> fp) -> std::optional<UrlCommand> {
      if (!fp) return std::nullopt;
      return make(C::AddQuickAccessOverlay{std::move(*fp)});
    });
  }
  if (word == "open-history") return make(C::OpenHistory{});
  if (word == "restore-recently-closed") return make(C::RestoreRecentlyClosed{});
  if (word == "open-settings") return make(C::OpenSettings{tab_of(p)});
  if (word == "open-home") return make(C::OpenHome{});
  return std::nullopt;
}

}  // namespace

std::optional<UrlCommand> parse(std::string_view url) {
  const std::string_view text = utf8::trim(url);

  constexpr std::string_view file = "file:";
  if (text.starts_with(file)) {
    DecodedPath p = file_url_path(text.substr(file.size()));
    if (p.rejected || !p.path) return std::nullopt;
    return UrlCommand{UrlCommand::OpenFile{std::move(*p.path)}};
  }

  constexpr std::string_view scheme = "glimmet:";
  if (!text.starts_with(scheme)) return std::nullopt;
  std::string_view rest = text.substr(scheme.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  const auto q = rest.find('?');
  std::string_view word = rest.substr(0, q);
  const std::string_view query =
      q == std::string_view::npos ? std::string_view{} : rest.substr(q + 1);
  while (!word.empty() && word.front() == '/') word.remove_prefix(1);
  while (!word.empty() && word.back() == '/') word.remove_suffix(1);
  if (word.empty()) return std::nullopt;
  return command(word, query_params(query));
}

}  // namespace vexil_app::url_scheme
