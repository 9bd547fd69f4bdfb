// Notices stack on the running program: the toast of a saved shot stands clear of the capture
// bar grown by the banner of an interrupted recording, both on the screen at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/x11_windows.h"

namespace {
namespace notice_stack_x11_test {

namespace stdfs = std::filesystem;
namespace x11 = vexil_capture::x11;
using namespace std::chrono_literals;
using vexil_core::testing::poll_until;
using vexil_ui::testing::find_titled;
using vexil_ui::testing::FoundWindow;
using vexil_ui::testing::KillOnExit;

constexpr const char* kBarTitle = "Glimmet Capture Bar";
constexpr const char* kToastTitle = "Notification";

// A home whose recordings folder holds a take a killed recording left: the bar opens with the
// banner that offers it back.
class InterruptedHome : public vexil_ui::testing::ProgramHome {
 public:
  InterruptedHome() : ProgramHome(VEXIL_GLIMMET_EXE, {"shots"}) {
    write_settings(R"({"general": {"theme": "system", "permissions_prompted": true}, )"
                   R"("advanced": {"verbose_log": true, "recordings_folder": ")" +
                   (root() / "rec").string() + R"("}, "screenshot": {"save_dir": ")" +
                   (root() / "shots").string() + R"(", "takeover_prompted": true}})");
    const stdfs::path take = root() / "rec" / "Take.quorrel";
    stdfs::create_directories(take);
    EXPECT_TRUE(
        vexil_core::fs::write_file_atomic(take / "screen.mov", std::string(300 << 10, 'm')).ok());
    EXPECT_TRUE(vexil_core::fs::write_file_atomic(take / ".recording", std::string()).ok());
  }
};

bool overlap(const FoundWindow& a, const FoundWindow& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(NoticeStack, TheSavedToastStandsClearOfTheInterruptedRecordingBanner) {
  auto conn = x11::Connection::open();
  if (!conn.ok()) GTEST_SKIP() << "no X server";
  const x11::Connection& c = *conn.value();
  InterruptedHome home;
  const pid_t app = home.start({});
  KillOnExit stop{app};
  ASSERT_TRUE(poll_until([&] { return home.logged("---- app launched ----"); }, 20s));
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kBarTitle).size() == 1; }, 10s));
  // The bar with its banner: taller than the bar alone, which is one row of buttons.
  const auto bar_alone_height = [&] { return find_titled(c, kBarTitle).front().height; };
  ASSERT_TRUE(poll_until([&] { return bar_alone_height() > 100; }, 10s))
      << "no banner: the bar is " << bar_alone_height() << " high";

  const pid_t link = home.start({"glimmet://capture-fullscreen?action=save"});
  ASSERT_TRUE(vexil_ui::testing::wait_exit(link, 20s).has_value());
  ASSERT_TRUE(poll_until([&] { return home.logged("shot toast: Saved"); }, 20s));
  ASSERT_TRUE(poll_until([&] { return find_titled(c, kToastTitle).size() == 1; }, 10s));
  // Both stay on the screen, apart (waited for: the window manager may still be placing them).
  FoundWindow bar, toast;
  const bool apart = poll_until(
      [&] {
        const auto bars = find_titled(c, kBarTitle), toasts = find_titled(c, kToastTitle);
        if (bars.size() != 1 || toasts.size() != 1) return false;
        bar = bars.front();
        toast = toasts.front();
        return !overlap(bar, toast);
      },
      5s);
  EXPECT_TRUE(apart) << "toast " << toast.x << "," << toast.y << " " << toast.width << "x"
                     << toast.height << " over the bar " << bar.x << "," << bar.y << " "
                     << bar.width << "x" << bar.height;
  EXPECT_GE(toast.y, 0);
}

}  // namespace notice_stack_x11_test
}  // namespace
