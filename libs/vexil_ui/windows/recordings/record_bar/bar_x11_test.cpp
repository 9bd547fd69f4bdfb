// The record bar, its saved notice and the area guide on a real X server: the bar lands 28 above
// the bottom of the primary screen's work area and never takes the keyboard; the guide around a
// recorded area is never managed and has an empty input shape, so a click on it reaches the window
// below; a counter selected with the pointer is copied by Ctrl+C typed on the keyboard; the bar
// dragged by its empty space follows the pointer, also with no window manager to take the move; the
// speaker notes step under Settings while it is worked in. With VEXIL_SHOTS_DIR set, the screen is
// saved in each phase, light and dark, en-US and zh-CN.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/real_input.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/area_frame/area_frame_view.h"
#include "vexil_ui/windows/recordings/area_recording/export_job.h"
#include "vexil_ui/windows/recordings/record_bar/record_bar_view.h"
#include "vexil_ui/windows/recordings/record_bar/saved_toast.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::record_bar {
namespace {

using state::RecordPhase;

using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

struct WindowFacts {
  bool override_redirect = false;
  int input_rectangles = -1;
};

WindowFacts facts(WId window) {
  WindowFacts out;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const auto id = xcb_window_t(window);
  if (auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr)) {
    out.override_redirect = attrs->override_redirect != 0;
    std::free(attrs);
  }
  if (auto* shape = xcb_shape_get_rectangles_reply(
          c, xcb_shape_get_rectangles(c, id, XCB_SHAPE_SK_INPUT), nullptr)) {
    out.input_rectangles = int(shape->rectangles_len);
    std::free(shape);
  }
  xcb_disconnect(c);
  return out;
}

struct X11First {
  X11First() { testing::x11_qt_app(); }
};

class RecordBarX11 : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  void SetUp() override { i18n::manager::init(std::string("en-US")); }
  void TearDown() override {
    flow::close_area_guide(*app_);
    if (!app_->record_bar_window.isNull()) app_->record_bar_window->close();
    app_->record_bar_window.clear();
    i18n::manager::init(std::string("en-US"));
    run_for(50);
  }
  RecordBarView* bar() { return qobject_cast<RecordBarView*>(app_->record_bar_window.data()); }

  X11First first_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
};

TEST_F(RecordBarX11, BarAboveTheBottomAndAClickThroughGuideAroundTheArea) {
  app_->phase = RecordPhase::Recording;
  app_->resumed_at = std::chrono::steady_clock::now();
  app_->settings.last_source = vexil_app::settings::RecordSource::Area;
  app_->settings.last_area = vexil_app::settings::CaptureArea{100, 50, 400, 300};
  flow::open_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  auto* guide =
      qobject_cast<recordings::area_frame::AreaFrameView*>(app_->area_guide_window.data());
  ASSERT_NE(guide, nullptr) << "spawning the bar opens the guide";
  ASSERT_TRUE(wait_for([&] { return bar()->isVisible() && guide->isVisible(); }));
  const QRect d = QGuiApplication::primaryScreen()->geometry();
  std::optional<QPointF> at;
  ASSERT_TRUE(wait_for([&] {
    at = x11::window_origin_on_root(bar());
    return at && std::abs(at->y() - (d.bottom() + 1 - 56 - 28)) <= 1;
  })) << (at ? at->y() : -1);
  EXPECT_FALSE(bar()->isActiveWindow());
  const WindowFacts f = facts(guide->winId());
  EXPECT_TRUE(f.override_redirect);
  EXPECT_EQ(f.input_rectangles, 0) << "clicks go through the guide";
  EXPECT_EQ(guide->geometry(), QRect(96, 24, 408, 330));
}

