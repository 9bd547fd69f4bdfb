// Recording an area from the picker on an X server, end to end: a window that changes colour
// all the time, the area dragged over it, the bar's record button, three seconds, Stop, the
// start handle dragged to a third, Save, the dialog's format and Save, a chosen path; the file
// (GIF, then MP4) holds the kept range with changing frames.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_core/process.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/question_answerer.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_still.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/recordings/speaker_notes/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/playback/mini.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/area_picker/visibility.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {

namespace sap = screenshots::area_picker;
namespace fs = std::filesystem;
using testing::QuestionAnswerer;

std::string run(const char* program, const std::vector<std::string>& args) {
  auto out = vexil_core::process::system_runner().run(program, args);
  if (!out.ok() || !out.value().success()) return {};
  return out.value().stdout_text;
}

double duration_of(const fs::path& file) {
  const std::string text = run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                           "default=nw=1:nk=1", file.string()});
  return text.empty() ? -1 : std::atof(text.c_str());
}

// How many different pictures the file shows.
size_t distinct_frames(const fs::path& file) {
  std::istringstream lines(
      run("ffmpeg", {"-v", "error", "-i", file.string(), "-f", "framemd5", "-"}));
  std::set<std::string> hashes;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') hashes.insert(line.substr(line.rfind(',') + 1));
  return hashes.size();
}

