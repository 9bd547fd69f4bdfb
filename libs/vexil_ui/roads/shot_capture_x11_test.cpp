// The screenshot road on an X server: captures go to the clipboard as PNG (read back by xclip, a
// separate client) or into the screenshot folder, with their toasts and log lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <set>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_app/testing/image_decode.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_ui/roads/capture_line.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/editor/registry.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::roads {
namespace {

using vexil_app::settings::testing::TempDir;
using vexil_capture::CaptureTarget;

constexpr uint32_t kTopLeft = 0xd02020, kTopRight = 0x20c040, kBottomLeft = 0x2040e0,
                   kBottomRight = 0xf0e010;

// The clipboard's `type` as another client reads it; the event loop serves the selection.
QByteArray read_clipboard(const char* type) {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-o"});
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return xclip.state() == QProcess::NotRunning; }));
  return xclip.readAllStandardOutput();
}

std::optional<vexil_app::testing::DecodedImage> clipboard_png() {
  const QByteArray png = read_clipboard("image/png");
  return vexil_app::testing::decode_png(
      std::span(reinterpret_cast<const uint8_t*>(png.data()), size_t(png.size())));
}

size_t log_count(std::string_view prefix) {
  size_t n = 0;
  for (const auto& line : shell::dlog::breadcrumbs())
    if (line.find(prefix) != std::string::npos) ++n;
  return n;
}

uint32_t rgb_at(const vexil_app::testing::DecodedImage& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.bgra[(size_t{y} * img.width + x) * 4];
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// The four quadrants' colours near the corners of an image of the quadrant window.
void expect_quadrants(const vexil_app::testing::DecodedImage& img) {
  const uint32_t l = img.width / 20, r = img.width - 1 - l, t = img.height / 20,
                 b = img.height - 1 - t;
  EXPECT_EQ(rgb_at(img, l, t), kTopLeft);
  EXPECT_EQ(rgb_at(img, r, t), kTopRight);
  EXPECT_EQ(rgb_at(img, l, b), kBottomLeft);
  EXPECT_EQ(rgb_at(img, r, b), kBottomRight);
}

namespace sap = windows::screenshots::area_picker;
using sap::Area;

constexpr const char* PREVIOUS_AREA_CLIPPED =
    "The previous area no longer fits on the screen: its part on the screen is selected";

class ShotCaptureX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::x11_qt_app();
    fixture_ = vexil_capture::testing::X11Fixture::open();
    ASSERT_NE(fixture_, nullptr);
    fixture_->quadrants(0, 0, 1920, 1080, kTopLeft, kTopRight, kBottomLeft, kBottomRight);
    fixture_->sync();
  }
  // The suite's windows go with it: the suites after it find the screen as it was.
  static void TearDownTestSuite() { fixture_.reset(); }
  void SetUp() override {
    flow::install_capture_flow(std::make_unique<ShotCaptureFlow>());
    windows::shot_services() = windows::ShotServices::system();
    sap::install();
    app_->settings.screenshot.save_dir = (shots_ / "shots").string();
    app_->settings.screenshot.auto_save_to_file = false;
    app_->settings.screenshot.overlay_enabled = false;
    QTest::qWait(50);
  }
  void TearDown() override {
    flow::install_capture_flow(nullptr);
    windows::shot_services() = windows::ShotServices::system();
  }

  QString toast_text() {
    auto* toast = qobject_cast<windows::toast::ShotToastView*>(app_->shot_toast_window.data());
    return toast ? toast->message() : QString();
  }
  bool wait_toast(const QString& text) {
    return QTest::qWaitFor([&] { return toast_text() == text; }, 10000);
  }
  // A fresh clipboard owner, so an earlier test's PNG cannot pass for this one's.
  void clear_clipboard() {
    QGuiApplication::clipboard()->setText(QStringLiteral("-"));
    windows::close_shot_toast(*app_);
  }
  std::vector<std::filesystem::path> shot_files() {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(shots_ / "shots", ec))
      if (e.path().filename().string().starts_with("Glimmet-")) out.push_back(e.path());
    return out;
  }

  // The selection of the area picker that opens, once it is on the screen; none when it opened
  // without one or did not open.
  std::optional<Area> picked_selection() {
    auto picker = [&]() -> sap::ShotAreaPickerView* {
      if (app_->shot_area_pickers.empty() || app_->shot_area_pickers[0].isNull()) return nullptr;
      auto* view = dynamic_cast<sap::ShotAreaPickerView*>(app_->shot_area_pickers[0].data());
      return view && view->windowHandle() && view->windowHandle()->isExposed() ? view : nullptr;
    };
    if (!QTest::qWaitFor([&] { return picker() != nullptr; }, 10000)) return std::nullopt;
    // A picker opened without a selection never gets one: the wait ends empty.
    (void)QTest::qWaitFor([&] { return picker() && picker()->selection_in_pixels(); }, 1000);
    return picker() ? picker()->selection_in_pixels() : std::nullopt;
  }
  void close_area_pickers() {
    sap::close_area_pickers(*app_);
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return app_->shot_area_pickers.empty(); }));
  }

  static inline std::unique_ptr<vexil_capture::testing::X11Fixture> fixture_;
  TempDir shots_;
  testing::ScopedAppState app_;
};

