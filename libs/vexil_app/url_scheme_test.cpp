#include "vexil_app/url_scheme.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vexil_app::url_scheme {
namespace {

// A command as one line of text, so that a table row states the whole expected command.
std::string describe(const std::optional<UrlCommand>& cmd) {
  if (!cmd) return "none";
  std::ostringstream o;
  auto region = [&](const std::optional<UrlRegion>& r) {
    o << " region=";
    if (r) {
      o << r->x << "," << r->y << "," << r->width << "," << r->height;
    } else {
      o << "-";
    }
  };
  auto display = [&](const std::optional<uint32_t>& d) {
    o << " display=";
    if (d) {
      o << *d;
    } else {
      o << "-";
    }
  };
  auto action = [&](const std::optional<UrlAction>& a) {
    static const char* names[] = {"copy", "save", "annotate", "pin"};
    o << " action=" << (a ? names[int(*a)] : "-");
  };
  auto path = [&](const char* key, const std::optional<UrlCommand::Path>& p) {
    o << " " << key << "=";
    if (p) {
      o << "[" << p->string() << "]";
    } else {
      o << "-";
    }
  };
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        using C = UrlCommand;
        if constexpr (std::is_same_v<T, C::Capture>) {
          o << "Capture";
          region(c.region), display(c.display);
        } else if constexpr (std::is_same_v<T, C::CaptureArea>) {
          o << "CaptureArea";
          region(c.region), display(c.display), action(c.action);
        } else if constexpr (std::is_same_v<T, C::CapturePreviousArea>) {
          o << "CapturePreviousArea";
          action(c.action);
        } else if constexpr (std::is_same_v<T, C::CaptureFullscreen>) {
          o << "CaptureFullscreen";
          display(c.display), action(c.action);
        } else if constexpr (std::is_same_v<T, C::CaptureWindow>) {
          o << "CaptureWindow";
          action(c.action);
        } else if constexpr (std::is_same_v<T, C::SelfTimer>) {
          o << "SelfTimer delay=" << c.delay;
          action(c.action);
        } else if constexpr (std::is_same_v<T, C::ScrollingCapture>) {
          o << "ScrollingCapture";
          region(c.region), display(c.display);
          o << " start=" << c.start << " autoscroll=" << c.autoscroll;
        } else if constexpr (std::is_same_v<T, C::Pin>) {
          o << "Pin";
          path("filepath", c.filepath);
        } else if constexpr (std::is_same_v<T, C::RecordScreen>) {
          o << "RecordScreen";
          region(c.region), display(c.display);
        } else if constexpr (std::is_same_v<T, C::RecordFullscreen>) {
          o << "RecordFullscreen";
          display(c.display);
        } else if constexpr (std::is_same_v<T, C::RecordWindow>) {
          o << "RecordWindow";
        } else if constexpr (std::is_same_v<T, C::RecordArea>) {
          o << "RecordArea";
          region(c.region), display(c.display);
        } else if constexpr (std::is_same_v<T, C::RecordMobile>) {
          o << "RecordMobile";
        } else if constexpr (std::is_same_v<T, C::CaptureText>) {
          o << "CaptureText";
          path("filepath", c.filepath);
          region(c.region), display(c.display);
          o << " linebreaks=" << c.linebreaks;
        } else if constexpr (std::is_same_v<T, C::OpenAnnotate>) {
          o << "OpenAnnotate";
          path("filepath", c.filepath);
        } else if constexpr (std::is_same_v<T, C::OpenFromClipboard>) {
          o << "OpenFromClipboard";
        } else if constexpr (std::is_same_v<T, C::ToggleDesktopIcons>) {
          o << "ToggleDesktopIcons";
        } else if constexpr (std::is_same_v<T, C::HideDesktopIcons>) {
          o << "HideDesktopIcons";
        } else if constexpr (std::is_same_v<T, C::ShowDesktopIcons>) {
          o << "ShowDesktopIcons";
        } else if constexpr (std::is_same_v<T, C::AddQuickAccessOverlay>) {
          o << "AddQuickAccessOverlay";
          path("filepath", c.filepath);
        } else if constexpr (std::is_same_v<T, C::OpenHistory>) {
          o << "OpenHistory";
        } else if constexpr (std::is_same_v<T, C::RestoreRecentlyClosed>) {
          o << "RestoreRecentlyClosed";
        } else if constexpr (std::is_same_v<T, C::OpenSettings>) {
          o << "OpenSettings tab=" << (c.tab ? *c.tab : "-");
        } else if constexpr (std::is_same_v<T, C::OpenHome>) {
          o << "OpenHome";
        } else if constexpr (std::is_same_v<T, C::OpenFile>) {
          o << "OpenFile";
          path("path", c.path);
        }
      },
      cmd->value);
  return o.str();
}