QPointF centre(const BarRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

class RegionRecordX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::x11_qt_app();
    fixture_ = vexil_capture::testing::X11Fixture::open();
    ASSERT_NE(fixture_, nullptr);
    fixture_->window(0, 0, 1920, 1080, 0x303030);
    fixture_->sync();
  }
  // The suite's windows go with it: the suites after it find the screen as it was.
  static void TearDownTestSuite() { fixture_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(input_.ok());
    app_->settings.screenshot.picker_dwell_ms = 500;
    saved_ = region_export_services();
    region_export_services().toast = [this](const QString& t) {
      toasts_.push_back(t.toStdString());
    };
    region_export_services().saved = [this](const fs::path& file, bool) {
      toasts_.push_back("saved " + file.filename().string());
    };
    region_export_services().choose_path = [this](const fs::path&, const QString&) {
      return std::optional<fs::path>(dir_.path() / next_name_);
    };
    // The animating window under the area: a new colour every 60 ms.
    animated_ = fixture_->window(200, 120, 640, 460, 0x2080d0);
    fixture_->sync();
    auto* timer = new QTimer(&ticker_);
    QObject::connect(timer, &QTimer::timeout, [this] {
      static const uint32_t kColours[] = {0x2080d0, 0xd04020, 0x30b050, 0xe0c020, 0x8040c0};
      uint32_t pixel = kColours[++step_ % 5];
      xcb_connection_t* c = fixture_->conn().raw();
      xcb_change_window_attributes(c, animated_, XCB_CW_BACK_PIXEL, &pixel);
      xcb_clear_area(c, 0, animated_, 0, 0, 0, 0);
      xcb_flush(c);
    });
    timer->start(60);
  }

  void TearDown() override {
    // A clip left in the mini window goes with its window: no later test finds it on the screen.
    sap::playback::close_region_minis();
    sap::close_area_pickers(*app_);
    region_export_services() = saved_;
    xcb_destroy_window(fixture_->conn().raw(), animated_);
    // A still desktop a test laid under the area.
    if (still_ != 0) xcb_destroy_window(fixture_->conn().raw(), still_);
    fixture_->sync();
    QTest::qWait(50);
  }

  // `at` in the panel's points: the panel covers the display until playback makes it a window.
  void click(QPointF at) {
    at += offset_;
    input_.move_pointer(int(at.x()), int(at.y()));
    input_.sync();
    QTest::qWait(60);
    input_.button(1);
    input_.sync();
    QTest::qWait(120);
  }

  const ToolbarItem* play_item(RegionRecorder& r, const std::string& id) {
    if (!r.play_bar()) return nullptr;
    for (const auto& i : r.play_bar()->items)
      if (i.id == id) return &i;
    return nullptr;
  }

  // Save → the dialog in `format` → Save → the chosen path; the file once written.
  fs::path save_as(RegionRecorder& r, const std::string& format_chip, const std::string& name) {
    next_name_ = name;
    // Rectangles are copied out before each click: a click turns the event loop, whose paint lays
    // the bars out again and frees the items read here.
    const ToolbarItem* save = play_item(r, "play-save");
    if (save == nullptr) return {};
    const auto save_rect = save->rect;
    click(centre(save_rect));
    if (!QTest::qWaitFor([&] { return r.dialog().has_value(); }, 3000)) return {};
    std::optional<BarRect> chip_rect;
    for (const auto& chip : r.dialog()->chips)
      if (chip.id == format_chip) chip_rect = chip.rect;
    if (chip_rect) click(centre(*chip_rect));
    const auto go_rect = r.dialog()->save.rect;
    click(centre(go_rect));
    const fs::path path = dir_.path() / name;
    const bool done = QTest::qWaitFor(
        [&] { return fs::exists(path) && r.state() && !r.state()->exp.exporting; }, 60000);
    return done ? path : fs::path();
  }

  // Opens the picker, drags `from` (300, 200) to `to` (700, 500) with a rest before the release
  // and starts recording it; the recorder, or null.
  RegionRecorder* record_from_picker(sap::ShotAreaPickerView*& view, QPoint from = {300, 200},
                                     QPoint to = {700, 500}) {
    sap::open_shot_area_picker(*app_, sap::ShotPickerMode::Area);
    if (!QTest::qWaitFor(
            [&] {
              return app_->shot_area_pickers.size() == 1 && !app_->shot_area_pickers[0].isNull() &&
                     app_->shot_area_pickers[0]->windowHandle() &&
                     app_->shot_area_pickers[0]->windowHandle()->isExposed();
            },
            5000))
      return nullptr;
    view = dynamic_cast<sap::ShotAreaPickerView*>(app_->shot_area_pickers[0].data());
    if (view == nullptr) return nullptr;
    input_.move_pointer(from.x(), from.y());
    input_.sync();
    QTest::qWait(60);
    input_.button_down(1);
    input_.sync();
    QTest::qWait(60);
    input_.move_pointer((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    input_.sync();
    QTest::qWait(60);
    input_.move_pointer(to.x(), to.y());
    input_.sync();
    // Held still until the rest turns annotation on (the shortest rest the settings offer).
    if (!QTest::qWaitFor([&] { return view->picker().annotation_on; }, 5000)) return nullptr;
    input_.button_up(1);
    input_.sync();
    if (!QTest::qWaitFor([&] { return sap::annotate::annotate_bar_visible(view->picker()); }, 3000))
      return nullptr;
    const auto sel = sap::selection_rect(view->picker());
    if (!sel) return nullptr;
    const sap::PointF bar =
        sap::annotate::place_annotate_bar(*sel, float(view->width()), float(view->height()));
    for (const auto& b : sap::annotate::annotate_bar_buttons())
      if (b.id == "picker-annotate-record") click(QPointF(bar.x + b.x + 16, bar.y + 22));
    return sap::region_recorder(*view);
  }

  void stop_recording(RegionRecorder& r) {
    std::optional<BarRect> stop;
    for (const auto& i : r.toolbar().items)
      if (i.id == "region-rec") stop = i.rect;
    if (stop) click(centre(*stop));
  }

  // Over a grey desktop (nothing coloured there but the rings), a take with its keys and clicks
  // recorded once it holds frames; the recorder, or null.
  RegionRecorder* record_input_over_grey(sap::ShotAreaPickerView*& view) {
    still_ = fixture_->window(250, 150, 540, 400, 0x505050);
    fixture_->sync();
    RegionRecorder* r = record_from_picker(view);
    if (r == nullptr) return nullptr;
    r->dispatch(kToggleRecordInput, 0);
    if (!r->state()->record_input ||
        !QTest::qWaitFor([&] { return r->state()->rec.frames.size() >= 3; }, 10000))
      return nullptr;
    return r;
  }

  // Stop, the window around the playback, and the clip saved as the GIF `name`: the file, or
  // empty.
  fs::path stop_and_save_gif(RegionRecorder& r, sap::ShotAreaPickerView& view,
                             const std::string& name) {
    stop_recording(r);
    if (!QTest::qWaitFor([&] { return r.state()->phase == RegionPhase::Playback; }, 3000) ||
        !wait_for_region_window(view))
      return {};
    return save_as(r, "export-fmt-gif", name);
  }

  // Escape from the keyboard stops the take: its playback in the window around it.
  bool escape_to_playback_window(RegionRecorder& r, sap::ShotAreaPickerView& view) {
    input_.chord({XK_Escape});
    input_.sync();
    return vexil_ui::testing::wait_for([&] { return r.state()->phase == RegionPhase::Playback; }) &&
           wait_for_region_window(view);
  }

  // Waits for the panel to become the window around the playback; clicks then land in it.
  bool wait_for_region_window(sap::ShotAreaPickerView& view) {
    const bool reshaped = vexil_ui::testing::wait_for([&] {
      return view.picker().region_window.saved_origin.has_value() && view.isVisible() &&
             view.windowHandle() && view.windowHandle()->isExposed();
    });
    QTest::qWait(100);
    offset_ = QPointF(view.mapToGlobal(QPoint(0, 0)));
    return reshaped;
  }

  static inline std::unique_ptr<vexil_capture::testing::X11Fixture> fixture_;
  QPointF offset_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
  vexil_capture::testing::XTestInput input_;
  vexil_core::testing::TempDir dir_;
  RegionExportServices saved_;
  std::vector<std::string> toasts_;
  std::string next_name_;
  QObject ticker_;
  xcb_window_t animated_ = 0;
  xcb_window_t still_ = 0;
  uint32_t step_ = 0;
};

TEST_F(RegionRecordX11, RecordTrimAndSaveAsGifThenMp4) {
  // The drag rests before the release; the record button on the bar starts the clip.
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->state()->phase, RegionPhase::Recording);
  EXPECT_EQ(r->state()->capture_rect, (CaptureRect{300, 200, 400, 300}));

  // About three seconds at 8 frames a second.
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 24; }, 20000));
  const ToolbarItem* stop = nullptr;
  for (const auto& i : r->toolbar().items)
    if (i.id == "region-rec") stop = &i;
  ASSERT_NE(stop, nullptr);
  click(centre(stop->rect));
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->phase == RegionPhase::Playback; }));
  EXPECT_GE(r->state()->rec.frames.size(), 15u);  // 8 a second for about 3 s
  ASSERT_TRUE(wait_for_region_window(*view));

  // The start handle to a third of the timeline.
  ASSERT_TRUE(r->play_bar());
  BarRect track = r->play_bar()->track;
  track.x += float(offset_.x());
  track.y += float(offset_.y());
  input_.move_pointer(int(track.x), int(track.y + 2));
  input_.sync();
  QTest::qWait(60);
  input_.button_down(1);
  input_.sync();
  QTest::qWait(60);
  input_.move_pointer(int(track.x + track.width / 3), int(track.y + 2));
  input_.sync();
  QTest::qWait(60);
  input_.button_up(1);
  input_.sync();
  QTest::qWait(150);
  const KeptRange kept = kept_range(*r->state());
  EXPECT_NEAR(double(kept.start), double(kept.length) / 3, double(kept.length) / 20);
  const double kept_s = double(kept.end - kept.start) / 1000.0;
  // One frame interval: the rate's, or the longest gap the grabs left on a busy machine. The
  // file runs from the first kept frame to the last one shown for an interval, so it may fall
  // short of the range by the gap before its first and after its last frame.
  uint64_t gap_ms = 0;
  const auto& frames = r->state()->rec.frames;
  for (size_t i = 1; i < frames.size(); ++i)
    gap_ms = std::max(gap_ms, frames[i].t_ms - frames[i - 1].t_ms);
  auto expect_kept_length = [&](const fs::path& file) {
    const uint32_t fps = snap_region_fps(r->state()->options.format, r->state()->options.fps);
    const double interval = std::max(1.0 / double(fps), double(gap_ms) / 1000.0) + 0.01;
    const double d = duration_of(file);
    EXPECT_LE(d, kept_s + interval) << file;
    EXPECT_GE(d, kept_s - 2 * interval) << file;
  };

  const fs::path gif = save_as(*r, "export-fmt-gif", "clip.gif");
  ASSERT_FALSE(gif.empty());
  expect_kept_length(gif);
  // The window under the area changes colour every 60 ms: the clip holds more than one picture.
  // (On a busy machine the grabs can land on the same colour several times in a row.)
  EXPECT_GE(distinct_frames(gif), 2u);
  ASSERT_FALSE(toasts_.empty());
  EXPECT_EQ(toasts_.back(), "saved clip.gif");

  const fs::path mp4 = save_as(*r, "export-fmt-mp4", "clip.mp4");
  ASSERT_FALSE(mp4.empty());
  expect_kept_length(mp4);
  EXPECT_GE(distinct_frames(mp4), 2u);
  EXPECT_EQ(toasts_.back(), "saved clip.mp4");
  EXPECT_EQ(r->state()->phase, RegionPhase::Playback);
}