TEST_F(ShotCaptureX11, CopyIntentPutsTheFullScreenOnTheClipboard) {
  clear_clipboard();
  app_->shot_intent = state::ShotIntent::Copy;
  flow::capture_fullscreen_on(*app_, 1);
  ASSERT_TRUE(wait_toast("Copied to clipboard"));
  EXPECT_EQ(app_->shot_intent, state::ShotIntent::Default);
  auto img = clipboard_png();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 1920u);
  EXPECT_EQ(img->height, 1080u);
  expect_quadrants(*img);
  bool opaque = true;
  for (size_t i = 3; i < img->bgra.size(); i += 4) opaque &= img->bgra[i] == 255;
  EXPECT_TRUE(opaque);
  EXPECT_TRUE(shot_files().empty());
}

TEST_F(ShotCaptureX11, PreviousAreaGivesTheFourColours) {
  clear_clipboard();
  app_->settings.screenshot.last_area = vexil_app::settings::CaptureArea{900, 500, 200, 100};
  app_->shot_intent = state::ShotIntent::Copy;
  flow::shot_previous_area(*app_);
  ASSERT_TRUE(wait_toast("Copied to clipboard"));
  auto img = clipboard_png();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 200u);
  EXPECT_EQ(img->height, 100u);
  expect_quadrants(*img);
}

// A previous area the screen no longer holds whole (the screen shrank since) is not captured
// clipped, nor refused at every press: the area picker opens with the part on the screen
// selected, and the toast says so.
TEST_F(ShotCaptureX11, APreviousAreaPastTheScreenOpensThePickerOnItsPart) {
  clear_clipboard();
  app_->settings.screenshot.last_area = vexil_app::settings::CaptureArea{1620, 740, 600, 440};
  app_->shot_intent = state::ShotIntent::Save;
  flow::shot_previous_area(*app_);
  EXPECT_EQ(picked_selection(), (Area{1620, 740, 300, 340}));
  EXPECT_TRUE(wait_toast(PREVIOUS_AREA_CLIPPED));
  close_area_pickers();
  EXPECT_TRUE(shot_files().empty());
  app_->shot_intent = state::ShotIntent::Default;
}