// A panel along the bottom (40 rows reserved by its strut): the bar stands 28 above the panel,
// not on it, and the speaker notes beside the bar end above it too.
TEST_F(RecordBarX11, TheBarAndTheNotesStayInTheWorkAreaAboveAPanel) {
  auto fx = vexil_capture::testing::X11Fixture::open();
  ASSERT_NE(fx, nullptr);
  const auto panel = fx->window(0, 1040, 1920, 40, 0x202020);
  fx->set_u32_list(panel, "_NET_WM_STRUT_PARTIAL", "CARDINAL",
                   {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919});
  fx->sync();
  app_->settings.recording.show_speaker_notes = true;
  app_->phase = RecordPhase::Recording;
  app_->resumed_at = std::chrono::steady_clock::now();
  flow::open_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  std::optional<QPointF> at;
  ASSERT_TRUE(wait_for([&] {
    at = x11::window_origin_on_root(bar());
    return bar()->isVisible() && at && std::abs(at->y() + bar()->height() - (1040 - 28)) <= 1;
  })) << (at ? at->y() : -1);
  flow::open_speaker_notes(*app_);
  QWidget* notes = app_->speaker_notes_window.data();
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(wait_for([&] {
    const auto n = x11::window_origin_on_root(notes);
    return notes->isVisible() && n && n->y() + notes->height() <= 1040;
  }));
  notes->close();
  fx->destroy_all();
  run_for(50);
}

// Settings brought forward over the speaker notes: the notes, above every other window, step
// under it while the user works in it, and stand above it again once the user clicks into them.
TEST_F(RecordBarX11, TheNotesStandUnderSettingsWhileTheUserWorksInIt) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) GTEST_SKIP() << "no XTest";
  app_->settings.recording.show_speaker_notes = true;
  app_->phase = RecordPhase::Recording;
  app_->resumed_at = std::chrono::steady_clock::now();
  flow::open_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  flow::open_speaker_notes(*app_);
  QPointer<QWidget> notes = app_->speaker_notes_window.data();
  ASSERT_FALSE(notes.isNull());
  ASSERT_TRUE(wait_for([&] { return notes->isVisible() && x11::window_origin_on_root(notes); }));
  flow::open_settings(*app_);
  QPointer<QWidget> settings = app_->settings_window.data();
  ASSERT_FALSE(settings.isNull());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
  const QPoint over = notes->frameGeometry().center();
  settings->move(over - QPoint(settings->width() / 2, settings->height() / 2));
  ASSERT_TRUE(wait_for([&] { return settings->frameGeometry().contains(over); }));
  settings->raise();
  settings->activateWindow();
  auto lowest = [&] { return x11::bottom_to_top({notes.data(), settings.data()}).front(); };
  EXPECT_TRUE(wait_for([&] { return settings->isActiveWindow() && lowest() == notes; }))
      << "the notes cover Settings";
  // For a person to look at: VEXIL_SHOTS_DIR set.
  if (const char* dir = std::getenv("VEXIL_SHOTS_DIR")) {
    run_for(300);
    const std::string command = "import -window root '" + std::string(dir) + "/notes-under.png'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
  }

  // Moved mostly aside and clicked into where Settings does not cover them, the notes are above
  // Settings again.
  notes->move(settings->frameGeometry().topLeft() + QPoint(-notes->width() * 2 / 3, 40));
  run_for(200);
  testing::real_click(input, notes, QPoint(notes->width() / 6, notes->height() / 2));
  EXPECT_TRUE(wait_for([&] { return lowest() == settings; })) << "the notes stay under Settings";
  settings->close();
  notes->close();
  app_->speaker_notes_window.clear();
  run_for(50);
}

TEST_F(RecordBarX11, DraggedByItsEmptySpaceItFollowsThePointer) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) GTEST_SKIP() << "no XTest";
  app_->phase = RecordPhase::Recording;
  app_->resumed_at = std::chrono::steady_clock::now();
  flow::open_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  ASSERT_TRUE(wait_for([&] { return bar()->isVisible() && x11::window_origin_on_root(bar()); }));
  run_for(200);  // where it lands
  const std::optional<QPointF> before = x11::window_origin_on_root(bar());
  const std::optional<QPoint> empty = testing::empty_point(bar());
  ASSERT_TRUE(before && empty);
  testing::real_slow_drag(input, bar(), *empty, *empty + QPoint(-200, -300));
  std::optional<QPointF> after;
  EXPECT_TRUE(wait_for([&] {
    after = x11::window_origin_on_root(bar());
    return after &&
           (after->toPoint() - before->toPoint() - QPoint(-200, -300)).manhattanLength() <= 4;
  })) << (after ? after->x() : -1)
      << "," << (after ? after->y() : -1);
}