TEST_F(RegionRecordX11, PlaybackMakesThePanelAMovableWindowThatCoversTheDisplayAfter) {
  app_->settings.general.hide_dock_icon = true;
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 4; }));
  stop_recording(*r);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->phase == RegionPhase::Playback; }));
  ASSERT_TRUE(wait_for_region_window(*view));

  // The window manager frames and lists it by a title in the user's language; the program still
  // knows it by the overlay's name, its role.
  const std::string role = "Vexil Overlay " + std::to_string(view->picker_display());
  // The X window of now: Qt makes a new one for the window manager to frame.
  const auto on_server = [&] {
    for (const auto& w : vexil_capture::x11::list_client_windows(fixture_->conn()))
      if (w.id == view->windowHandle()->winId()) return std::pair(w.title, w.role);
    return std::pair<std::string, std::string>();
  };
  const auto shows = [&](const std::string& title) {
    return vexil_ui::testing::wait_for([&] { return on_server() == std::pair(title, role); });
  };
  EXPECT_TRUE(shows("Region Recording")) << on_server().first;
  const auto language = i18n::manager::language_setting();
  i18n::manager::apply("zh-CN");
  EXPECT_TRUE(shows("区域录制")) << on_server().first;
  i18n::manager::apply(language);

  // 400 × 300 chosen: 577 + 32 wide, 300 + 134 high; the area stays where it was on screen.
  EXPECT_EQ(view->geometry(), QRect(196, 160, 609, 434));
  EXPECT_EQ(sap::selection_rect(view->picker()), (sap::RectF{104, 40, 400, 300}));
  EXPECT_FALSE(view->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
  EXPECT_TRUE(app_->picker_activation);
  EXPECT_TRUE(app_->region_playback);
  EXPECT_FALSE(app_->dock_icon_hidden);  // shown while a recording plays back
  // The play bar lies inside the window.
  ASSERT_TRUE(r->play_bar());
  const BarRect track = r->play_bar()->track;
  EXPECT_GE(track.y, 40 + 300);
  EXPECT_LE(track.y + track.height, 434);

  // The user moves the window by (150, 80), then leaves area recording.
  view->move(view->pos() + QPoint(150, 80));
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return view->mapToGlobal(QPoint(0, 0)) == QPoint(346, 240); }));
  {
    // Leaving throws the clip away: the question comes first.
    QuestionAnswerer discard("region-discard-ask", "region-discard-ask-discard");
    r->dispatch(kExitRegionRecording, 0);
    EXPECT_EQ(discard.asked, 1);
  }
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return !view->picker().region_window.saved_origin && view->isVisible(); }));
  QTest::qWait(100);
  EXPECT_EQ(view->geometry(), QRect(0, 0, 1920, 1080));
  EXPECT_EQ(vexil_ui::windows::window_role(view).toStdString(), role);
  EXPECT_TRUE(view->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
  EXPECT_EQ(sap::selection_rect(view->picker()), (sap::RectF{450, 280, 400, 300}));
  EXPECT_FALSE(app_->region_playback);
  EXPECT_FALSE(app_->picker_activation);
  EXPECT_TRUE(app_->dock_icon_hidden);
  app_->settings.general.hide_dock_icon = false;
}