// An area that does not lie whole on the screen is not captured: the toast says why.
TEST_F(ShotCaptureX11, AnAreaOffTheScreenSaysWhy) {
  for (const CaptureTarget::Area area :
       {CaptureTarget::Area{2000, 1200, 100, 100}, CaptureTarget::Area{1850, 1000, 200, 100}}) {
    SCOPED_TRACE(area.x);
    windows::close_shot_toast(*app_);
    app_->shot_intent = state::ShotIntent::Save;
    flow::run_shot_capture_from(*app_, area);
    ASSERT_TRUE(wait_toast("The area lies off the screen: select one on the screen"));
    EXPECT_EQ(app_->shot_intent, state::ShotIntent::Default);
  }
  QTest::qWait(200);
  EXPECT_TRUE(shot_files().empty());
}

// A framebuffer made smaller leaves the output without a mode and Qt's screen at its old size:
// the root window's size still tells what of the previous area is left on the screen, and every
// press opens the picker on it; an area wholly past the screen opens it with nothing selected.
TEST_F(ShotCaptureX11, APreviousAreaPastASmallerFramebufferOpensThePickerOnItsPart) {
  auto xrandr = [](const QStringList& args) { return QProcess::execute("xrandr", args); };
  if (xrandr({"--fb", "1280x720"}) < 0) GTEST_SKIP() << "no xrandr";
  ASSERT_TRUE(vexil_ui::testing::wait_for([] {
    const auto root = x11::root_window_rect();
    return root && root->width() == 1280;
  }));
  std::vector<std::optional<Area>> picked;
  for (const auto& area : {vexil_app::settings::CaptureArea{1000, 500, 600, 400},
                           vexil_app::settings::CaptureArea{1000, 500, 600, 400},
                           vexil_app::settings::CaptureArea{1500, 800, 200, 100}}) {
    windows::close_shot_toast(*app_);
    app_->settings.screenshot.last_area = area;
    app_->shot_intent = state::ShotIntent::Save;
    flow::shot_previous_area(*app_);
    picked.push_back(picked_selection());
    close_area_pickers();
  }
  xrandr({"--fb", "1920x1080"});
  xrandr({"--output", "screen", "--mode", "1920x1080"});
  ASSERT_TRUE(vexil_ui::testing::wait_for([] {
    const auto root = x11::root_window_rect();
    return root && root->width() == 1920;
  }));
  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked[0], (Area{1000, 500, 280, 220}));
  EXPECT_EQ(picked[1], picked[0]);
  EXPECT_EQ(picked[2], std::nullopt);
  app_->shot_intent = state::ShotIntent::Default;
  QTest::qWait(200);
  EXPECT_TRUE(shot_files().empty());
}

TEST_F(ShotCaptureX11, SaveIntentWritesOneFileAndOneEntry) {
  for (bool auto_save : {false, true}) {
    SCOPED_TRACE(auto_save);
    std::filesystem::remove_all(shots_ / "shots");
    windows::close_shot_toast(*app_);
    windows::shot_runtime().latest_shot.reset();
    app_->settings.screenshot.auto_save_to_file = auto_save;
    app_->shot_intent = state::ShotIntent::Save;
    flow::run_shot_capture_from(*app_, CaptureTarget::Area{900, 500, 200, 100});
    ASSERT_TRUE(wait_toast("Saved"));
    const auto files = shot_files();
    ASSERT_EQ(files.size(), 1u);
    auto library =
        vexil_app::screenshot::ScreenshotLibrary::read(shots_ / "shots", 30, std::nullopt);
    EXPECT_EQ(library.entries().size(), 1u);
    ASSERT_TRUE(windows::shot_runtime().latest_shot);
    EXPECT_EQ(windows::shot_runtime().latest_shot->path, files[0]);
  }
}

