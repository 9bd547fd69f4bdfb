// The capture bar on a real X server: where it lands on the primary screen, that a chip click
// leaves the keyboard focus alone, and that its menu opens above where the server has the bar
// and keeps its bottom edge there when its list shrinks it; a label's text selected with the
// pointer and copied with Ctrl+C typed on the keyboard; the bar dragged by its empty space
// follows the pointer, also with no window manager to take the move.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/real_input.h"
#include "vexil_ui/testing/resized_screen.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::capture_bar {
namespace {

using vexil_ui::testing::ResizedScreen;
using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

// Whether the window manager is asked to keep `window` above others: its _NET_WM_STATE as the
// server has it, read on a connection of the test's own.
bool asked_above(const QWidget* window) {
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr),
                                                                 &xcb_disconnect);
  if (xcb_connection_has_error(c.get())) return false;
  auto atom = [&](const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(
            c.get(), xcb_intern_atom(c.get(), 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  };
  const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c.get(),
                             xcb_get_property(c.get(), 0, xcb_window_t(window->winId()),
                                              atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                             nullptr),
      &std::free);
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int n = xcb_get_property_value_length(reply.get()) / 4;
  return std::find(atoms, atoms + n, above) != atoms + n;
}

struct X11First {
  X11First() { testing::x11_qt_app(); }
};

class CaptureBarX11 : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  void SetUp() override {
    i18n::manager::init(std::string("en-US"));
    app_->settings.screenshot.save_dir = shots_.path().string();
  }
  void TearDown() override {
    close(*app_);
    run_for(50);
  }
  X11First first_;
  vexil_app::settings::testing::TempDir shots_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
};

TEST_F(CaptureBarX11, LandsAboveTheBottomCentreAndItsMenuAboveIt) {
  CaptureBarView* bar = open(*app_);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_for([&] { return bar->isVisible() && x11::window_origin_on_root(bar); }));
  const QRect d = QGuiApplication::primaryScreen()->geometry();
  const PointF want = bar_origin(d.x(), d.y(), d.width(), d.height(), 423, 64);
  std::optional<QPointF> at;
  ASSERT_TRUE(wait_for([&] {
    at = x11::window_origin_on_root(bar);
    return at && std::abs(at->x() - want.x) <= 1 && std::abs(at->y() - want.y) <= 1;
  })) << (at ? at->x() : -1)
      << "," << (at ? at->y() : -1);
  EXPECT_EQ(bar->size(), QSize(423, 64));
  EXPECT_FALSE(bar->isActiveWindow()) << "the bar never takes the keyboard";

  toggle_dropdown(*app_, *bar, DropdownKind::Home, 397);
  auto* menu = qobject_cast<DropdownView*>(app_->bar_dropdown_window.data());
  ASSERT_NE(menu, nullptr);
  const PointF menu_at = dropdown_origin(at->x(), at->y(), 397, 408);
  EXPECT_NEAR(menu->x(), menu_at.x, 1);
  EXPECT_NEAR(menu->y(), menu_at.y, 1);
  // No shots: it shrinks to its empty line, its bottom edge still 6 above the bar where the
  // server has it.
  std::optional<QPointF> menu_origin;
  EXPECT_TRUE(wait_for([&] {
    menu_origin = x11::window_origin_on_root(menu);
    return menu->size() == QSize(300, 104) && menu_origin &&
           std::abs(menu_origin->y() + 104 - (at->y() - 6)) <= 1;
  })) << menu->width()
      << "x" << menu->height() << " at y " << (menu_origin ? menu_origin->y() : -1);
  // A chip click on the bar (which takes no focus) closes the menu before the shot and leaves
  // the keyboard where it was.
  EXPECT_TRUE(wait_for([&] { return menu->isVisible(); }));
  bar->findChild<QToolButton*>(QStringLiteral("shot-previous"))->click();
  EXPECT_TRUE(wait_for([&] { return app_->bar_dropdown_window.isNull(); }));
  EXPECT_FALSE(bar->isActiveWindow());
}

TEST_F(CaptureBarX11, DraggedByItsEmptySpaceItFollowsThePointer) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) GTEST_SKIP() << "no XTest";
  CaptureBarView* bar = open(*app_);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_for([&] { return bar->isVisible() && x11::window_origin_on_root(bar); }));
  run_for(200);  // where it lands
  const std::optional<QPointF> before = x11::window_origin_on_root(bar);
  const std::optional<QPoint> empty = testing::empty_point(bar);
  ASSERT_TRUE(before && empty);
  testing::real_slow_drag(input, bar, *empty, *empty + QPoint(-200, -300));
  std::optional<QPointF> after;
  EXPECT_TRUE(wait_for([&] {
    after = x11::window_origin_on_root(bar);
    return after &&
           (after->toPoint() - before->toPoint() - QPoint(-200, -300)).manhattanLength() <= 4;
  })) << (after ? after->x() : -1)
      << "," << (after ? after->y() : -1);
}

