// Dialogs and choosers around the pickers, without a display: dialogs leave the screen while a
// picker is up and come back after, a chooser asked for meanwhile waits, and a picker left alone
// for a minute counts as stale until someone touches it.
#include "vexil_ui/windows/shared/dialog_hold.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/shared/choosers.h"
#include "vexil_ui/windows/shared/pickers/watch.h"

namespace vexil_ui::windows {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

std::chrono::steady_clock::time_point g_now{};
std::chrono::steady_clock::time_point fake_now() { return g_now; }

struct HoldTest : ::testing::Test {
  HoldTest() {
    testing::qt_app();
    picker_hold::set_clock(&fake_now);
    choosers::forget_choices();
  }
  ~HoldTest() override {
    picker_hold::set_clock(nullptr);
    choosers::set_chooser(std::nullopt);
    delete picker.data();
    // The hold lets go of what it kept: its watch sees no picker and stops.
    if (QTimer* w = watch()) {
      EXPECT_TRUE(testing::wait_for([&] { return !w->isActive(); }));
    }
  }

  // The timer that looks for the last picker to close.
  static QTimer* watch() {
    return qApp->findChild<QTimer*>(QStringLiteral("vexil-picker-watch"),
                                    Qt::FindDirectChildrenOnly);
  }
  // Waits until the watch has looked at the pickers once more.
  static void watch_looks() {
    QTimer* w = watch();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isActive());
    QSignalSpy looks(w, &QTimer::timeout);
    EXPECT_TRUE(testing::wait_for([&] { return !looks.isEmpty(); }));
  }

  // An area picker panel on screen, listed in the state as the opener lists it.
  void open_picker() {
    picker = new QWidget;
    picker->show();
    (*app).shot_area_pickers.emplace_back(picker.data());
  }

  testing::ScopedAppState app;
  QPointer<QWidget> picker;
};

TEST_F(HoldTest, DialogsLeaveWhilePickerIsUpAndComeBackAfter) {
  QDialog dialog;
  dialog.show();
  QWidget plain;  // an ordinary window is not ours to hold
  plain.show();
  open_picker();
  picker_hold::hold_dialogs();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(plain.isVisible());
  EXPECT_EQ(picker_hold::held_dialogs(), 1u);
  watch_looks();
  EXPECT_FALSE(dialog.isVisible()) << "still held while the picker is up";
  picker->hide();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return dialog.isVisible(); }));
  EXPECT_EQ(picker_hold::held_dialogs(), 0u);
}

TEST_F(HoldTest, ChooserAskedForUnderAPickerWaitsForItToClose) {
  std::vector<choosers::Request> shown;
  choosers::set_chooser([&](const choosers::Request& r, choosers::Answer answer) {
    shown.push_back(r);
    answer(stdfs::path("/srv/pictures/a.png"));
  });
  open_picker();
  std::optional<stdfs::path> chosen;
  choosers::choose({choosers::Kind::OpenImage, "Choose", {}, {}}, {},
                   [&](std::optional<stdfs::path> p) { chosen = p; });
  watch_looks();
  EXPECT_TRUE(shown.empty()) << "no chooser under an open picker";
  (*app).shot_area_pickers.clear();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return chosen.has_value(); }));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(chosen, stdfs::path("/srv/pictures/a.png"));
}

TEST_F(HoldTest, PickerIsStaleAfterAMinuteUntouched) {
  g_now = std::chrono::steady_clock::time_point(100s);
  open_picker();
  picker_hold::hold_dialogs();
  g_now += 59s;
  EXPECT_FALSE(picker_hold::picker_stale());
  g_now += 2s;
  EXPECT_TRUE(picker_hold::picker_stale());
  EXPECT_EQ(picker_hold::untouched_for(), 61s);
  // Moving the pointer over it is a touch.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(picker.data(), &move);
  EXPECT_FALSE(picker_hold::picker_stale());
  g_now += 61s;
  EXPECT_TRUE(picker_hold::picker_stale());
  // A hidden (parked) panel is no open picker.
  picker->hide();
  EXPECT_FALSE(picker_hold::picker_stale());
}

// Counts the cancels; closes the open picker as the program's target does.
int g_cancels = 0;
class CountingTarget : public picker_watch::WatchTarget {
 public:
  explicit CountingTarget(state::AppState& app) : app_(app) {}
  void cancel_capture() override {
    ++g_cancels;
    for (auto& handle : app_.shot_area_pickers)
      if (handle) handle->hide();
    app_.shot_area_pickers.clear();
  }
  bool naming_window_open() override { return false; }
  bool dwell_to_open_pickers(dwell_kinds::DwellKind) override { return false; }
  bool offer_letter(char32_t) override { return false; }
  bool copy_color_under_cursor() override { return false; }
  void navigate(picker_monitors::NavKey, bool) override {}
  bool nothing_left() override { return true; }

 private:
  state::AppState& app_;
};

TEST_F(HoldTest, ACaptureCommandClosesAStalePickerFirstAndSaysSo) {
  g_cancels = 0;
  picker_watch::set_target_factory(
      [](state::AppState& a) -> std::unique_ptr<picker_watch::WatchTarget> {
        return std::make_unique<CountingTarget>(a);
      });
  g_now = std::chrono::steady_clock::time_point(1000s);
  open_picker();
  picker_hold::hold_dialogs();
  g_now += 30s;
  EXPECT_FALSE(picker_watch::close_stale_picker(*app, "CaptureArea")) << "in use 30 s ago";
  g_now += 31s;
  // Commands that capture nothing leave it alone.
  run::url_commands::handle(*app, "glimmet://open-history");
  EXPECT_EQ(g_cancels, 0);
  run::url_commands::handle(*app, "glimmet://capture-fullscreen");
  EXPECT_EQ(g_cancels, 1);
  bool said = false;
  for (const auto& line : shell::dlog::breadcrumbs())
    said |= line.find("picker: closed, untouched for 61 s, before CaptureFullscreen") !=
            std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_FALSE(picker_watch::close_stale_picker(*app, "CaptureArea")) << "none open now";
  picker_watch::set_target_factory(nullptr);
}

}  // namespace
}  // namespace vexil_ui::windows