struct Row {
  const char* url;
  const char* expected;
};

void check(std::initializer_list<Row> rows) {
  for (const Row& r : rows) EXPECT_EQ(describe(parse(r.url)), r.expected) << "url: " << r.url;
}

TEST(UrlScheme, SchemeAndCommandWord) {
  check({
      {"glimmet:capture", "Capture region=- display=-"},
      {"glimmet://capture", "Capture region=- display=-"},
      {"glimmet:///capture/", "Capture region=- display=-"},
      {"  glimmet://capture \n", "Capture region=- display=-"},
      {"glimmet://all-in-one", "Capture region=- display=-"},
      {"Glimmet://capture", "none"},
      {"glimmet://Capture", "none"},
      {"glimmet://", "none"},
      {"glimmet:", "none"},
      {"glimmet:///?x=1", "none"},
      {"glimmet://nothing", "none"},
      {"glimmet://capture%2Darea", "none"},  // the word is not percent-decoded
      {"quorrel://capture", "none"},
      {"https://example.org/capture", "none"},
      {"", "none"},
  });
}

TEST(UrlScheme, EveryCommandWord) {
  check({
      {"glimmet://capture-area", "CaptureArea region=- display=- action=-"},
      {"glimmet://capture-previous-area?action=copy", "CapturePreviousArea action=copy"},
      {"glimmet://capture-fullscreen?display=2&action=save",
       "CaptureFullscreen display=2 action=save"},
      {"glimmet://capture-window?action=annotate", "CaptureWindow action=annotate"},
      {"glimmet://self-timer", "SelfTimer delay=3 action=-"},
      {"glimmet://scrolling-capture?start=1&autoscroll=YES",
       "ScrollingCapture region=- display=- start=1 autoscroll=1"},
      {"glimmet://scrolling-capture", "ScrollingCapture region=- display=- start=0 autoscroll=0"},
      {"glimmet://pin", "Pin filepath=-"},
      {"glimmet://record-screen?display=1", "RecordScreen region=- display=1"},
      {"glimmet://record-fullscreen", "RecordFullscreen display=-"},
      {"glimmet://record-window", "RecordWindow"},
      {"glimmet://record-area?x=0&y=0&width=1&height=1", "RecordArea region=0,0,1,1 display=-"},
      {"glimmet://record-mobile", "RecordMobile"},
      {"glimmet://capture-text", "CaptureText filepath=- region=- display=- linebreaks=1"},
      {"glimmet://open-annotate?filepath=/tmp/a.png", "OpenAnnotate filepath=[/tmp/a.png]"},
      {"glimmet://open-from-clipboard", "OpenFromClipboard"},
      {"glimmet://toggle-desktop-icons", "ToggleDesktopIcons"},
      {"glimmet://hide-desktop-icons", "HideDesktopIcons"},
      {"glimmet://show-desktop-icons", "ShowDesktopIcons"},
      {"glimmet://add-quick-access-overlay?filepath=/tmp/a.png",
       "AddQuickAccessOverlay filepath=[/tmp/a.png]"},
      {"glimmet://add-quick-access-overlay", "none"},
      {"glimmet://add-quick-access-overlay?filepath=%20", "none"},
      {"glimmet://open-history", "OpenHistory"},
      {"glimmet://restore-recently-closed", "RestoreRecentlyClosed"},
      {"glimmet://open-settings?tab=", "OpenSettings tab=-"},
      {"glimmet://open-settings?tab=shortcuts", "OpenSettings tab=shortcuts"},
      {"glimmet://open-home", "OpenHome"},
  });
}