// Paused, the user double-clicks the clock and types Ctrl+C: the clock's text is on the clipboard,
// typed into the bar, which has the keyboard while the text is selected; a press on a button
// drops it and the program being recorded has the keyboard again, as it has when the bar goes
// while its text is selected. The button clicked with nothing selected leaves the keyboard alone.
TEST_F(RecordBarX11, ACounterSelectedWithThePointerIsCopiedWithCtrlC) {
  using testing::focused_window;
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) GTEST_SKIP() << "no XTest";
  vexil_capture::testing::FixtureWindow program(300, 200, 500, 300, "Program being recorded", 1);
  program.activate();
  ASSERT_TRUE(wait_for([&] { return focused_window() == program.id(); }));
  app_->phase = RecordPhase::Paused;
  app_->active_ms = 3'723'000;
  flow::open_record_bar(*app_);
  ASSERT_NE(bar(), nullptr);
  ASSERT_TRUE(wait_for([&] { return bar()->isVisible() && x11::window_origin_on_root(bar()); }));
  run_for(300);
  auto* pause = bar()->findChild<QToolButton*>(QStringLiteral("bar-pause"));
  ASSERT_NE(pause, nullptr);
  testing::real_click(input, pause, pause->rect().center());
  run_for(150);
  EXPECT_EQ(focused_window(), program.id()) << "a button click leaves the keyboard alone";

  app_->phase = RecordPhase::Paused;
  app_->notify();
  run_for(150);
  auto* clock =
      bar()->findChild<text::selectable::SelectableText*>(QStringLiteral("record-bar-clock"));
  ASSERT_NE(clock, nullptr);
  ASSERT_EQ(clock->text(), "1:02:03");
  const QPoint at(4, clock->height() / 2);
  testing::real_click(input, clock, at);
  input.button(1);
  input.sync();
  ASSERT_TRUE(wait_for([&] { return focused_window() == uint32_t(bar()->winId()); }))
      << "the bar has the keyboard while its text is selected";
  testing::real_copy(input);
  EXPECT_EQ(testing::clipboard_text(), QStringLiteral("1:02:03"));

  // A press on a button drops the selection (the button still works).
  pause = bar()->findChild<QToolButton*>(QStringLiteral("bar-pause"));
  ASSERT_NE(pause, nullptr);
  testing::real_click(input, pause, pause->rect().center());
  EXPECT_TRUE(wait_for([&] { return focused_window() == program.id(); }));
  EXPECT_FALSE(text::selectable::selected_label().has_value());
  app_->phase = RecordPhase::Paused;
  app_->notify();
  run_for(150);
  clock = bar()->findChild<text::selectable::SelectableText*>(QStringLiteral("record-bar-clock"));
  ASSERT_NE(clock, nullptr);

  // Selected again, the bar goes (the take ends): the program has the keyboard back.
  testing::real_click(input, clock, at);
  input.button(1);
  input.sync();
  ASSERT_TRUE(wait_for([&] { return focused_window() == uint32_t(bar()->winId()); }));
  bar()->close();
  EXPECT_TRUE(wait_for([&] { return focused_window() == program.id(); }));
  text::selectable::clear_label_selection();
}