// A flood of captures past what may run at once (and past the picture budget's number of
// requests) waits in line: every shot is written and listed in the history, none lost.
TEST_F(ShotCaptureX11, AFloodOfCapturesLosesNoShot) {
  std::filesystem::remove_all(shots_ / "shots");
  windows::close_shot_toast(*app_);
  const size_t flood = vexil_app::shot_image_overlay::picture_budget().limits().max_requests +
                       capture_line().limits().running + 13;
  const size_t refused_before = log_count("shot capture: refused");
  for (size_t i = 0; i < flood; ++i) {
    // Each request keeps its own intent while it waits: the pending one is the next link's.
    app_->shot_intent = state::ShotIntent::Save;
    flow::run_shot_capture_from(*app_, CaptureTarget::Area{900, 500, 200, 100});
    EXPECT_EQ(app_->shot_intent, state::ShotIntent::Default);
  }
  EXPECT_GT(capture_line().waiting(), 0u) << "the flood waits in line";
  auto listed_now = [&] {
    return vexil_app::screenshot::ScreenshotLibrary::read(shots_ / "shots", 30, std::nullopt)
        .entries()
        .size();
  };
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return listed_now() >= flood; }, 120000))
      << listed_now();
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [] { return capture_line().running() == 0 && capture_line().waiting() == 0; }));
  ASSERT_TRUE(wait_toast("Saved"));
  EXPECT_EQ(log_count("shot capture: refused"), refused_before);
  const auto files = shot_files();
  EXPECT_EQ(files.size(), flood);
  auto library = vexil_app::screenshot::ScreenshotLibrary::read(shots_ / "shots", 30, std::nullopt);
  std::set<std::filesystem::path> listed;
  for (const auto& entry : library.entries()) listed.insert(entry.path);
  EXPECT_EQ(listed.size(), flood);
  for (const auto& file : files) EXPECT_TRUE(listed.contains(file)) << file;
}

// A picture opened from a file is remembered by its path: once its editor is gone, nothing
// of the agent holds its pixels or what they count against.
TEST_F(ShotCaptureX11, AFilePictureLeavesNothingHeldWhenItsEditorCloses) {
  auto hold = std::make_shared<int>(1);
  const std::weak_ptr<int> held = hold;
  flow::ShotImage image;
  image.path = shots_ / "picture.png";
  image.width = 40;
  image.height = 30;
  image.bgra.assign(size_t{40} * 30 * 4, 200);
  image.hold = std::move(hold);
  flow::capture_flow().open_shot_annotate_for_image(*app_, std::move(image), nullptr);
  ASSERT_TRUE(windows::shot_runtime().latest_shot);
  EXPECT_EQ(windows::shot_runtime().latest_shot->path, shots_ / "picture.png");
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return windows::screenshots::editor::editor_windows(*app_).size() == 1; }));
  for (auto* editor : windows::screenshots::editor::editor_windows(*app_)) delete editor;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return held.expired(); }));
}

TEST_F(ShotCaptureX11, CaptureErrorIsLoggedKeptAndShown) {
  windows::close_shot_toast(*app_);
  windows::shot_services().capture = [](const CaptureTarget&, const vexil_app::settings::Settings&)
      -> vexil_core::Result<vexil_app::screenshot::CapturedShot,
                            vexil_app::screenshot::ScreenshotError> {
    return vexil_core::Err(vexil_app::screenshot::ScreenshotError::encode("forced"));
  };
  const size_t before = log_count("shot capture: err=");
  flow::capture_fullscreen_on(*app_, std::nullopt);
  ASSERT_TRUE(wait_toast("Screenshot failed"));
  EXPECT_EQ(log_count("shot capture: err="), before + 1);
  const std::string expected = vexil_app::screenshot::ScreenshotError::encode("forced").message();
  EXPECT_EQ(windows::shot_runtime().last_error, expected);
  EXPECT_FALSE(app_->last_error);
  bool found = false;
  for (const auto& line : shell::dlog::breadcrumbs())
    found |= line.ends_with("shot capture: err=" + expected);
  EXPECT_TRUE(found);
}

