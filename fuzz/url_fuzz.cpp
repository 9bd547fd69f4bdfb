// Feeds arbitrary bytes to the URL command parser. Every command it returns must render as a URL
// that parses again to the same command (compared by rendering both).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "vexil_app/url_scheme.h"
#include "vexil_core/utf8.h"

namespace fuzz {

using namespace vexil_app::url_scheme;
using Path = UrlCommand::Path;

// Every byte but the unreserved ones percent-encoded, so nothing in it is read as syntax.
std::string encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// A path as a file URL: the whole path percent-encoded after "file:". Only an absolute path
// without "?" (which ends a file URL's path) comes back unchanged.
std::optional<std::string> file_url(const Path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.front() != '/' || text.find('?') != std::string::npos)
    return std::nullopt;
  return "file:" + encoded(text);
}

class Query {
 public:
  void add(std::string_view key, std::string_view value) {
    text_ += text_.empty() ? '?' : '&';
    text_ += key;
    text_ += '=';
    text_ += encoded(value);
  }
  void region(const std::optional<UrlRegion>& r) {
    if (!r) return;
    add("x", std::to_string(r->x));
    add("y", std::to_string(r->y));
    add("width", std::to_string(r->width));
    add("height", std::to_string(r->height));
  }
  void display(const std::optional<uint32_t>& d) {
    if (d) add("display", std::to_string(*d));
  }
  void action(const std::optional<UrlAction>& a) {
    if (!a) return;
    static constexpr const char* kNames[] = {"copy", "save", "annotate", "pin"};
    add("action", kNames[static_cast<int>(*a)]);
  }
  void flag(std::string_view key, bool on) { add(key, on ? "true" : "false"); }
  // A file path: as it is, unless trimming or the "file:" prefix would change it.
  bool filepath(const std::optional<Path>& p) {
    if (!p) return true;
    const std::string& text = p->native();
    if (vexil_core::utf8::trim(text) == text && !text.starts_with("file:")) {
      add("filepath", text);
      return true;
    }
    const std::optional<std::string> url = file_url(*p);
    if (!url) return false;
    add("filepath", *url);
    return true;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The URL of a command; none when no URL names exactly this command.
std::optional<std::string> render(const UrlCommand& command) {
  using C = UrlCommand;
  Query q;
  std::string word;
  bool ok = true;
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, C::Capture>) {
          word = "capture";
          q.region(c.region);
          q.display(c.display);
        } else if constexpr (std::is_same_v<T, C::CaptureArea>) {
          word = "capture-area";
          q.region(c.region);
          q.display(c.display);
          q.action(c.action);
        } else if constexpr (std::is_same_v<T, C::CapturePreviousArea>) {
          word = "capture-previous-area";
          q.action(c.action);
        } else if constexpr (std::is_same_v<T, C::CaptureFullscreen>) {
          word = "capture-fullscreen";
          q.display(c.display);
          q.action(c.action);
        } else if constexpr (std::is_same_v<T, C::CaptureWindow>) {
          word = "capture-window";
          q.action(c.action);
        } else if constexpr (std::is_same_v<T, C::SelfTimer>) {
          word = "self-timer";
          q.add("delay", std::to_string(c.delay));
          q.action(c.action);
        } else if constexpr (std::is_same_v<T, C::ScrollingCapture>) {
          word = "scrolling-capture";
          q.region(c.region);
          q.display(c.display);
          q.flag("start", c.start);
          q.flag("autoscroll", c.autoscroll);
        } else if constexpr (std::is_same_v<T, C::Pin>) {
          word = "pin";
          ok = q.filepath(c.filepath);
        } else if constexpr (std::is_same_v<T, C::RecordScreen>) {
          word = "record-screen";
          q.region(c.region);
          q.display(c.display);
        } else if constexpr (std::is_same_v<T, C::RecordFullscreen>) {
          word = "record-fullscreen";
          q.display(c.display);
        } else if constexpr (std::is_same_v<T, C::RecordWindow>) {
          word = "record-window";
        } else if constexpr (std::is_same_v<T, C::RecordArea>) {
          word = "record-area";
          q.region(c.region);
          q.display(c.display);
        } else if constexpr (std::is_same_v<T, C::RecordMobile>) {
          word = "record-mobile";
        } else if constexpr (std::is_same_v<T, C::CaptureText>) {
          word = "capture-text";
          ok = q.filepath(c.filepath);
          q.region(c.region);
          q.display(c.display);
          q.flag("linebreaks", c.linebreaks);
        } else if constexpr (std::is_same_v<T, C::OpenAnnotate>) {
          word = "open-annotate";
          ok = q.filepath(c.filepath);
        } else if constexpr (std::is_same_v<T, C::OpenFromClipboard>) {
          word = "open-from-clipboard";
        } else if constexpr (std::is_same_v<T, C::ToggleDesktopIcons>) {
          word = "toggle-desktop-icons";
        } else if constexpr (std::is_same_v<T, C::HideDesktopIcons>) {
          word = "hide-desktop-icons";
        } else if constexpr (std::is_same_v<T, C::ShowDesktopIcons>) {
          word = "show-desktop-icons";
        } else if constexpr (std::is_same_v<T, C::AddQuickAccessOverlay>) {
          word = "add-quick-access-overlay";
          ok = q.filepath(c.filepath);
        } else if constexpr (std::is_same_v<T, C::OpenHistory>) {
          word = "open-history";
        } else if constexpr (std::is_same_v<T, C::RestoreRecentlyClosed>) {
          word = "restore-recently-closed";
        } else if constexpr (std::is_same_v<T, C::OpenSettings>) {
          word = "open-settings";
          if (c.tab) q.add("tab", *c.tab);
        } else if constexpr (std::is_same_v<T, C::OpenHome>) {
          word = "open-home";
        } else if constexpr (std::is_same_v<T, C::OpenFile>) {
          word.clear();  // a file URL of its own
        } else {
          static_assert(sizeof(T) == 0, "every command renders");
        }
      },
      command.value);
  if (!ok) return std::nullopt;
  if (const auto* open = command.get<C::OpenFile>()) return file_url(open->path);
  return "glimmet://" + word + q.text();
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const std::optional<vexil_app::url_scheme::UrlCommand> command =
      vexil_app::url_scheme::parse(url);
  if (!command) return 0;
  // Every path the parser returns is absolute or trimmed text; both forms render.
  const std::optional<std::string> rendered = fuzz::render(*command);
  if (!rendered) __builtin_trap();
  const auto again = vexil_app::url_scheme::parse(*rendered);
  if (!again || fuzz::render(*again) != rendered) __builtin_trap();
  return 0;
}