TEST_F(RegionRecordX11, RightClickKeepsTheClipAndEscapeInPlaybackKeepsItInTheMiniWindow) {
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->state()->phase, RegionPhase::Recording);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 5; }));
  // A right click on the dimmed desktop around the area.
  input_.move_pointer(100, 900);
  input_.sync();
  QTest::qWait(60);
  input_.button(3);
  input_.sync();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->phase == RegionPhase::Playback; }));
  EXPECT_GE(r->state()->rec.frames.size(), 4u);
  ASSERT_TRUE(wait_for_region_window(*view));
  // A cancel the pickers' watch relays (the same right click seen on the whole display) keeps
  // the clip in playback too.
  EXPECT_TRUE(view->take_cancel_from_watch());
  QTest::qWait(300);
  ASSERT_EQ(app_->shot_area_pickers.size(), 1u);
  ASSERT_FALSE(app_->shot_area_pickers[0].isNull());
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(r->state()->phase, RegionPhase::Playback);

  // Escape in playback: the panels leave the screen, and the clip waits in the mini window.
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !view->isVisible(); }));
  EXPECT_EQ(sap::region_recorder(*view), r);
  EXPECT_TRUE(r->state()->mini_open);
  EXPECT_EQ(r->state()->phase, RegionPhase::Playback);
  EXPECT_GE(r->state()->rec.frames.size(), 4u);

  // The area hotkey meanwhile, the clip's panels off the screen, goes on to the picker's opening
  // rather than being dropped as a picker already up.
  flow::reset_shot_hotkey_debounce();
  flow_.calls().clear();
  flow::dispatch_shot_hotkey(*app_, flow::ShotHotkey::Area);
  EXPECT_TRUE(std::any_of(flow_.calls().begin(), flow_.calls().end(), [](const std::string& c) {
    return c.starts_with("open_shot_area_picker_with");
  })) << "the hotkey was dropped";
  // That opening (the hotkey's, a link's) brings the clip back instead of opening over it and
  // throwing it away.
  sap::open_shot_area_picker(*app_, sap::ShotPickerMode::Area);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->isVisible(); }));
  EXPECT_FALSE(r->state()->mini_open);
  ASSERT_EQ(app_->shot_area_pickers.size(), 1u);
  EXPECT_EQ(app_->shot_area_pickers[0].data(), view);
  EXPECT_EQ(sap::region_recorder(*view), r);
  EXPECT_GE(r->state()->rec.frames.size(), 4u);

  // So do the window pickers of the screenshot road.
  QTest::keyClick(view, Qt::Key_Escape);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->mini_open; }));
  roads::ShotCaptureFlow().open_shot_window_picker(*app_);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->isVisible(); }));
  EXPECT_FALSE(r->state()->mini_open);
  EXPECT_TRUE(app_->shot_window_pickers.empty());
  EXPECT_EQ(sap::region_recorder(*view), r);
}

TEST_F(RegionRecordX11, NoKeyEndsATakeAndTwoEscapesKeepTheClip) {
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 3; }));
  flow_.calls().clear();
  // The picker's own keys: copy, save, save, a preset; the recorder has no use for them.
  for (const uint32_t key : {XK_c, XK_Return, XK_s, XK_5, XK_KP_Enter}) {
    const size_t frames = r->state()->rec.frames.size();
    input_.chord({key});
    input_.sync();
    // Still recording: new frames come in the same take.
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
      return r->state()->rec.frames.size() > frames + 1;
    })) << key;
    ASSERT_EQ(sap::region_recorder(*view), r) << key;
    EXPECT_EQ(r->state()->phase, RegionPhase::Recording) << key;
    EXPECT_TRUE(view->isVisible()) << key;
    EXPECT_TRUE(flow_.calls().empty()) << key << " " << flow_.calls().front();
  }
  // The first Escape stops into playback, the second keeps the clip in the mini window.
  input_.chord({XK_Escape});
  input_.sync();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->phase == RegionPhase::Playback; }));
  ASSERT_TRUE(wait_for_region_window(*view));
  const size_t kept = r->state()->rec.frames.size();
  EXPECT_GE(kept, 8u);
  QTest::keyClick(view, Qt::Key_Escape);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->mini_open; }));
  EXPECT_EQ(sap::region_recorder(*view), r);
  EXPECT_EQ(r->state()->phase, RegionPhase::Playback);
  EXPECT_EQ(r->state()->rec.frames.size(), kept);
  EXPECT_TRUE(flow_.calls().empty());
}