// Memory that runs out inside a capture ends that capture with its toast, not the program.
TEST_F(ShotCaptureX11, ACaptureThatThrowsFailsAloneAndTheNextOneWorks) {
  windows::close_shot_toast(*app_);
  windows::shot_services().capture = [](const CaptureTarget&, const vexil_app::settings::Settings&)
      -> vexil_core::Result<vexil_app::screenshot::CapturedShot,
                            vexil_app::screenshot::ScreenshotError> { throw std::bad_alloc(); };
  flow::capture_fullscreen_on(*app_, std::nullopt);
  ASSERT_TRUE(wait_toast("Screenshot failed"));
  EXPECT_EQ(windows::shot_runtime().last_error, "out of memory");
  EXPECT_FALSE(app_->last_error);
  EXPECT_GE(log_count("shot capture: err=out of memory"), 1u);
  windows::shot_services() = windows::ShotServices::system();
  clear_clipboard();
  app_->shot_intent = state::ShotIntent::Copy;
  flow::capture_fullscreen_on(*app_, std::nullopt);
  ASSERT_TRUE(wait_toast("Copied to clipboard"));
  EXPECT_FALSE(windows::shot_runtime().last_error);
}

// A window that closed before its capture fails with a toast in the user's words; the capture
// bar, which belongs to recordings, shows no error then or after later shots.
TEST_F(ShotCaptureX11, AClosedWindowFailsInWordsAndLeavesTheCaptureBarClean) {
  auto* bar = windows::recordings::capture_bar::open(*app_);
  ASSERT_NE(bar, nullptr);
  const xcb_window_t gone = fixture_->window(400, 300, 300, 200, 0x808080);
  fixture_->sync();
  fixture_->destroy(gone);
  fixture_->sync();
  windows::close_shot_toast(*app_);
  flow::run_shot_capture_from(*app_, CaptureTarget::Window{gone});
  ASSERT_TRUE(wait_toast("Screenshot failed: what you chose is no longer on the screen"));
  EXPECT_EQ(toast_text().toStdString().find(std::to_string(gone)), std::string::npos);
  ASSERT_TRUE(windows::shot_runtime().last_error);
  EXPECT_NE(windows::shot_runtime().last_error->find("does not exist"), std::string::npos);
  for (int i = 0; i < 3; ++i) {
    clear_clipboard();
    app_->shot_intent = state::ShotIntent::Copy;
    flow::run_shot_capture_from(*app_, CaptureTarget::Area{900, 500, 200, 100});
    ASSERT_TRUE(wait_toast("Copied to clipboard")) << i;
  }
  EXPECT_FALSE(app_->last_error);
  EXPECT_FALSE(windows::shot_runtime().last_error);
  auto* error_row = bar->findChild<QWidget*>(QStringLiteral("bar-error"));
  EXPECT_TRUE(error_row == nullptr || error_row->isHidden());
  windows::recordings::capture_bar::close(*app_);
}

