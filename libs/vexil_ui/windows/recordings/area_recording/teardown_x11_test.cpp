// Every way out of an area recording gives back what the recording took: its key watch (a thread
// and an X connection), its timers, its frames and the window around the playback. Each way is
// taken twice after a first round that starts what stays for the life of the process (the
// pickers' global watch); with the worker pools emptied at each count, the threads, descriptors and
// windows of the X server made by this process are then as many as before.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/shell/lanes.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/question_answerer.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/recordings/area_recording/mini_view.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/playback/mini.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {
namespace teardown_test {

namespace sap = screenshots::area_picker;
namespace fs = std::filesystem;

size_t entries(const char* folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

// What this process holds: threads, descriptors, and the windows of the X server made on Qt's
// connection (all of them, and those mapped).
struct Held {
  std::multiset<std::string> thread_names;
  size_t threads = 0;
  size_t descriptors = 0;
  size_t windows = 0;
  size_t mapped = 0;
};

std::ostream& operator<<(std::ostream& out, const Held& h) {
  out << h.threads << " threads (";
  for (const auto& name : h.thread_names) out << name << ";";
  return out << "), " << h.descriptors << " descriptors, " << h.windows << " windows (" << h.mapped
             << " mapped)";
}

Held held_now(xcb_connection_t* c, xcb_window_t root) {
  Held h;
  h.threads = entries("/proc/self/task");
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    h.thread_names.insert(name);
  }
  h.descriptors = entries("/proc/self/fd");
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* ours = x11 != nullptr ? x11->connection() : nullptr;
  if (ours == nullptr) return h;
  const xcb_setup_t* setup = xcb_get_setup(ours);
  const uint32_t base = setup->resource_id_base, mask = setup->resource_id_mask;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (tree == nullptr) return h;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    if ((kids[i] & ~mask) != base) continue;
    ++h.windows;
    auto* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
    if (attrs != nullptr && attrs->map_state == XCB_MAP_STATE_VIEWABLE) ++h.mapped;
    std::free(attrs);
  }
  std::free(tree);
  return h;
}

