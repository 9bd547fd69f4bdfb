// A large picture opened by a link, on the program as a process: the editor's place shows at once
// with a window saying the picture is opening, and the editor, once the picture is decoded, stands
// where that window stood while the window goes. Driven on the X server of scripts/test (with or
// without a window manager).
#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_core/process.h"
#include "vexil_core/testing/poll.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/x11_windows.h"

namespace {
namespace opening_x11_test {

namespace stdfs = std::filesystem;
namespace x11 = vexil_capture::x11;
using namespace std::chrono_literals;
using vexil_core::testing::poll_until;
using vexil_ui::testing::find_titled;
using vexil_ui::testing::FoundWindow;
using vexil_ui::testing::KillOnExit;

// With VEXIL_SHOT_OVERLAY_SHOTS set: a picture of the screen in that folder.
void screenshot(const std::string& name) {
  const char* dir = std::getenv("VEXIL_SHOT_OVERLAY_SHOTS");
  if (dir == nullptr) return;
  (void)vexil_core::process::system_runner().run(
      "import", {"-window", "root", (stdfs::path(dir) / name).string()});
}

// The questions of a first run answered, the log verbose.
void answer_first_questions(vexil_ui::testing::ProgramHome& home) {
  home.write_settings(
      "{\"general\": {\"permissions_prompted\": true}, \"advanced\": {\"verbose_log\": true}, "
      "\"screenshot\": {\"takeover_prompted\": true, \"hotkey_takeover\": false}}");
}

TEST(OpeningProcess, ALargePictureShowsTheEditorsPlaceUntilTheEditorTakesIt) {
  auto conn = x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  const x11::Connection& c = *conn.value();

  vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
  answer_first_questions(home);
  // 8000 x 8000: seconds to decode, long past the moment the place shows.
  const stdfs::path picture = home.root() / "large.png";
  {
    QImage image(8000, 8000, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 240));
    QPainter painter(&image);
    for (int y = 20; y < 8000; y += 40) painter.fillRect(0, y, 8000, 12, QColor(40, 40, 60));
    painter.end();
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG", 0));
  }

  pid_t app = home.start({});
  KillOnExit kill_app{app};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  const std::string opening_title = "Opening the picture…";
  const pid_t link = home.start({"glimmet://open-annotate?filepath=" + picture.string()});
  ASSERT_TRUE(vexil_ui::testing::wait_exit(link, 10s).has_value());

  std::optional<FoundWindow> place;
  ASSERT_TRUE(poll_until(
      [&] {
        EXPECT_TRUE(find_titled(c, "Annotate").empty()) << "the editor came before its place";
        auto found = find_titled(c, opening_title);
        if (found.size() == 1) place = found.front();
        return place.has_value();
      },
      20s))
      << "no window said the picture is opening";
  screenshot("opening-place.png");

  std::optional<FoundWindow> editor;
  ASSERT_TRUE(poll_until(
      [&] {
        auto found = find_titled(c, "Annotate");
        if (found.size() == 1) editor = found.front();
        return editor.has_value();
      },
      60s));
  EXPECT_TRUE(poll_until([&] { return find_titled(c, opening_title).empty(); }, 10s))
      << "the opening window stayed beside the editor";
  EXPECT_EQ(editor->x, place->x);
  EXPECT_EQ(editor->y, place->y);
  EXPECT_EQ(editor->width, place->width);
  EXPECT_EQ(editor->height, place->height);
  screenshot("opening-editor.png");

  ::kill(app, SIGTERM);
  EXPECT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_app.pid = 0;
}

// Pins hold their pictures for as long as they stay open, beyond the number of pictures the
// program lets be on their way at once (64): 70 pins opened from files, then a file opened in the
// editor opens, and no picture was refused meanwhile.
TEST(OpeningProcess, OpenPinsLeaveRoomForTheNextPicture) {
  auto conn = x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  const x11::Connection& c = *conn.value();

  vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
  answer_first_questions(home);
  const stdfs::path picture = home.root() / "small.png";
  {
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
  }
  pid_t app = home.start({});
  KillOnExit kill_app{app};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));

  constexpr size_t kPins = 70;
  const std::string pin_link = "glimmet://pin?filepath=" + picture.string();
  for (size_t handed = 0; handed < kPins; handed += 10) {
    const pid_t link = home.start(std::vector<std::string>(10, pin_link));
    ASSERT_TRUE(vexil_ui::testing::wait_exit(link, 20s).has_value());
  }
  ASSERT_TRUE(poll_until([&] { return find_titled(c, "Vexil Shot Pin").size() >= kPins; }, 60s))
      << find_titled(c, "Vexil Shot Pin").size() << " pins shown";

  const pid_t link = home.start({"glimmet://open-annotate?filepath=" + picture.string()});
  ASSERT_TRUE(vexil_ui::testing::wait_exit(link, 10s).has_value());
  EXPECT_TRUE(poll_until([&] { return find_titled(c, "Annotate").size() == 1; }, 30s));
  for (const auto& line : home.log_lines())
    EXPECT_EQ(line.text.find("picture refused"), std::string::npos) << line.text;

  ::kill(app, SIGTERM);
  EXPECT_TRUE(vexil_ui::testing::wait_exit(app, 15s).has_value());
  kill_app.pid = 0;
}

}  // namespace opening_x11_test
}  // namespace