TEST(UrlScheme, QueryParameters) {
  check({
      {"glimmet://capture-area?ACTION=PIN", "CaptureArea region=- display=- action=pin"},
      {"glimmet://capture-area?action=Save", "CaptureArea region=- display=- action=save"},
      {"glimmet://capture-area?action=print", "CaptureArea region=- display=- action=-"},
      {"glimmet://capture-area?action", "CaptureArea region=- display=- action=-"},
      {"glimmet://capture-area?x=-10&y=20&width=300&height=0",
       "CaptureArea region=- display=- action=-"},
      {"glimmet://capture-area?x=-10&y=20&width=300&height=200",
       "CaptureArea region=-10,20,300,200 display=- action=-"},
      {"glimmet://capture-area?x=%2B1&y=-2147483648&width=4294967295&height=%2B5",
       "CaptureArea region=1,-2147483648,4294967295,5 display=- action=-"},
      {"glimmet://capture?x=2147483648&y=0&width=1&height=1", "Capture region=- display=-"},
      {"glimmet://capture?x=0&y=0&width=-1&height=1", "Capture region=- display=-"},
      {"glimmet://capture?x=0&y=0&width=4294967296&height=1", "Capture region=- display=-"},
      {"glimmet://capture?x=1%20&y=0&width=1&height=1", "Capture region=- display=-"},
      {"glimmet://capture?x=&y=0&width=1&height=1", "Capture region=- display=-"},
      {"glimmet://capture?x=-&y=0&width=1&height=1", "Capture region=- display=-"},
      {"glimmet://capture?x=0&y=0&width=1", "Capture region=- display=-"},
      {"glimmet://capture?x=+1&y=0&width=1&height=1", "Capture region=- display=-"},  // " 1"
      {"glimmet://capture?x=1&x=2&y=3&width=4&height=5", "Capture region=2,3,4,5 display=-"},
      {"glimmet://capture?&&x=1&=7&y=2&&width=3&height=4&", "Capture region=1,2,3,4 display=-"},
      {"glimmet://capture?%58=9&Y=8&width=7&HEIGHT=6", "Capture region=9,8,7,6 display=-"},
      {"glimmet://capture?display=0", "Capture region=- display=-"},
      {"glimmet://capture?display=2", "Capture region=- display=2"},
      {"glimmet://capture?display=-2", "Capture region=- display=-"},
      {"glimmet://self-timer?delay=0", "SelfTimer delay=1 action=-"},
      {"glimmet://self-timer?delay=90", "SelfTimer delay=60 action=-"},
      {"glimmet://self-timer?delay=abc", "SelfTimer delay=3 action=-"},
      {"glimmet://self-timer?delay=4294967295", "SelfTimer delay=60 action=-"},
      {"glimmet://self-timer?delay=4294967296", "SelfTimer delay=60 action=-"},
      {"glimmet://self-timer?delay=1e9", "SelfTimer delay=3 action=-"},
      {"glimmet://self-timer?delay=10&action=pin", "SelfTimer delay=10 action=pin"},
      {"glimmet://capture-text?linebreaks=off",
       "CaptureText filepath=- region=- display=- linebreaks=0"},
      {"glimmet://capture-text?linebreaks=no",
       "CaptureText filepath=- region=- display=- linebreaks=0"},
      {"glimmet://capture-text?linebreaks=",
       "CaptureText filepath=- region=- display=- linebreaks=0"},
      {"glimmet://capture-text?linebreaks=On",
       "CaptureText filepath=- region=- display=- linebreaks=1"},
      {"glimmet://open-settings?tab=a+b%26c", "OpenSettings tab=a b&c"},
  });
}