// What a window manager sends when the user clicks the close button of a window's frame (or
// presses Alt+F4), from a client of its own.
void send_delete_window(QWidget* window) {
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        other, xcb_intern_atom(other, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  // The native window as it is now: a change of the window's flags made a new one.
  event.window = static_cast<xcb_window_t>(window->windowHandle()->winId());
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(other, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  xcb_disconnect(other);
}

// With VEXIL_SHOT_OVERLAY_SHOTS set: a picture of the screen in that folder.
void shot_if_asked(const std::string& name) {
  const char* dir = std::getenv("VEXIL_SHOT_OVERLAY_SHOTS");
  if (dir == nullptr) return;
  QTest::qWait(400);
  run("import", {"-window", "root", (fs::path(dir) / name).string()});
}

// Answers the question "Discard this clip?" with the button `name` once it is up; false when none
// came.
bool answer_discard_ask(const char* name) {
  QPushButton* button = nullptr;
  const bool asked = vexil_ui::testing::wait_for([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "region-discard-ask" && w->isVisible())
        button = w->findChild<QPushButton*>(name);
    return button != nullptr;
  });
  if (asked) QTimer::singleShot(0, button, &QPushButton::click);
  return asked;
}

// Record again (`n`) asks before it throws away a clip no file holds, during the take and in
// playback: Cancel keeps the clip, Discard starts afresh.
TEST_F(RegionRecordX11, RecordAgainAsksBeforeItThrowsTheClipAway) {
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 3; }));
  for (const bool playback : {false, true}) {
    SCOPED_TRACE(playback ? "playback" : "take");
    if (playback) {
      ASSERT_TRUE(escape_to_playback_window(*r, *view));
    }
    // The question waits in a loop of its own: it is answered from a timer.
    QTimer asker;
    bool asked = false;
    QObject::connect(&asker, &QTimer::timeout, [&] {
      asker.stop();
      if (playback) shot_if_asked("region-record-again-ask.png");
      asked = answer_discard_ask("region-discard-ask-cancel");
    });
    asker.start(50);
    r->dispatch(kRecordAgain, 0);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(r->state()->rec.frames.empty());
    EXPECT_EQ(r->state()->phase, playback ? RegionPhase::Playback : RegionPhase::Recording);
  }
  QTimer asker;
  QObject::connect(&asker, &QTimer::timeout, [&] {
    asker.stop();
    answer_discard_ask("region-discard-ask-discard");
  });
  asker.start(50);
  r->dispatch(kRecordAgain, 0);
  EXPECT_TRUE(r->state()->rec.frames.empty());
}

// The question holds the keys while it waits, over the take's panel and over the window around
// the playback: Escape from the keyboard answers Cancel (no picker's grab takes it), a hotkey
// meanwhile opens nothing under it, and after the answer Escape is the playback's again.
TEST_F(RegionRecordX11, TheQuestionTakesEscapeAndAHotkeyMeanwhileOpensNothing) {
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 3; }));
  auto question = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "region-discard-ask" && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  for (const bool playback : {false, true}) {
    SCOPED_TRACE(playback ? "playback" : "take");
    if (playback) {
      ASSERT_TRUE(escape_to_playback_window(*r, *view));
    }
    flow_.calls().clear();
    bool asked = false, hotkey_opened = true, escape_answered = false;
    QTimer asker;
    QObject::connect(&asker, &QTimer::timeout, [&] {
      asker.stop();
      asked = vexil_ui::testing::wait_for([&] { return question() != nullptr; });
      if (!asked) return;
      QTest::qWait(200);
      flow::dispatch_shot_hotkey(*app_, flow::ShotHotkey::Fullscreen);
      hotkey_opened = !flow_.calls().empty() || question() == nullptr;
      input_.chord({XK_Escape});
      input_.sync();
      escape_answered = vexil_ui::testing::wait_for([&] { return question() == nullptr; });
      // Not answered by the key: Cancel, so the road goes on.
      if (QWidget* q = question())
        if (auto* cancel = q->findChild<QPushButton*>("region-discard-ask-cancel"))
          QTimer::singleShot(0, cancel, &QPushButton::click);
    });
    asker.start(50);
    r->dispatch(kRecordAgain, 0);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(hotkey_opened);
    EXPECT_TRUE(escape_answered);
    EXPECT_FALSE(r->state()->rec.frames.empty());
    EXPECT_EQ(r->state()->phase, playback ? RegionPhase::Playback : RegionPhase::Recording);
  }
  // Escape after the answer: the clip steps aside into the mini window.
  QTest::qWait(200);
  input_.chord({XK_Escape});
  input_.sync();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->mini_open; }));
}