// On two monitors (xrandr --setmonitor on the one screen) the bar of an area stands at the bottom
// of the area's monitor, whose window it keeps after its first sizing, and above a dock's strut
// along the bottom of both (Qt's available geometry with several monitors is the whole monitor).
TEST_F(RecordBarX11, TheBarOfAnAreaStandsOnTheAreasMonitor) {
  const auto xrandr = [](const QStringList& args) {
    return QProcess::execute(QStringLiteral("xrandr"), args) == 0;
  };
  ASSERT_TRUE(xrandr({"--setmonitor", "VexilBarLeft", "960/254x1080/286+0+0", "screen"}) &&
              xrandr({"--setmonitor", "VexilBarRight", "960/254x1080/286+960+0", "none"}));
  struct Monitors {
    std::function<bool(const QStringList&)> run;
    ~Monitors() {
      run({"--delmonitor", "VexilBarRight"});
      run({"--delmonitor", "VexilBarLeft"});
      // The suites after start from the one screen as it was.
      wait_for([] { return QGuiApplication::screens().size() == 1; });
    }
  } monitors{xrandr};
  // Qt learns of the second monitor before it has the final geometry of both: the wait is for
  // the two halves, not for the count.
  ASSERT_TRUE(wait_for([] {
    const auto screens = QGuiApplication::screens();
    return screens.size() == 2 &&
           std::any_of(screens.begin(), screens.end(),
                       [](const QScreen* s) { return s->geometry() == QRect(0, 0, 960, 1080); }) &&
           std::any_of(screens.begin(), screens.end(),
                       [](const QScreen* s) { return s->geometry() == QRect(960, 0, 960, 1080); });
  }));
  auto fx = vexil_capture::testing::X11Fixture::open();
  ASSERT_NE(fx, nullptr);
  struct Case {
    int32_t area_x;
    bool dock;
  };
  for (const Case c : {Case{1200, false}, Case{1200, true}, Case{200, true}}) {
    SCOPED_TRACE(std::to_string(c.area_x) + (c.dock ? " with a dock" : ""));
    std::optional<xcb_window_t> dock;
    if (c.dock) {
      dock = fx->window(0, 1040, 1920, 40, 0x202020);
      fx->set_u32_list(*dock, "_NET_WM_STRUT_PARTIAL", "CARDINAL",
                       {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919});
      fx->sync();
    }
    app_->phase = RecordPhase::Recording;
    app_->resumed_at = std::chrono::steady_clock::now();
    app_->settings.last_source = vexil_app::settings::RecordSource::Area;
    app_->settings.last_area = vexil_app::settings::CaptureArea{c.area_x, 300, 400, 300};
    flow::open_record_bar(*app_);
    ASSERT_NE(bar(), nullptr);
    const int bottom = c.dock ? 1040 : 1080;
    const int left = c.area_x >= 960 ? 960 : 0;
    std::optional<QPointF> at;
    EXPECT_TRUE(wait_for([&] {
      at = x11::window_origin_on_root(bar());
      return bar()->isVisible() && at && std::abs(at->y() - (bottom - bar()->height() - 28)) <= 1 &&
             at->x() >= left && at->x() + bar()->width() <= left + 960;
    })) << (at ? at->x() : -1)
        << "," << (at ? at->y() : -1);
    bar()->close();
    app_->record_bar_window.clear();
    if (dock) fx->destroy(*dock);
    fx->sync();
    run_for(50);
  }
}

// Not a check: pictures of the bar in each phase for a person to look at. Disabled in the test
// runs; run it with --gtest_also_run_disabled_tests --gtest_filter=RecordBarX11.* and
// VEXIL_SHOTS_DIR set.
TEST_F(RecordBarX11, DISABLED_ShotsForLooking) {
  const char* dir = std::getenv("VEXIL_SHOTS_DIR");
  if (dir == nullptr) GTEST_SKIP() << "VEXIL_SHOTS_DIR not set";
  app_->settings.last_source = vexil_app::settings::RecordSource::Display;
  app_->recorded_bytes = 48 * 1024 * 1024;
  app_->live_fps = 59.94f;
  app_->active_ms = 65000;
  for (const char* lang : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(lang));
    for (auto theme :
         {vexil_app::settings::ThemeMode::Light, vexil_app::settings::ThemeMode::Dark}) {
      app_->settings.general.theme = theme;
      for (auto style : {vexil_app::settings::RecordBarStyle::Compact,
                         vexil_app::settings::RecordBarStyle::Labeled}) {
        app_->settings.recording.bar_style = style;
        for (RecordPhase phase : {RecordPhase::Countdown, RecordPhase::Starting,
                                  RecordPhase::Recording, RecordPhase::Paused}) {
          app_->phase = phase;
          app_->countdown_left = 3;
          app_->resumed_at = std::chrono::steady_clock::now();
          app_->disk_warning.reset();
          if (phase == RecordPhase::Paused)
            app_->disk_warning = state::DiskWarning{"800.0 MB", 4, false};
          if (app_->record_bar_window.isNull()) flow::open_record_bar(*app_);
          app_->notify();
          run_for(150);
          ASSERT_NE(bar(), nullptr);
          const QString name =
              QStringLiteral("%1/bar-%2-%3-%4-%5.png")
                  .arg(QString::fromLocal8Bit(dir), QString::fromLatin1(lang))
                  .arg(theme == vexil_app::settings::ThemeMode::Dark ? "dark" : "light")
                  .arg(style == vexil_app::settings::RecordBarStyle::Labeled ? "labeled"
                                                                             : "compact")
                  .arg(QString::fromLatin1(state::phase_name(phase)));
          // The server's own picture of the screen, as a person would see it.
          const std::string command = "import -window root '" + name.toStdString() + "'";
          if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
        }
        bar()->close();
        app_->record_bar_window.clear();
        run_for(50);
      }
    }
  }
}