TEST(UrlScheme, Paths) {
  check({
      {"glimmet://pin?filepath=%2FUsers%2Fme%2Fshot.png", "Pin filepath=[/Users/me/shot.png]"},
      {"glimmet://pin?filepath=file:///Users/me/a%20b.png", "Pin filepath=[/Users/me/a b.png]"},
      {"glimmet://pin?filepath=file://localhost/tmp/x.png", "Pin filepath=[/tmp/x.png]"},
      {"glimmet://pin?filepath=file:", "Pin filepath=-"},
      {"glimmet://pin?filepath=%20%20/tmp/x.png%20", "Pin filepath=[/tmp/x.png]"},
      {"glimmet://pin?filepath=relative.png", "Pin filepath=[relative.png]"},
      // "+" is a space in query values, also inside a file URL given as a value.
      {"glimmet://pin?filepath=/tmp/a+b.png", "Pin filepath=[/tmp/a b.png]"},
      {"glimmet://pin?filepath=file:///tmp/a+b.png", "Pin filepath=[/tmp/a b.png]"},
      {"glimmet://pin?filepath=file:///tmp/a%252Bb.png", "Pin filepath=[/tmp/a+b.png]"},
      {"glimmet://pin?filepath=/tmp/%E4%B8%AD.png", "Pin filepath=[/tmp/\xE4\xB8\xAD.png]"},
      {"glimmet://pin?filepath=/tmp/%FF.png", "Pin filepath=[/tmp/\xEF\xBF\xBD.png]"},
      {"glimmet://pin?filepath=/tmp/100%.png", "Pin filepath=[/tmp/100%.png]"},
      {"file:///tmp/a%20b.png", "OpenFile path=[/tmp/a b.png]"},
      {"file:///tmp/a+b.png", "OpenFile path=[/tmp/a+b.png]"},
      {"file://localhost/tmp/x.png", "OpenFile path=[/tmp/x.png]"},
      {"file:/tmp/x.png", "OpenFile path=[/tmp/x.png]"},
      {"file:tmp/x.png", "OpenFile path=[/tmp/x.png]"},
      {"file:///%2Fetc/x.png", "OpenFile path=[/etc/x.png]"},
      {"file:///tmp/x.png?size=2", "OpenFile path=[/tmp/x.png]"},
      {"file:///tmp/x%3Fy.png", "OpenFile path=[/tmp/x]"},
      {"file:", "none"},
      {"file:///", "none"},
      {"file:///?x", "none"},
      {"File:///tmp/x.png", "none"},
  });
}

TEST(UrlScheme, ControlCharactersInAPathRejectTheCommand) {
  check({
      {"file:///tmp/a%00b.png", "none"},
      {"file:///tmp/a%0Ab.png", "none"},
      {"file:///tmp/a%7Fb.png", "none"},
      {"file:///tmp/a%C2%85b.png", "none"},  // NEL, a C1 control
      {"glimmet://pin?filepath=/tmp/a%00b.png", "none"},
      {"glimmet://pin?filepath=file:///tmp/a%251Fb.png", "none"},
      {"glimmet://open-annotate?filepath=/tmp/a%09b", "none"},
      {"glimmet://capture-text?filepath=/tmp/a%1Bb", "none"},
      {"glimmet://add-quick-access-overlay?filepath=/tmp/%0Dx", "none"},
      // Surrounding white space is trimmed before the check; other keys are not paths.
      {"glimmet://pin?filepath=/tmp/a.png%0A", "Pin filepath=[/tmp/a.png]"},
      {"glimmet://open-settings?tab=a%0Ab", "OpenSettings tab=a\nb"},
      {"glimmet://capture?filepath=%00", "Capture region=- display=-"},
      // A path with a tab or no-break space inside is kept only when it is not a control.
      {"file:///tmp/a%C2%A0b.png",
       "OpenFile path=[/tmp/a\xC2\xA0"
       "b.png]"},
  });
}

}  // namespace
}  // namespace vexil_app::url_scheme