class AreaRecordingTeardownX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::x11_qt_app();
    fixture_ = vexil_capture::testing::X11Fixture::open();
    ASSERT_NE(fixture_, nullptr);
  }
  static void TearDownTestSuite() { fixture_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(input_.ok());
    app_->settings.screenshot.picker_dwell_ms = 500;
    saved_ = region_export_services();
    region_export_services().toast = [](const QString&) {};
    region_export_services().saved = [](const fs::path&, bool) {};
    region_export_services().choose_path = [this](const fs::path&, const QString&) {
      return std::optional<fs::path>(dir_.path() / ("clip" + std::to_string(++saves_) + ".gif"));
    };
  }

  void TearDown() override {
    sap::playback::close_region_minis();
    sap::close_area_pickers(*app_);
    region_export_services() = saved_;
    QTest::qWait(50);
  }

  Held held() {
    // Windows closed meanwhile are deleted once the loop turns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The worker pools keep as many idle threads as the tasks of a busy moment overlapped, for
    // half a minute each: finished and emptied here, so only threads the take itself left count.
    EXPECT_TRUE(shell::finish_lanes(std::chrono::seconds(10)));
    return held_now(fixture_->conn().raw(), fixture_->conn().root());
  }

  void click_global(QPointF at) {
    input_.move_pointer(int(at.x()), int(at.y()));
    input_.sync();
    QTest::qWait(60);
    input_.button(1);
    input_.sync();
    QTest::qWait(120);
  }

  // Opens the picker, drags an area with a rest before the release, and presses the annotation
  // bar's record button; the recorder once frames come in, or null.
  // `frames`: how many frames to wait for (0 with grabs that fail from the start).
  RegionRecorder* start_recording(size_t frames) {
    sap::open_shot_area_picker(*app_, sap::ShotPickerMode::Area);
    if (!QTest::qWaitFor(
            [&] {
              return app_->shot_area_pickers.size() == 1 && !app_->shot_area_pickers[0].isNull() &&
                     app_->shot_area_pickers[0]->windowHandle() &&
                     app_->shot_area_pickers[0]->windowHandle()->isExposed();
            },
            5000))
      return nullptr;
    view_ = dynamic_cast<sap::ShotAreaPickerView*>(app_->shot_area_pickers[0].data());
    if (view_ == nullptr) return nullptr;
    input_.move_pointer(300, 200);
    input_.sync();
    QTest::qWait(60);
    input_.button_down(1);
    input_.sync();
    QTest::qWait(60);
    input_.move_pointer(700, 500);
    input_.sync();
    if (!QTest::qWaitFor([&] { return view_->picker().annotation_on; }, 5000)) return nullptr;
    input_.button_up(1);
    input_.sync();
    if (!QTest::qWaitFor([&] { return sap::annotate::annotate_bar_visible(view_->picker()); },
                         3000))
      return nullptr;
    const auto sel = sap::selection_rect(view_->picker());
    if (!sel) return nullptr;
    const sap::PointF bar =
        sap::annotate::place_annotate_bar(*sel, float(view_->width()), float(view_->height()));
    for (const auto& b : sap::annotate::annotate_bar_buttons())
      if (b.id == "picker-annotate-record") click_global(QPointF(bar.x + b.x + 16, bar.y + 22));
    RegionRecorder* r = sap::region_recorder(*view_);
    if (r == nullptr || r->state() == nullptr) return nullptr;
    if (frames == 0) {
      // Nothing is recorded: no grab succeeds (one already under way is left out too).
      r->grab = [](const CaptureRect&) { return CaptureResult{}; };
      QTest::qWait(200);
      r->state()->rec.frames.clear();
      return r;
    }
    if (!QTest::qWaitFor([&] { return r->state() && r->state()->rec.frames.size() >= frames; },
                         10000))
      return nullptr;
    return r;
  }

  // Escape stops the take into playback, around which the panel becomes a window.
  bool stop_into_playback(RegionRecorder& r) {
    input_.chord({XK_Escape});
    input_.sync();
    return vexil_ui::testing::wait_for([&] {
      return r.state() && r.state()->phase == RegionPhase::Playback &&
             view_->picker().region_window.saved_origin.has_value() && view_->isVisible() &&
             view_->windowHandle() && view_->windowHandle()->isExposed();
    });
  }

  RegionPlayMiniView* mini() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = dynamic_cast<RegionPlayMiniView*>(w); m && m->isVisible()) return m;
    return nullptr;
  }

  // The pill's button `id` pressed with the pointer.
  bool press_mini(const std::string& id) {
    if (!QTest::qWaitFor([&] { return mini() != nullptr && mini()->windowHandle()->isExposed(); },
                         3000))
      return false;
    RegionPlayMiniView* m = mini();
    const MiniItem& item = id == m->layout().restore.id ? m->layout().restore : m->layout().close;
    if (item.id != id) return false;
    const QPoint at = m->mapToGlobal(
        QPoint(int(item.rect.x + item.rect.width / 2), int(item.rect.y + item.rect.height / 2)));
    click_global(at);
    return true;
  }

  // No picker is left, nor the pill.
  bool all_closed() {
    return vexil_ui::testing::wait_for([&] {
      return app_->shot_area_pickers.empty() && mini() == nullptr &&
             (view_.isNull() || !view_->isVisible());
    });
  }

  // Takes `way_out` once to warm up, then twice more; what the process holds is as before.
  void check_gives_back(const std::function<void(RegionRecorder&)>& way_out, size_t frames = 3) {
    auto once = [&] {
      RegionRecorder* r = start_recording(frames);
      ASSERT_NE(r, nullptr);
      way_out(*r);
      ASSERT_TRUE(all_closed()) << app_->shot_area_pickers.size() << " pickers listed, the pill "
                                << (mini() ? "open" : "closed") << ", the panel "
                                << (view_.isNull()       ? "gone"
                                    : view_->isVisible() ? "shown"
                                                         : "hidden");
    };
    once();
    if (HasFatalFailure()) return;
    const Held before = held();
    for (int round = 0; round < 2; ++round) {
      once();
      if (HasFatalFailure()) return;
    }
    Held after;
    // A thread joins, a window goes, once the loop has turned: waited for, not slept, and long
    // enough for a machine busy with other suites.
    (void)QTest::qWaitFor(
        [&] {
          after = held();
          return after.threads <= before.threads && after.descriptors <= before.descriptors &&
                 after.windows <= before.windows && after.mapped <= before.mapped;
        },
        20000);
    EXPECT_LE(after.threads, before.threads) << before << " then " << after;
    EXPECT_LE(after.descriptors, before.descriptors) << before << " then " << after;
    EXPECT_LE(after.windows, before.windows) << before << " then " << after;
    EXPECT_LE(after.mapped, before.mapped) << before << " then " << after;
  }

  static inline std::unique_ptr<vexil_capture::testing::X11Fixture> fixture_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
  vexil_capture::testing::XTestInput input_;
  vexil_core::testing::TempDir dir_;
  RegionExportServices saved_;
  QPointer<sap::ShotAreaPickerView> view_;
  int saves_ = 0;
};