// The user selects a word of the error line with the pointer and types Ctrl+C: the bar borrows the
// keyboard from the program being recorded while the text is selected, the word is on the
// clipboard and the program gets no key; a press on a chip drops the selection and gives the
// program its keyboard back. A chip clicked, or the bar dragged, never moves the keyboard.
TEST_F(CaptureBarX11, ALabelSelectedWithThePointerIsCopiedWithCtrlC) {
  using testing::focused_window;
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) GTEST_SKIP() << "no XTest";
  const auto fixture = vexil_capture::testing::X11Fixture::open();
  const bool managed = fixture && fixture->window_manager_running();
  vexil_capture::testing::FixtureWindow program(300, 200, 500, 300, "Program being recorded", 1);
  program.activate();
  ASSERT_TRUE(wait_for([&] { return focused_window() == program.id(); }));
  app_->last_error = std::string("Select an area to record first");
  CaptureBarView* bar = open(*app_);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_for([&] { return bar->isVisible() && x11::window_origin_on_root(bar); }));
  // The bar's opening leaves the keyboard with the program once the window manager has mapped it.
  ASSERT_TRUE(wait_for([&] { return focused_window() == program.id(); }))
      << "the bar kept the keyboard it was opened with";
  QWidget* error = nullptr;
  ASSERT_TRUE(
      wait_for([&] { return (error = bar->findChild<QWidget*>(QStringLiteral("bar-error"))); }));
  auto* line = error->findChild<text::selectable::SelectableText*>();
  ASSERT_NE(line, nullptr);
  auto* chip = bar->findChild<QToolButton*>(QStringLiteral("cap-shot"));
  ASSERT_NE(chip, nullptr);
  auto* settings = bar->findChild<QToolButton*>(QStringLiteral("bar-settings"));
  ASSERT_NE(settings, nullptr);
  const auto bar_window = uint32_t(bar->winId());

  testing::real_click(input, chip, chip->rect().center());
  run_for(150);
  EXPECT_EQ(focused_window(), program.id()) << "a chip click leaves the keyboard alone";
  // Dragged by the free part of its tray, left of Settings.
  const QPoint free_part = settings->mapTo(bar, QPoint(-24, settings->height() / 2));
  testing::real_drag(input, bar, free_part, free_part + QPoint(-30, -20));
  run_for(150);
  EXPECT_EQ(focused_window(), program.id()) << "a drag of the bar leaves the keyboard alone";

  const int y = line->height() / 2;
  const int word = QFontMetrics(line->font()).horizontalAdvance(QStringLiteral("Select"));
  testing::real_drag(input, line, QPoint(0, y), QPoint(word + 1, y));
  ASSERT_TRUE(wait_for([&] { return focused_window() == bar_window; }))
      << "the bar has the keyboard while its text is selected";
  program.drain(std::chrono::milliseconds(20));
  const size_t program_keys = program.key_presses().size();
  testing::real_copy(input);
  EXPECT_EQ(testing::clipboard_text(), QStringLiteral("Select"));
  program.drain(std::chrono::milliseconds(50));
  EXPECT_EQ(program.key_presses().size(), program_keys) << "Ctrl+C went to the program";

  // A press on a chip drops the selection; the program types again.
  testing::real_click(input, chip, chip->rect().center());
  EXPECT_TRUE(wait_for([&] { return focused_window() == program.id(); }));
  EXPECT_FALSE(text::selectable::selected_label().has_value());
  input.chord({0x78});  // x
  input.sync();
  program.drain(std::chrono::milliseconds(100));
  EXPECT_GT(program.key_presses().size(), program_keys) << "the program's keys reach it again";

  // A click in the program while the text is selected: the window manager gives it the keyboard,
  // which stays there.
  if (managed) {
    testing::real_drag(input, line, QPoint(0, y), QPoint(word + 1, y));
    ASSERT_TRUE(wait_for([&] { return focused_window() == bar_window; }));
    input.move_pointer(400, 300);
    input.button(1);
    input.sync();
    EXPECT_TRUE(wait_for([&] { return focused_window() == program.id(); }));
    run_for(200);
    EXPECT_EQ(focused_window(), program.id());
  }
  text::selectable::clear_label_selection();
  app_->last_error.reset();
}