// The saved notices as a user reaches them: the pointer rests on the notice of a take's bundle
// and of an area clip's file, the notice waits past its time and names the file, and its "Show in
// Folder" clicked after eight seconds shows that file; left alone it goes by itself.
TEST(SavedToastX11, ARestingPointerKeepsTheNoticeAndItsButtonWorksAfterEightSeconds) {
  testing::x11_qt_app();
  testing::ScopedAppState app;
  i18n::manager::init(std::string("en-US"));
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  vexil_core::testing::TempDir dir("saved-toast-x11");
  std::filesystem::create_directory(dir / "Take.quorrel");
  std::ofstream(dir / "clip.gif") << "GIF89a";
  std::vector<QString> shown;
  const RevealServices reveal = reveal_services();
  reveal_services().show_items = [&](const QString& uri, std::function<void()>) {
    shown.push_back(uri);
    return true;
  };
  struct Case {
    const char* name;
    std::filesystem::path file;
    QString text;
    // Opens the notice the way the program does.
    std::function<void()> open;
  };
  const Case cases[] = {
      {"a take's bundle", dir / "Take.quorrel", QStringLiteral("Recording saved: Take"),
       [&] { open_saved_toast(dir / "Take.quorrel", true); }},
      {"an area clip", dir / "clip.gif", QStringLiteral("Recording saved: clip.gif"),
       [&] { area_recording::region_export_services().saved(dir / "clip.gif", true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    input.move_pointer(960, 300);
    input.sync();
    c.open();
    QElapsedTimer opened;
    opened.start();
    QPointer<QWidget> toast = saved_toast();
    ASSERT_FALSE(toast.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast, 5000));
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("record-saved-text"))->text(), c.text);
    auto* show = toast->findChild<QPushButton*>(QStringLiteral("record-saved-show"));
    ASSERT_NE(show, nullptr);
    // The pointer comes to rest on the notice's text, once it stands near the bottom of the
    // screen (where a window manager may first map it elsewhere), and stays there past the
    // notice's time.
    ASSERT_TRUE(vexil_ui::testing::wait_for(
        [&] { return toast->frameGeometry().top() > toast->screen()->geometry().center().y(); }));
    auto* label = toast->findChild<QLabel*>(QStringLiteral("record-saved-text"));
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
      const QPoint text = label->mapToGlobal(label->rect().center());
      input.move_pointer(text.x(), text.y());
      input.sync();
      QTest::qWait(50);
      return toast->frameGeometry().contains(QCursor::pos());
    }));
    ASSERT_TRUE(
        vexil_ui::testing::wait_for([&] { return opened.elapsed() > kSavedToastLifetimeMs + 1500; },
                                    kSavedToastLifetimeMs + 10000));
    ASSERT_FALSE(toast.isNull()) << "gone under a resting pointer";
    EXPECT_TRUE(toast->isVisible());
    const QPoint button = show->mapToGlobal(show->rect().center());
    input.move_pointer(button.x(), button.y());
    input.sync();
    QTest::qWait(100);
    input.button(1);
    input.sync();
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !shown.empty(); }));
    EXPECT_TRUE(shown[0].endsWith(QString::fromStdString("/" + c.file.filename().string())))
        << shown[0].toStdString();
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return toast.isNull(); }))
        << "the notice goes once used";
  }
  // Away from the pointer the notice goes by itself.
  input.move_pointer(960, 300);
  input.sync();
  QPointer<QWidget> alone = open_saved_toast(dir / "Take.quorrel", true);
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([&] { return alone.isNull(); }, kSavedToastLifetimeMs + 20000));
  reveal_services() = reveal;
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::record_bar
