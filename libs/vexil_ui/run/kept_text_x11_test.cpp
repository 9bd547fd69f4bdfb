// Words typed into a new text layer on the program as a process: the edit is ended by Return,
// Escape, a click elsewhere or not at all, then the editor by the tray's Quit, Ctrl+Q, SIGTERM,
// Ctrl+W, the window manager's close or kill -9 (the words the last change, or still being typed);
// after the next start "restore recently closed" brings the document back with the words typed,
// under the picture's name. Driven through XTest on the X server of scripts/test (with or without
// a window manager). An arrow still being drawn at quit, and the start after a crash offering the
// work kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_core/process.h"
#include "vexil_core/testing/poll.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/tray_host.h"
#include "vexil_ui/testing/x11_windows.h"

namespace {
namespace kept_text_x11_test {

namespace stdfs = std::filesystem;
namespace x11 = vexil_capture::x11;
using namespace std::chrono_literals;
using vexil_core::testing::poll_until;
using vexil_ui::testing::find_titled;
using vexil_ui::testing::KillOnExit;
using Found = vexil_ui::testing::FoundWindow;

constexpr const char* kEditorTitle = "Annotate";
constexpr const char* kTyped = "KEEP ME 42";
constexpr uint32_t kShift = 0xffe1u, kControl = 0xffe3u, kReturn = 0xff0du, kEscape = 0xff1bu,
                   kUp = 0xff52u;

class Home : public vexil_ui::testing::ProgramHome {
 public:
  Home() : ProgramHome(VEXIL_GLIMMET_EXE, {"shots"}) {
    write_settings(
        "{\"general\": {\"permissions_prompted\": true}, \"advanced\": {\"verbose_log\": true}, "
        "\"screenshot\": {\"save_dir\": \"" +
        (root() / "shots").string() +
        "\", \"takeover_prompted\": true, \"hotkey_takeover\": false, "
        "\"auto_copy_on_annotate_close\": false}}");
  }
  stdfs::path kept() const { return root() / "data" / "Glimmet" / "unsaved"; }
  // Starts the program on a plain grey "picture.png" of the home; 0 when the picture cannot be
  // written.
  pid_t start_on_picture() {
    const stdfs::path picture = root() / "picture.png";
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(QColor(230, 230, 230));
    if (!image.save(QString::fromStdString(picture.string()))) return 0;
    return start({"glimmet://open-annotate?filepath=" + picture.string()});
  }
  std::set<stdfs::path> copies(const char* prefix) const {
    std::set<stdfs::path> found;
    std::error_code ec;
    for (stdfs::directory_iterator it(kept(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().starts_with(prefix)) found.insert(it->path());
    return found;
  }
};

// With VEXIL_SHOT_OVERLAY_SHOTS set: a picture of the screen in that folder.
void screenshot(const std::string& name) {
  const char* dir = std::getenv("VEXIL_SHOT_OVERLAY_SHOTS");
  if (dir == nullptr) return;
  std::this_thread::sleep_for(500ms);
  (void)vexil_core::process::system_runner().run(
      "import", {"-window", "root", (stdfs::path(dir) / name).string()});
}

// The texts of the text layers of a kept copy; empty when it does not load.
std::vector<std::string> texts_of(const stdfs::path& copy) {
  std::vector<std::string> texts;
  auto loaded = vexil_app::shot_package::load_shot_package(copy);
  if (!loaded) return texts;
  for (const auto& layer : loaded.value().project.elements)
    if (layer.mode == vexil_app::overlay::OverlayMode::text)
      texts.push_back(layer.layer.content().text);
  return texts;
}

void tap(vexil_capture::testing::XTestInput& input, uint32_t key) {
  input.key_down(key);
  input.key_up(key);
  input.sync();
  std::this_thread::sleep_for(60ms);
}

void click(vexil_capture::testing::XTestInput& input, int x, int y) {
  input.move_pointer(x, y);
  input.sync();
  std::this_thread::sleep_for(100ms);
  input.button(1);
  input.sync();
  std::this_thread::sleep_for(300ms);
}

void type_words(vexil_capture::testing::XTestInput& input, const std::string& words) {
  for (char ch : words) {
    if (ch >= 'A' && ch <= 'Z') {
      input.chord({kShift, uint32_t(ch - 'A' + 'a')});
      input.sync();
      std::this_thread::sleep_for(60ms);
    } else {
      tap(input, uint32_t(ch));
    }
  }
}

// What the window manager sends when the user clicks the frame's close button.
void send_delete_window(const x11::Connection& c, uint32_t window) {
  auto atom = [&](const char* name) {
    auto reply = x11::reply(xcb_intern_atom_reply, c.raw(),
                            xcb_intern_atom(c.raw(), 0, uint16_t(std::strlen(name)), name));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c.raw(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c.raw());
}

// Quit, the last item of the tray icon's menu, opened by a right press on the icon.
bool quit_from_tray(const x11::Connection& c, vexil_capture::testing::XTestInput& input,
                    uint32_t icon) {
  auto at = x11::reply(xcb_translate_coordinates_reply, c.raw(),
                       xcb_translate_coordinates(c.raw(), icon, c.root(), 0, 0));
  auto geo = x11::reply(xcb_get_geometry_reply, c.raw(), xcb_get_geometry(c.raw(), icon));
  if (!at || !geo) return false;
  input.move_pointer(at->dst_x + geo->width / 2, at->dst_y + geo->height / 2);
  input.sync();
  std::this_thread::sleep_for(200ms);
  input.button(3);
  input.sync();
  std::this_thread::sleep_for(800ms);
  tap(input, kUp);
  tap(input, kReturn);
  return true;
}

enum class TextEnd { Return, Escape, ClickElsewhere, StillOpen };
enum class EditorEnd { TrayQuit, QuitKey, Terminate, CloseKey, CloseButton, Crash };

struct TextEnding {
  const char* name;
  TextEnd how;
};
struct EditorEnding {
  const char* name;
  EditorEnd how;
};

class KeptTextProcess : public ::testing::TestWithParam<std::tuple<TextEnding, EditorEnding>> {};

TEST_P(KeptTextProcess, TheWordsTypedComeBackAfterTheNextStart) {
  const auto [text_end, editor_end] = GetParam();
  auto conn = x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  const x11::Connection& c = *conn.value();
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  vexil_ui::testing::TrayHost tray;
  ASSERT_TRUE(tray.ok());

  Home home;
  pid_t app = home.start_on_picture();
  ASSERT_NE(app, 0);
  KillOnExit kill_app{app};
  std::vector<uint32_t> icons;
  ASSERT_TRUE(poll_until(
      [&] {
        icons = tray.pump(20);
        return icons.size() == 1 && find_titled(c, kEditorTitle).size() == 1;
      },
      20s));
  const Found editor = find_titled(c, kEditorTitle).front();
  const int cx = editor.x + editor.width / 2, cy = editor.y + editor.height / 2;
  std::this_thread::sleep_for(500ms);
  click(input, cx, cy);
  tap(input, 't');
  click(input, cx - 120, cy - 40);
  type_words(input, kTyped);
  switch (text_end.how) {
    case TextEnd::Return:
      tap(input, kReturn);
      break;
    case TextEnd::Escape:
      tap(input, kEscape);
      break;
    case TextEnd::ClickElsewhere:
      click(input, cx + 100, cy + 80);
      break;
    case TextEnd::StillOpen:
      break;
  }
  std::this_thread::sleep_for(200ms);

  switch (editor_end.how) {
    case EditorEnd::TrayQuit:
      ASSERT_TRUE(quit_from_tray(c, input, icons[0]));
      break;
    case EditorEnd::QuitKey:
      input.chord({kControl, 'q'});
      input.sync();
      break;
    case EditorEnd::Terminate:
      ::kill(app, SIGTERM);
      break;
    case EditorEnd::CloseKey:
      input.chord({kControl, 'w'});
      input.sync();
      break;
    case EditorEnd::CloseButton:
      send_delete_window(c, editor.window);
      break;
    case EditorEnd::Crash:
      // Killed once the words are on disk: the copy a moment after the last change (or the last
      // word typed into the edit still open).
      ASSERT_TRUE(poll_until(
          [&] {
            for (const stdfs::path& copy : home.copies("open-"))
              for (const std::string& text : texts_of(copy))
                if (text == kTyped) return true;
            return false;
          },
          10s));
      ::kill(app, SIGKILL);
      break;
  }
  if (editor_end.how == EditorEnd::CloseKey || editor_end.how == EditorEnd::CloseButton) {
    ASSERT_TRUE(poll_until([&] { return find_titled(c, kEditorTitle).empty(); }, 10s));
    ASSERT_TRUE(poll_until([&] { return !home.copies("closed-").empty(); }, 10s));
    ::kill(app, SIGTERM);
  }
  ASSERT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_app.pid = 0;

  const std::set<stdfs::path> before = home.copies("open-");
  app = home.start({"glimmet://restore-recently-closed"});
  KillOnExit kill_again{app};
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kEditorTitle).size() == 1; }, 20s));
  // The restored editor keeps its own copy of what it opened: the document as it came back.
  stdfs::path restored;
  ASSERT_TRUE(poll_until(
      [&] {
        for (const stdfs::path& copy : home.copies("open-"))
          if (!before.contains(copy)) restored = copy;
        return !restored.empty();
      },
      10s));
  EXPECT_EQ(texts_of(restored), std::vector<std::string>{kTyped});
  // Under the picture's name, as before.
  EXPECT_EQ(find_titled(c, "picture.png \u2013 Annotate").size(), 1u);
  ::kill(app, SIGTERM);
  EXPECT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_again.pid = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, KeptTextProcess,
    ::testing::Combine(::testing::Values(TextEnding{"return", TextEnd::Return},
                                         TextEnding{"escape", TextEnd::Escape},
                                         TextEnding{"click_elsewhere", TextEnd::ClickElsewhere},
                                         TextEnding{"still_open", TextEnd::StillOpen}),
                       ::testing::Values(EditorEnding{"tray_quit", EditorEnd::TrayQuit},
                                         EditorEnding{"ctrl_q", EditorEnd::QuitKey},
                                         EditorEnding{"sigterm", EditorEnd::Terminate},
                                         EditorEnding{"ctrl_w", EditorEnd::CloseKey},
                                         EditorEnding{"close_button", EditorEnd::CloseButton},
                                         EditorEnding{"kill_9", EditorEnd::Crash})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// An arrow still being dragged (the button held) when Ctrl+Q or SIGTERM ends the program is in
// the copy the quit keeps, as it was drawn so far.
TEST(KeptDragProcess, AnArrowBeingDrawnAtQuitIsKept) {
  for (const bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "Ctrl+Q" : "SIGTERM");
    auto conn = x11::Connection::open();
    if (!conn.ok()) GTEST_SKIP() << "no X server";
    const x11::Connection& c = *conn.value();
    vexil_capture::testing::XTestInput input;
    ASSERT_TRUE(input.ok());
    vexil_ui::testing::TrayHost tray;
    ASSERT_TRUE(tray.ok());
    Home home;
    pid_t app = home.start_on_picture();
    ASSERT_NE(app, 0);
    KillOnExit kill_app{app};
    ASSERT_TRUE(poll_until(
        [&] {
          tray.pump(20);
          return find_titled(c, kEditorTitle).size() == 1;
        },
        20s));
    const Found editor = find_titled(c, kEditorTitle).front();
    const int cx = editor.x + editor.width / 2, cy = editor.y + editor.height / 2;
    std::this_thread::sleep_for(500ms);
    click(input, cx, cy);
    tap(input, 'a');
    input.move_pointer(cx - 100, cy - 60);
    input.sync();
    std::this_thread::sleep_for(100ms);
    input.button_down(1);
    for (int step = 1; step <= 5; ++step) {
      input.move_pointer(cx - 100 + step * 40, cy - 60 + step * 25);
      input.sync();
      std::this_thread::sleep_for(60ms);
    }
    if (by_key) {
      input.chord({kControl, 'q'});
      input.sync();
    } else {
      ::kill(app, SIGTERM);
    }
    ASSERT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
    kill_app.pid = 0;
    input.button_up(1);
    input.sync();
    std::size_t arrows = 0;
    for (const stdfs::path& copy : home.copies("open-"))
      if (auto loaded = vexil_app::shot_package::load_shot_package(copy))
        for (const auto& layer : loaded.value().project.elements)
          arrows += layer.mode == vexil_app::overlay::OverlayMode::arrow;
    EXPECT_EQ(arrows, 1u);
  }
}

// The start after a crash offers the work kept ("Unsaved drawings were kept" with Restore), once;
// the link sent twice opens the document once; the Restore button brings it back.
TEST(KeptWorkOffer, TheNextStartOffersTheKeptWorkOnce) {
  auto conn = x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  const x11::Connection& c = *conn.value();
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  constexpr const char* kNotice = "Unsaved drawings were kept";

  Home home;
  pid_t app = home.start_on_picture();
  ASSERT_NE(app, 0);
  KillOnExit kill_app{app};
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kEditorTitle).size() == 1; }, 20s));
  const Found editor = find_titled(c, kEditorTitle).front();
  const int cx = editor.x + editor.width / 2, cy = editor.y + editor.height / 2;
  std::this_thread::sleep_for(500ms);
  click(input, cx, cy);
  tap(input, 't');
  click(input, cx - 120, cy - 40);
  type_words(input, kTyped);
  tap(input, kReturn);
  ASSERT_TRUE(poll_until(
      [&] {
        for (const stdfs::path& copy : home.copies("open-"))
          if (texts_of(copy) == std::vector<std::string>{kTyped}) return true;
        return false;
      },
      10s));
  ::kill(app, SIGKILL);
  ASSERT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_app.pid = 0;

  // The next start offers it; closed without an answer, it is not offered again.
  app = home.start({});
  KillOnExit kill_second{app};
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kNotice).size() == 1; }, 20s));
  screenshot("kept-work-notice.png");
  ::kill(app, SIGTERM);
  ASSERT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_second.pid = 0;
  const size_t launched = home.count("---- app launched ----");
  app = home.start({});
  KillOnExit kill_third{app};
  ASSERT_TRUE(home.wait_for("---- app launched ----", 20s, launched + 1));
  EXPECT_FALSE(poll_until([&] { return !find_titled(c, kNotice).empty(); }, 5s));

  // The link sent twice brings the document back once.
  for (int again = 0; again < 2; ++again) {
    const pid_t link = home.start({"glimmet://restore-recently-closed"});
    ASSERT_TRUE(vexil_ui::testing::wait_exit(link, 10s).has_value());
  }
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kEditorTitle).size() == 1; }, 20s));
  EXPECT_FALSE(poll_until([&] { return find_titled(c, kEditorTitle).size() > 1; }, 3s));
  ::kill(app, SIGTERM);
  ASSERT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_third.pid = 0;

  // The editor open at that quit was kept anew: the next start offers it, and Restore brings it
  // back with the words.
  const std::set<stdfs::path> before = home.copies("open-");
  app = home.start({});
  KillOnExit kill_fourth{app};
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kNotice).size() == 1; }, 20s));
  const Found notice = find_titled(c, kNotice).front();
  click(input, notice.x + notice.width - 30, notice.y + notice.height / 2);
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kEditorTitle).size() == 1; }, 20s));
  EXPECT_TRUE(poll_until([&] { return find_titled(c, kNotice).empty(); }, 5s));
  stdfs::path restored;
  ASSERT_TRUE(poll_until(
      [&] {
        for (const stdfs::path& copy : home.copies("open-"))
          if (!before.contains(copy)) restored = copy;
        return !restored.empty();
      },
      10s));
  EXPECT_EQ(texts_of(restored), std::vector<std::string>{kTyped});
  // Under the picture's name, as before.
  EXPECT_EQ(find_titled(c, "picture.png \u2013 Annotate").size(), 1u);
  ::kill(app, SIGTERM);
  EXPECT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_fourth.pid = 0;
}

}  // namespace kept_text_x11_test
}  // namespace