TEST_F(AreaRecordingTeardownX11, EscapeToThePillAndItsCloseGiveEverythingBack) {
  check_gives_back([this](RegionRecorder& r) {
    ASSERT_TRUE(stop_into_playback(r));
    // Escape in playback: the clip waits behind the pill; its x asks, Discard ends it.
    QTest::keyClick(view_, Qt::Key_Escape);
    ASSERT_TRUE(press_mini("region-mini-close"));
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return mini() && mini()->asking(); }));
    ASSERT_TRUE(press_mini("region-mini-discard"));
  });
}

TEST_F(AreaRecordingTeardownX11, TheWindowManagersCloseGivesEverythingBack) {
  check_gives_back([this](RegionRecorder& r) {
    ASSERT_TRUE(stop_into_playback(r));
    // A close the window gets from elsewhere than its user (a window manager's own close steps
    // the clip aside into the pill instead, whose road the Escape test takes).
    ASSERT_NE(view_->windowHandle(), nullptr);
    view_->windowHandle()->close();
  });
}

TEST_F(AreaRecordingTeardownX11, SavingWithReturnThenClosingTheSavedClipGivesEverythingBack) {
  check_gives_back([this](RegionRecorder& r) {
    ASSERT_TRUE(stop_into_playback(r));
    const int saved = saves_;
    // The save dialog, and Return for its default button, Save.
    r.play(kOpenExport);
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r.dialog().has_value(); }));
    QTest::keyClick(view_, Qt::Key_Return);
    ASSERT_TRUE(vexil_ui::testing::wait_for(
        [&] {
          return saves_ > saved && r.state() && !r.state()->exp.exporting &&
                 fs::exists(dir_.path() / ("clip" + std::to_string(saves_) + ".gif"));
        },
        60000));
    // The clip is in a file: the pill's x closes at once.
    QTest::keyClick(view_, Qt::Key_Escape);
    ASSERT_TRUE(press_mini("region-mini-close"));
  });
}

TEST_F(AreaRecordingTeardownX11, TheToolbarsCloseAndARefusedTakeGiveEverythingBack) {
  // Back at the selection, Escape closes the picker.
  auto close_picker = [this] {
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
      return sap::region_recorder(*view_) == nullptr || !sap::region_recorder(*view_)->active();
    }));
    view_->activateWindow();
    QTest::keyClick(view_, Qt::Key_Escape);
  };
  // The toolbar's close while recording throws the take away, once the user says so.
  check_gives_back([&](RegionRecorder& r) {
    testing::QuestionAnswerer discard("region-discard-ask", "region-discard-ask-discard");
    r.dispatch(kExitRegionRecording, 0);
    close_picker();
  });
  // A take without a frame is refused at its stop (with a notice), back to the record bar.
  check_gives_back(
      [&](RegionRecorder& r) {
        r.dispatch(kStartStop, 0);
        ASSERT_TRUE(r.state() && r.state()->phase == RegionPhase::Idle);
        r.dispatch(kExitRegionRecording, 0);
        close_picker();
      },
      0);
}

}  // namespace teardown_test
}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording
