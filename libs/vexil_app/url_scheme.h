// Parser of the URL commands other programs send: "glimmet:" URLs such as
// glimmet://capture-area?x=10&y=20&width=300&height=200&action=pin, and "file:" URLs of images to
// open. parse() is pure and may run on any thread; carrying a command out is the shell's job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vexil_app::url_scheme {

// A rectangle in global points.
struct UrlRegion {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const UrlRegion&, const UrlRegion&) = default;
};

// What to do with a shot after capturing it.
enum class UrlAction : uint8_t { Copy, Save, Annotate, Pin };

struct UrlCommand {
  using Path = std::filesystem::path;

  struct Capture {
    std::optional<UrlRegion> region;
    std::optional<uint32_t> display;
  };
  struct CaptureArea {
    std::optional<UrlRegion> region;
    std::optional<uint32_t> display;
    std::optional<UrlAction> action;
  };
  struct CapturePreviousArea {
    std::optional<UrlAction> action;
  };
  struct CaptureFullscreen {
    std::optional<uint32_t> display;
    std::optional<UrlAction> action;
  };
  struct CaptureWindow {
    std::optional<UrlAction> action;
  };
  struct SelfTimer {
    uint32_t delay = 3;  // seconds, 1..60
    std::optional<UrlAction> action;
  };
  struct ScrollingCapture {
    std::optional<UrlRegion> region;
    std::optional<uint32_t> display;
    bool start = false;
    bool autoscroll = false;
  };
  struct Pin {
    std::optional<Path> filepath;
  };
  struct RecordScreen {
    std::optional<UrlRegion> region;
    std::optional<uint32_t> display;
  };
  struct RecordFullscreen {
    std::optional<uint32_t> display;
  };
  struct RecordWindow {};
  struct RecordArea {
    std::optional<UrlRegion> region;
    std::optional<uint32_t> display;
  };
  struct RecordMobile {};
  struct CaptureText {
    std::optional<Path> filepath;
    std::optional<UrlRegion> region;
    std::optional<uint32_t> display;
    bool linebreaks = true;
  };
  struct OpenAnnotate {
    std::optional<Path> filepath;
  };
  struct OpenFromClipboard {};
  struct ToggleDesktopIcons {};
  struct HideDesktopIcons {};
  struct ShowDesktopIcons {};
  struct AddQuickAccessOverlay {
    Path filepath;
  };
  struct OpenHistory {};
  struct RestoreRecentlyClosed {};
  struct OpenSettings {
    std::optional<std::string> tab;
  };
  struct OpenHome {};
  struct OpenFile {
    Path path;
  };

  using Variant =
      std::variant<Capture, CaptureArea, CapturePreviousArea, CaptureFullscreen, CaptureWindow,
                   SelfTimer, ScrollingCapture, Pin, RecordScreen, RecordFullscreen, RecordWindow,
                   RecordArea, RecordMobile, CaptureText, OpenAnnotate, OpenFromClipboard,
                   ToggleDesktopIcons, HideDesktopIcons, ShowDesktopIcons, AddQuickAccessOverlay,
                   OpenHistory, RestoreRecentlyClosed, OpenSettings, OpenHome, OpenFile>;
  Variant value;

  // The command as `T`, or null when it is another one.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
};

// The command that `url` names, or nothing when it names none. Never fails: invalid parameter
// values leave their field absent or at its default. A path (from a file URL or a "filepath"
// value) that decodes to NUL or another control character rejects the whole command.
std::optional<UrlCommand> parse(std::string_view url);

}  // namespace vexil_app::url_scheme