// The screen changes size under the bar: it moves to the new bottom edge, and back again.
TEST_F(CaptureBarX11, FollowsTheScreenWhenItChangesSize) {
  CaptureBarView* bar = open(*app_);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_for([&] { return bar->isVisible() && x11::window_origin_on_root(bar); }));
  std::optional<QPointF> at;
  auto lands_on = [&](int screen_width, int screen_height) {
    const PointF want = bar_origin(0, 0, screen_width, screen_height, bar->width(), bar->height());
    return wait_for([&] {
      at = x11::window_origin_on_root(bar);
      return at && std::abs(at->x() - want.x) <= 1 && std::abs(at->y() - want.y) <= 1;
    });
  };
  ASSERT_TRUE(lands_on(1920, 1080));
  {
    ResizedScreen smaller(1600, 900);
    ASSERT_TRUE(smaller.ok()) << "the server cannot change the screen's size";
    ASSERT_TRUE(wait_for(
        [] { return QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1600, 900); }));
    EXPECT_TRUE(lands_on(1600, 900)) << (at ? at->x() : -1) << "," << (at ? at->y() : -1);
  }
  ASSERT_TRUE(wait_for(
      [] { return QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1920, 1080); }));
  EXPECT_TRUE(lands_on(1920, 1080)) << (at ? at->x() : -1) << "," << (at ? at->y() : -1);
}

// A framebuffer resized alone (no mode of the new size: Qt's screen keeps its old size) takes the
// bar to the bottom of what the root window still shows, and back once it grows again.
TEST_F(CaptureBarX11, FollowsTheRootWhenOnlyTheFramebufferChanges) {
  CaptureBarView* bar = open(*app_);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_for([&] { return bar->isVisible() && x11::window_origin_on_root(bar); }));
  std::optional<QPointF> at;
  auto lands_on = [&](int screen_width, int screen_height) {
    const PointF want = bar_origin(0, 0, screen_width, screen_height, bar->width(), bar->height());
    return wait_for([&] {
      at = x11::window_origin_on_root(bar);
      return at && std::abs(at->x() - want.x) <= 1 && std::abs(at->y() - want.y) <= 1;
    });
  };
  auto xrandr = [](const QStringList& args) { return QProcess::execute("xrandr", args); };
  ASSERT_TRUE(lands_on(1920, 1080));
  // xrandr fails to give the output back a mode that no longer fits, and says so: the
  // framebuffer is smaller all the same.
  if (xrandr({"--fb", "1280x720"}) < 0) GTEST_SKIP() << "no xrandr";
  const bool smaller = wait_for([] {
    const auto root = x11::root_window_rect();
    return root && root->width() == 1280;
  });
  const bool moved = smaller && lands_on(1280, 720);
  xrandr({"--fb", "1920x1080"});
  xrandr({"--output", "screen", "--mode", "1920x1080"});
  ASSERT_TRUE(smaller) << "the framebuffer did not change";
  EXPECT_TRUE(moved) << (at ? at->x() : -1) << "," << (at ? at->y() : -1);
  EXPECT_TRUE(lands_on(1920, 1080)) << (at ? at->x() : -1) << "," << (at ? at->y() : -1);
}

// Our own window with the keyboard (a tall History, Settings) is not covered by the bar where
// they overlap; moved clear of it, or gone, the bar is on top again.
TEST_F(CaptureBarX11, StepsUnderOurActiveWindowWhereTheyOverlap) {
  CaptureBarView* bar = open(*app_);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_for([&] { return bar->isVisible() && x11::window_origin_on_root(bar); }));
  auto on_top = [&] { return bar->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
  ASSERT_TRUE(on_top());
  auto tall = std::make_unique<QWidget>();
  tall->setWindowTitle(QStringLiteral("Tall window of ours"));
  tall->setGeometry(bar->x() - 40, 60, bar->width() + 80, bar->y() + bar->height() - 20);
  tall->show();
  x11::force_window_front(tall.get());
  ASSERT_TRUE(wait_for([&] { return tall->isActiveWindow(); }));
  EXPECT_TRUE(wait_for([&] { return !on_top(); }));
  EXPECT_TRUE(wait_for([&] {
    return x11::bottom_to_top({tall.get(), bar}) == std::vector<QWidget*>{bar, tall.get()};
  })) << "the window stands over the bar";

  tall->setGeometry(100, 60, 400, 300);
  EXPECT_TRUE(wait_for([&] { return on_top(); })) << "clear of the bar, the bar is on top";
  tall->setGeometry(bar->x() - 40, 60, bar->width() + 80, bar->y() + bar->height() - 20);
  EXPECT_TRUE(wait_for([&] { return !on_top(); }));
  // Off the screen for a still meanwhile, the bar comes back as it is now: on top.
  const std::vector<uint64_t> held = x11::hide_for_still({bar});
  tall.reset();
  EXPECT_TRUE(wait_for([&] { return on_top(); })) << "the window gone, the bar is on top";
  for (uint64_t id : held) x11::end_hide_for_still(id);
  x11::map_windows({bar});
  EXPECT_TRUE(wait_for([&] { return x11::window_mapped(bar) && asked_above(bar); }));
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::capture_bar