// Every road a shot takes, with "copy to clipboard" on, leaves the shot's PNG on the clipboard:
// the picker's area (whose editor takes the still as it is), the link's area, a window, the full
// screen, the previous area, the self-timer and the scrolling capture's stitched picture.
TEST_F(ShotCaptureX11, EveryRoadCopiesTheShotWhenCopyIsOn) {
  app_->settings.screenshot.auto_copy_to_clipboard = true;
  const xcb_window_t window = fixture_->window(400, 300, 300, 200, 0x808080);
  fixture_->sync();
  const CaptureTarget::Area area{900, 500, 200, 100};
  struct Road {
    const char* name;
    std::function<void()> take;
    uint32_t width, height;
  };
  const std::vector<Road> roads = {
      {"area by picker",
       [&] {
         auto still = std::make_shared<flow::ShotImage>();
         still->width = 200;
         still->height = 100;
         still->bgra.assign(size_t{200} * 100 * 4, 0x80);
         app_->shot_intent = state::ShotIntent::Annotate;
         flow::run_shot_capture_from(*app_, area, still);
       },
       200, 100},
      {"area by link",
       [&] {
         app_->shot_intent = state::ShotIntent::Annotate;
         flow::run_shot_capture_from(*app_, area);
       },
       200, 100},
      {"window", [&] { flow::run_shot_capture_from(*app_, CaptureTarget::Window{window}); }, 300,
       200},
      {"full screen", [&] { flow::capture_fullscreen_on(*app_, 1); }, 1920, 1080},
      {"previous area",
       [&] {
         app_->settings.screenshot.last_area = vexil_app::settings::CaptureArea{100, 80, 160, 90};
         flow::shot_previous_area(*app_);
       },
       160, 90},
      {"timed",
       [&] { start_timed_shot(*app_, 1, CaptureTarget{area}, state::ShotIntent::Default); }, 200,
       100},
      {"scrolling",
       [&] {
         flow::ShotImage stitched;
         stitched.width = 240;
         stitched.height = 900;
         stitched.bgra.assign(size_t{240} * 900 * 4, 0xc0);
         flow::present_shot(*app_, std::move(stitched));
       },
       240, 900},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    clear_clipboard();
    road.take();
    ASSERT_TRUE(vexil_ui::testing::wait_for([] {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      return data && data->hasFormat(QStringLiteral("image/png"));
    }));
    auto img = clipboard_png();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, road.width);
    EXPECT_EQ(img->height, road.height);
    for (auto* editor : windows::screenshots::editor::editor_windows(*app_)) delete editor;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  fixture_->destroy(window);
  fixture_->sync();
}

// The self-timer of a URL names no target: when it ends the display under the pointer is saved.
TEST_F(ShotCaptureX11, TimedShotWithoutATargetSavesTheScreen) {
  windows::close_shot_toast(*app_);
  QElapsedTimer started;
  started.start();
  start_timed_shot(*app_, 1, std::nullopt, state::ShotIntent::Save);
  ASSERT_TRUE(wait_toast("Saved"));
  EXPECT_LT(started.elapsed(), 5000);
  const auto files = shot_files();
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0], std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto png = vexil_app::testing::decode_png(bytes);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 1920u);
  expect_quadrants(*png);
}

TEST_F(ShotCaptureX11, UnwritableFolderFailsTheSave) {
  windows::close_shot_toast(*app_);
  std::ofstream(shots_ / "file") << "x";
  app_->settings.screenshot.save_dir = (shots_ / "file" / "shots").string();
  const size_t before = log_count("shot persist: err=");
  app_->shot_intent = state::ShotIntent::Save;
  flow::run_shot_capture_from(*app_, CaptureTarget::Area{900, 500, 200, 100});
  // The toast says why: a file stands where the folder should be.
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    return toast_text().startsWith(QStringLiteral("Screenshot not saved: "));
  })) << toast_text().toStdString();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return log_count("shot persist: err=") > before; }));
  vexil_ui::testing::settle();  // a second line would be in by now
  EXPECT_EQ(log_count("shot persist: err="), before + 1);
}

TEST_F(ShotCaptureX11, GifGoesToTheClipboardByteForByte) {
  for (std::string name : {std::string("clip.gif"), std::string("\xff\xfe-clip.gif")}) {
    SCOPED_TRACE(name);
    clear_clipboard();
    const auto path = shots_ / name;
    std::string bytes = "GIF89a";
    for (int i = 0; i < 300; ++i) bytes.push_back(char(i));
    std::ofstream(path, std::ios::binary) << bytes;
    std::optional<std::string> result;
    windows::copy_gif_file(path, [&](std::string error) { result = std::move(error); });
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return result.has_value(); }));
    EXPECT_EQ(*result, "");
    EXPECT_EQ(read_clipboard("image/gif").toStdString(), bytes);
    const QByteArray uri = read_clipboard("text/uri-list").trimmed();
    EXPECT_EQ(QByteArray::fromPercentEncoding(uri.mid(7)).toStdString(), path.string());
  }
}

}  // namespace
}  // namespace vexil_ui::roads