// Every road that throws a held clip away, during the take and in playback, with the clip in no
// file and in a saved one: the question comes up exactly when no saved file holds it; Cancel keeps
// the clip as it was and Discard lets it go.
TEST_F(RegionRecordX11, EveryRoadThatThrowsTheClipAwayAsksWhileNoSavedFileHoldsIt) {
  enum class Road { TakeButton, TakeKey, TakeClose, PlayButton, PlayKey };
  struct Case {
    const char* name;
    Road road;
    bool saved;
  };
  const Case cases[] = {
      {"record-again button, take", Road::TakeButton, false},
      {"n, take", Road::TakeKey, false},
      {"close button, take", Road::TakeClose, false},
      {"record-again button, playback", Road::PlayButton, false},
      {"record-again button, playback, saved", Road::PlayButton, true},
      {"n, playback", Road::PlayKey, false},
      {"n, playback, saved", Road::PlayKey, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a screen without the last one's clip, with clicks on the display.
    sap::playback::close_region_minis();
    sap::close_area_pickers(*app_);
    QTest::qWait(100);
    offset_ = {};
    sap::ShotAreaPickerView* view = nullptr;
    RegionRecorder* r = record_from_picker(view);
    ASSERT_NE(r, nullptr);
    QPointer<RegionRecorder> alive(r);
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 3; }));
    const bool playback = c.road == Road::PlayButton || c.road == Road::PlayKey;
    if (playback) {
      stop_recording(*r);
      ASSERT_TRUE(
          vexil_ui::testing::wait_for([&] { return r->state()->phase == RegionPhase::Playback; }));
      ASSERT_TRUE(wait_for_region_window(*view));
    }
    if (c.saved) {
      // A file of its own: save_as waits for the file to be there.
      const std::string name = "kept-" + std::to_string(&c - cases) + ".gif";
      ASSERT_FALSE(save_as(*r, "export-fmt-gif", name).empty());
    }
    // The clip is gone: its frames, or the recording with it.
    const auto gone = [&] {
      return alive.isNull() || !r->state() || r->state()->rec.frames.empty();
    };
    const auto take_road = [&] {
      std::optional<BarRect> at;
      const std::string id = c.road == Road::TakeClose ? "region-close" : "region-rerecord";
      for (const auto& i : r->toolbar().items)
        if (i.id == id) at = i.rect;
      if (c.road == Road::TakeKey || c.road == Road::PlayKey) {
        input_.chord({XK_n});
        input_.sync();
      } else if (c.road == Road::PlayButton) {
        const ToolbarItem* again = play_item(*r, "play-rerecord");
        ASSERT_NE(again, nullptr);
        const BarRect rect = again->rect;
        click(centre(rect));
      } else {
        ASSERT_TRUE(at.has_value());
        click(centre(*at));
      }
    };
    {
      QuestionAnswerer keep("region-discard-ask", "region-discard-ask-cancel");
      take_road();
      if (c.saved) {
        ASSERT_TRUE(vexil_ui::testing::wait_for(gone))
            << keep.asked << " asked, phase " << int(r->state()->phase) << ", export open "
            << r->state()->exp.export_open << ", exporting " << r->state()->exp.exporting;
        EXPECT_EQ(keep.asked, 0);
        QPointer<sap::ShotAreaPickerView> panel(view);
        EXPECT_TRUE(vexil_ui::testing::wait_for(
            [&] { return panel.isNull() || !panel->picker().region_window.saved_origin; }));
        continue;
      }
      ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return keep.asked > 0; }));
      QTest::qWait(200);
      ASSERT_FALSE(alive.isNull());
      ASSERT_NE(r->state(), nullptr);
      EXPECT_FALSE(r->state()->rec.frames.empty());
      EXPECT_EQ(r->state()->phase, playback ? RegionPhase::Playback : RegionPhase::Recording);
    }
    if (playback) {
      ASSERT_TRUE(wait_for_region_window(*view));
    }
    QuestionAnswerer discard("region-discard-ask", "region-discard-ask-discard");
    take_road();
    EXPECT_TRUE(vexil_ui::testing::wait_for(gone));
    EXPECT_EQ(discard.asked, 1);
    // The window around the playback is the panel again before the pickers close.
    QPointer<sap::ShotAreaPickerView> panel(view);
    EXPECT_TRUE(vexil_ui::testing::wait_for(
        [&] { return panel.isNull() || !panel->picker().region_window.saved_origin; }));
  }
}

// An 800 x 400 area near the bottom above a 40-row panel: the window around its playback stays
// on the screen and off the panel, its picture whole above the play bar, the bar inside it.
TEST_F(RegionRecordX11, ThePlaybackOfAnAreaNearTheBottomStaysAboveThePanel) {
  const auto panel = fixture_->window(0, 1040, 1920, 40, 0x202020);
  fixture_->set_u32_list(panel, "_NET_WM_STRUT_PARTIAL", "CARDINAL",
                         {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919});
  fixture_->sync();
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view, {500, 560}, {1300, 960});
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 3; }));
  stop_recording(*r);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->phase == RegionPhase::Playback; }));
  ASSERT_TRUE(wait_for_region_window(*view));
  // Its drawing area (a window manager's frame adds its border around it).
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->geometry().bottom() < 1040; }))
      << view->geometry().bottom();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->play_bar().has_value(); }));
  const auto picture = sap::selection_rect(view->picker());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 800);
  EXPECT_EQ(picture->height, 400);
  const PlayBarLayout& bar = *r->play_bar();
  EXPECT_GE(bar.timeline.y, picture->y + picture->height)
      << "the play bar covers the picture's bottom";
  EXPECT_LE(bar.row.y + bar.row.height, float(view->height()));
  shot_if_asked("playback-near-bottom.png");
  xcb_destroy_window(fixture_->conn().raw(), panel);
  fixture_->sync();
}

// The playback window closed by the window manager (its title bar's X, Alt+F4): the clip is kept
// in the mini window, as Escape keeps it.
TEST_F(RegionRecordX11, AWindowManagerCloseOfThePlaybackKeepsTheClip) {
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 3; }));
  input_.chord({XK_Escape});
  input_.sync();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->phase == RegionPhase::Playback; }));
  ASSERT_TRUE(wait_for_region_window(*view));
  const size_t kept = r->state()->rec.frames.size();
  send_delete_window(view);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->mini_open; }));
  ASSERT_EQ(app_->shot_area_pickers.size(), 1u);
  EXPECT_EQ(app_->shot_area_pickers[0].data(), view);
  EXPECT_EQ(sap::region_recorder(*view), r);
  EXPECT_EQ(r->state()->phase, RegionPhase::Playback);
  EXPECT_EQ(r->state()->rec.frames.size(), kept);
}

// Pixels of `file` near (r, g, b), over every decoded frame (ImageMagick reads the frames of an
// animated WebP, which ffmpeg does not).
size_t pixels_near(const fs::path& file, int r, int g, int b) {
  const std::string px = file.extension() == ".webp"
                             ? run("convert", {file.string(), "-coalesce", "-depth", "8", "rgb:-"})
                             : run("ffmpeg", {"-v", "error", "-i", file.string(), "-f", "rawvideo",
                                              "-pix_fmt", "rgb24", "-"});
  EXPECT_FALSE(px.empty()) << file;
  size_t near = 0;
  for (size_t i = 0; i + 2 < px.size(); i += 3)
    if (std::abs(uint8_t(px[i]) - r) < 40 && std::abs(uint8_t(px[i + 1]) - g) < 40 &&
        std::abs(uint8_t(px[i + 2]) - b) < 40)
      ++near;
  return near;
}

// Our windows over the area: the speaker notes, and the capture bar (untitled and bar-sized, as
// every window of ours it is kept out of shots), each in a colour nothing else shows.
TEST_F(RegionRecordX11, NoWindowOfOursIsInAnyFrameOfAnyExport) {
  QWidget notes;
  notes.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  notes.setStyleSheet("background: #ff00ff;");
  notes.setAttribute(Qt::WA_StyledBackground);
  notes.setGeometry(400, 280, 200, 120);
  notes.show();
  QWidget bar;
  bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  bar.setStyleSheet("background: #00ffff;");
  bar.setAttribute(Qt::WA_StyledBackground);
  bar.setGeometry(350, 420, 300, 56);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&notes, 5000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 5000));
  app_->speaker_notes_window = &notes;
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(notes.isVisible());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 8; }));
  // The capture bar's rule opens the notes on every change of the program's state.
  speaker_notes::open(*app_);
  EXPECT_FALSE(notes.isVisible()) << "the notes stay off the take";
  // VEXIL_REGION_SHOT names a folder for screenshots of the take and the playback.
  const char* shots = std::getenv("VEXIL_REGION_SHOT");
  if (shots) run("import", {"-window", "root", std::string(shots) + "/take.png"});
  stop_recording(*r);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->phase == RegionPhase::Playback; }));
  speaker_notes::open(*app_);
  EXPECT_FALSE(notes.isVisible()) << "nor over the playback's controls";
  ASSERT_TRUE(wait_for_region_window(*view));
  if (shots) run("import", {"-window", "root", std::string(shots) + "/playback.png"});
  for (const auto& [chip, name] :
       {std::pair{"export-fmt-gif", "ours.gif"}, std::pair{"export-fmt-webp", "ours.webp"},
        std::pair{"export-fmt-mp4", "ours.mp4"}}) {
    const fs::path file = save_as(*r, chip, name);
    ASSERT_FALSE(file.empty()) << name;
    EXPECT_EQ(pixels_near(file, 0xff, 0x00, 0xff), 0u) << name << ": the notes";
    EXPECT_EQ(pixels_near(file, 0x00, 0xff, 0xff), 0u) << name << ": the capture bar";
  }
  EXPECT_FALSE(notes.isVisible()) << "nor over the save dialog";
  // Leaving the clip brings both back.
  r->dispatch(kExitRegionRecording, 0);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return notes.isVisible(); }));
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return x11::window_mapped(&bar); }));
  app_->speaker_notes_window.clear();
}

// Pixels of the file's frames of a colour `is` tells, however a ring fades into the grey beneath.
size_t pixels_where(const fs::path& file, const std::function<bool(int r, int g, int b)>& is) {
  const std::string px = run(
      "ffmpeg", {"-v", "error", "-i", file.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  EXPECT_FALSE(px.empty()) << file;
  size_t n = 0;
  for (size_t i = 0; i + 2 < px.size(); i += 3)
    if (is(uint8_t(px[i]), uint8_t(px[i + 1]), uint8_t(px[i + 2]))) ++n;
  return n;
}

// Red well above green and blue: the orange of a left click's ring.
bool orange(int r, int g, int b) { return r > g + 30 && r > b + 60; }
// Blue well above red and green: the blue of a right click's ring.
bool blue(int r, int g, int b) { return b > r + 60 && b > g + 60; }

// With keys and clicks recorded, clicks far shorter than the 50 ms tick are each a click of the
// clip, and the exported GIF shows their rings.
TEST_F(RegionRecordX11, EveryShortClickInTheAreaIsARingInTheExport) {
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_input_over_grey(view);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->state()->options.show_left_click);
  for (size_t i = 0; i < 4; ++i) {
    input_.move_pointer(360 + 80 * int(i), 330);
    input_.sync();
    QTest::qWait(60);
    input_.button(1);
    input_.sync();
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.clicks.size() == i + 1; }))
        << "click " << i;
    EXPECT_EQ(r->state()->rec.clicks[i].kind, vexil_app::region_record::RegionClickKind::Left);
    EXPECT_EQ(r->state()->phase, RegionPhase::Recording);
  }
  const size_t frames = r->state()->rec.frames.size();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() > frames + 3; }));
  const fs::path file = stop_and_save_gif(*r, *view, "clicks.gif");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(r->state()->rec.clicks.size(), 4u);
  EXPECT_GT(pixels_where(file, orange), 0u);
}

// The recorder's own keys are said to it, not to what is recorded: the "i" that turns the
// recording of keys on is no key cap of the clip.
TEST_F(RegionRecordX11, TheKeyThatTurnsKeysOnIsNotInTheClip) {
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() >= 3; }));
  ASSERT_FALSE(r->state()->record_input);
  input_.chord({XK_i});
  input_.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return r->state()->record_input; }));
  const size_t frames = r->state()->rec.frames.size();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() > frames + 4; }));
  for (const auto& k : r->state()->rec.keys) EXPECT_NE(k.key, "i") << "at " << k.t_ms;
}

// A right click on the recorded area is the user's click on what is recorded: the take runs on
// and the exported clip shows its ring (blue) — the take stops only for a right click elsewhere.
TEST_F(RegionRecordX11, ARightClickOnTheAreaKeepsTheTakeAndIsARingInTheExport) {
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_input_over_grey(view);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->state()->options.show_right_click);
  input_.move_pointer(500, 350);
  input_.sync();
  QTest::qWait(60);
  input_.button(3);
  input_.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    return std::any_of(
        r->state()->rec.clicks.begin(), r->state()->rec.clicks.end(),
        [](const auto& c) { return c.kind == vexil_app::region_record::RegionClickKind::Right; });
  }));
  const size_t frames = r->state()->rec.frames.size();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() > frames + 3; }));
  EXPECT_EQ(r->state()->phase, RegionPhase::Recording) << "the take runs on";
  const fs::path file = stop_and_save_gif(*r, *view, "right.gif");
  ASSERT_FALSE(file.empty());
  EXPECT_GT(pixels_where(file, blue), 0u);
}

// While the take runs the screen inside the area is the desktop beneath, unchanged by the panel
// over it (with or without a window manager, no compositing manager): what the user sees is what
// is recorded. The pixels are read from the root window, as a screen grab reads them.
TEST_F(RegionRecordX11, TheScreenInsideTheAreaIsTheDesktopWhileTheTakeRuns) {
  still_ = fixture_->window(250, 150, 540, 400, 0x40a060);
  fixture_->sync();
  sap::ShotAreaPickerView* view = nullptr;
  RegionRecorder* r = record_from_picker(view);
  ASSERT_NE(r, nullptr);
  input_.move_pointer(100, 900);
  input_.sync();
  for (size_t look = 0; look < 3; ++look) {
    const size_t frames = r->state()->rec.frames.size();
    ASSERT_TRUE(
        vexil_ui::testing::wait_for([&] { return r->state()->rec.frames.size() > frames + 2; }));
    ASSERT_EQ(r->state()->phase, RegionPhase::Recording);
    // The area's inside, clear of the frame drawn along its edges.
    const std::vector<uint32_t> px = testing::root_pixels(QRect(306, 206, 388, 288));
    ASSERT_EQ(px.size(), size_t{388} * 288);
    const auto other =
        std::count_if(px.begin(), px.end(), [](uint32_t p) { return p != 0x40a060; });
    EXPECT_EQ(other, 0) << "look " << look;
  }
  stop_recording(*r);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return r->state()->phase == RegionPhase::Playback; }));
}

TEST_F(RegionRecordX11, TheCaptureBarLeavesWithThePanelsAroundTheSavePanel) {
  QWidget bar;
  bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  bar.setGeometry(700, 980, 420, 60);
  bar.show();
  app_->capture_bar_window = &bar;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 5000));
  sap::hide_picker_windows(*app_);
  EXPECT_FALSE(bar.isVisible());
  sap::show_picker_windows(*app_);
  EXPECT_TRUE(bar.isVisible());
  // A bar the user had closed stays closed.
  bar.hide();
  sap::hide_picker_windows(*app_);
  sap::show_picker_windows(*app_);
  EXPECT_FALSE(bar.isVisible());
  app_->capture_bar_window.clear();
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording
