// The capture bar without a window system, through a recording capture flow: where it opens and
// how large, the chips in both modes, the menus' toggle, the recovery banner, the Home menu's
// shots and files dropped on the bar.
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <fstream>
#include <memory>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/label_mouse.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/drops.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"
#include "vexil_ui/windows/shared/drag.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::recordings::capture_bar {
namespace {

namespace stdfs = std::filesystem;
using vexil_app::settings::RecordBarStyle;

using vexil_ui::testing::run_for;
using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

uint32_t crc32(const unsigned char* data, std::size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A PNG whose header declares width × height and which holds no picture data.
void write_declared_png(const stdfs::path& path, uint32_t width, uint32_t height) {
  std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
  std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<unsigned char>(v >> s));
  for (unsigned char c : {8, 6, 0, 0, 0}) chunk.push_back(c);
  const uint32_t crc = crc32(chunk.data(), chunk.size());
  b.insert(b.end(), chunk.begin(), chunk.end());
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(crc >> s));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class CaptureBar : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  void SetUp() override {
    i18n::manager::init(std::string("en-US"));
    app_->settings.screenshot.save_dir = dir_.path().string();
    flow::reset_shot_hotkey_debounce();
  }
  void TearDown() override {
    close(*app_);
    close_shot_toast(*app_);
    settle();
  }

  CaptureBarView* bar() { return qobject_cast<CaptureBarView*>(app_->capture_bar_window.data()); }
  QToolButton* chip(const char* id) {
    return bar() ? bar()->findChild<QToolButton*>(QString::fromLatin1(id)) : nullptr;
  }
  void click(const char* id) {
    QToolButton* b = chip(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
    settle();
  }
  bool at_wanted_size() {
    const SizeF wanted = bar()->wanted_size();
    return bar()->size() == QSize(int(wanted.width), int(wanted.height));
  }
  DropdownView* menu() { return qobject_cast<DropdownView*>(app_->bar_dropdown_window.data()); }
  QString toast() {
    auto* t = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return t ? t->message() : QString();
  }
  // `n` shots of 48 × 30 in the screenshot folder's history, shot-0 the newest.
  void record_shots(int n) {
    auto library = vexil_app::screenshot::ScreenshotLibrary::open(dir_.path(), 30);
    const auto now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
    for (int i = n - 1; i >= 0; --i) {
      const stdfs::path path = dir_.path() / ("shot-" + std::to_string(i) + ".png");
      QImage image(48, 30, QImage::Format_RGB32);
      image.fill(Qt::blue);
      ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
      vexil_app::screenshot::ShotEntry e;
      e.path = path;
      e.created_unix = now - 30 - static_cast<uint64_t>(i);
      e.width = 1440;
      e.height = 900;
      e.mode = vexil_app::screenshot::ShotCaptureMode::Area;
      library.record(e);
    }
  }
  // The Home menu's shot rows, in list order.
  std::vector<QToolButton*> shot_rows() {
    std::vector<QToolButton*> rows;
    if (menu() == nullptr) return rows;
    for (QToolButton* b : menu()->findChildren<QToolButton*>())
      if (b->objectName().startsWith(QLatin1String("shot-recent-"))) rows.push_back(b);
    return rows;
  }
  bool called(const std::string& prefix) {
    for (const std::string& c : flow_.calls())
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  }

  testing::QtAppFirst qt_;
  vexil_app::settings::testing::TempDir dir_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
};

TEST_F(CaptureBar, OpensCompactAtTheBottomCentreOfThePrimaryScreen) {
  ASSERT_EQ(app_->capture_bar_mode, state::CaptureBarMode::Screenshot);
  ASSERT_NE(open(*app_), nullptr);
  EXPECT_EQ(bar()->size(), QSize(423, 64));
  const QRect d = QGuiApplication::primaryScreen()->geometry();
  EXPECT_NEAR(bar()->x(), d.x() + (d.width() - 423) / 2.0, 1);
  EXPECT_EQ(bar()->y(), d.y() + d.height() - 64 - 28);
  EXPECT_TRUE(testing::logged(
      "capture_control_bar: place size=423x64 viewport=423x64 shot=true settled=true"));
  // A second open fronts the same bar.
  CaptureBarView* first = bar();
  EXPECT_EQ(open(*app_), first);
  for (const char* id : {"bar-close", "cap-shot", "src-display", "src-window", "src-area",
                         "shot-previous", "shot-scroll", "bar-settings", "bar-home"})
    EXPECT_NE(chip(id), nullptr) << id;
  EXPECT_EQ(chip("media-sys"), nullptr);
}

TEST_F(CaptureBar, ScreenshotChipsShootAsTheHotkeysDo) {
  open(*app_);
  struct Case {
    const char* id;
    const char* call;
  };
  const Case cases[] = {{"src-display", "capture_fullscreen_on"},
                        {"src-window", "open_shot_window_picker"},
                        {"src-area", "open_shot_area_picker_with"}};
  for (const Case& c : cases) {
    flow::reset_shot_hotkey_debounce();
    flow_.calls().clear();
    click(c.id);
    EXPECT_TRUE(called(c.call)) << c.id;
  }
}

TEST_F(CaptureBar, TheGearOfTheRecordModeOpensTheRecordingSettings) {
  app_->capture_bar_mode = state::CaptureBarMode::Recording;
  open(*app_);
  flow_.calls().clear();
  click("bar-settings");
  settle();
  EXPECT_TRUE(called("open_settings_tab recording"));
}

TEST_F(CaptureBar, AChipClosesTheOpenMenuBeforeTheShot) {
  open(*app_);
  click("bar-home");
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(app_->open_dropdown, state::DropdownKind::Home);
  click("src-area");
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(app_->open_dropdown, state::DropdownKind::None);
  EXPECT_TRUE(called("open_shot_area_picker_with"));
}

TEST_F(CaptureBar, MenusToggleSwapAndCloseOnEscape) {
  app_->capture_bar_mode = state::CaptureBarMode::Recording;
  app_->settings.last_source = vexil_app::settings::RecordSource::Display;
  app_->permissions.screen_recording = state::PermissionState::Granted;
  open(*app_);
  chip("bar-home")->click();  // the opening size, before the recordings are listed
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->size(), QSize(280, 248));
  EXPECT_EQ(menu()->y(), std::max(bar()->y() - 248 - 6, 8));
  settle();
  click("bar-home");
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(app_->open_dropdown, state::DropdownKind::None);

  click("bar-home");
  click("media-sys");
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->kind(), DropdownKind::SysAudio);
  EXPECT_EQ(menu()->size(), QSize(320, 105));

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(menu(), &escape);
  settle();
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(app_->open_dropdown, state::DropdownKind::None);
}

TEST_F(CaptureBar, RecordModeChipsOpenThePickers) {
  app_->capture_bar_mode = state::CaptureBarMode::Recording;
  app_->settings.last_source = vexil_app::settings::RecordSource::Display;
  open(*app_);
  // No clean-desktop chip: this desktop has no Dock or menu bar to tidy for a display take.
  EXPECT_EQ(chip("clean-desktop"), nullptr);
  app_->settings.last_source = vexil_app::settings::RecordSource::Window;
  app_->notify();
  settle();
  EXPECT_EQ(bar()->size(), QSize(409, 64));
  EXPECT_EQ(chip("src-window")->width(), 40);  // the selected source carries the chevron
  click("src-display");
  click("src-window");
  EXPECT_TRUE(called("open_display_picker"));
  EXPECT_TRUE(called("open_window_picker"));
  click("src-area");
  EXPECT_FALSE(app_->area_picker_window.isNull()) << "the recording area picker opens";
  EXPECT_EQ(app_->settings.last_source, vexil_app::settings::RecordSource::Area);
  app_->area_picker_window->close();
  app_->area_picker_window.clear();
  EXPECT_FALSE(called("open_shot_area_picker_with"));

  // The mode pill goes back to screenshot mode, and the bar follows in size.
  click("cap-shot");
  EXPECT_EQ(app_->capture_bar_mode, state::CaptureBarMode::Screenshot);
  EXPECT_TRUE(wait_for([&] { return bar()->size() == QSize(423, 64); }));
}

struct PaintCount : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Every button of the tray inside the bar: the last one is never cut off.
::testing::AssertionResult tray_fits(CaptureBarView* bar) {
  for (QToolButton* b : bar->findChildren<QToolButton*>()) {
    if (!b->isVisibleTo(bar) || b->parentWidget()->objectName() == QLatin1String("mode-pill"))
      continue;
    const QRect r(b->mapTo(bar, QPoint(0, 0)), b->size());
    if (r.right() >= bar->width() || r.left() < 0)
      return ::testing::AssertionFailure()
             << b->objectName().toStdString() << " at " << r.left() << ".." << r.right()
             << " in a bar " << bar->width() << " wide";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(CaptureBar, EveryButtonFitsInEachModeSourceStyleAndLanguage) {
  using vexil_app::settings::RecordSource;
  using Mode = state::CaptureBarMode;
  struct Case {
    Mode mode;
    RecordSource source;
    RecordBarStyle style;
    const char* language;
  };
  std::vector<Case> cases;
  for (const char* language : {"en-US", "zh-CN"})
    for (RecordBarStyle style : {RecordBarStyle::Compact, RecordBarStyle::Labeled}) {
      cases.push_back({Mode::Screenshot, RecordSource::Display, style, language});
      for (RecordSource source : {RecordSource::Display, RecordSource::Window, RecordSource::Area})
        cases.push_back({Mode::Recording, source, style, language});
    }
  for (const Case& c : cases) {
    i18n::manager::init(std::string(c.language));
    app_->capture_bar_mode = c.mode;
    app_->settings.last_source = c.source;
    app_->settings.recording.bar_style = c.style;
    ASSERT_NE(open(*app_), nullptr);
    EXPECT_TRUE(wait_for([&] { return at_wanted_size(); }));
    const std::string what = std::string(c.language) + " mode " + std::to_string(int(c.mode)) +
                             " source " + std::to_string(int(c.source)) + " style " +
                             std::to_string(int(c.style));
    const SizeF wanted = bar()->wanted_size();
    EXPECT_EQ(bar()->size(), QSize(int(wanted.width), int(wanted.height))) << what;
    EXPECT_TRUE(tray_fits(bar())) << what;
    close(*app_);
    settle();
  }
}

TEST_F(CaptureBar, AShownBarTakesItsNewSizeAndLayoutInTheSameTurn) {
  using vexil_app::settings::RecordSource;
  open(*app_);
  bar()->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(bar()));
  EXPECT_TRUE(wait_for([&] { return at_wanted_size(); }));
  // Screenshot → record → screenshot → record with another source → screenshot: each change is
  // laid out and painted at its new size before control returns to the event loop, so the window
  // manager never shows a new-sized window without its content.
  struct Step {
    state::CaptureBarMode mode;
    RecordSource source;
    int width;
  };
  const Step steps[] = {{state::CaptureBarMode::Recording, RecordSource::Display, 409},
                        {state::CaptureBarMode::Screenshot, RecordSource::Display, 423},
                        {state::CaptureBarMode::Recording, RecordSource::Window, 409},
                        {state::CaptureBarMode::Screenshot, RecordSource::Window, 423}};
  PaintCount paints;
  bar()->installEventFilter(&paints);
  for (const Step& s : steps) {
    app_->capture_bar_mode = s.mode;
    app_->settings.last_source = s.source;
    paints.count = 0;
    app_->notify();
    EXPECT_EQ(bar()->width(), s.width);
    EXPECT_GT(paints.count, 0) << "painted at width " << s.width << " before the turn ends";
    EXPECT_TRUE(tray_fits(bar())) << "to width " << s.width;
    const QWidget* tray = nullptr;  // the old tray waits hidden for its deletion
    for (QWidget* w : bar()->findChildren<QWidget*>(QStringLiteral("capture-control-bar-tray")))
      if (w->isVisibleTo(bar())) tray = w;
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->width(), s.width) << "the tray is laid out at the new width";
    const QWidget* home = tray->findChild<QWidget*>(QStringLiteral("bar-home"));
    EXPECT_EQ(home->mapTo(bar(), QPoint(home->width(), 0)).x(), s.width - 10)
        << "the last button ends at the tray's margin";
  }
}

TEST_F(CaptureBar, MenusRehearsedOnceShownLeaveNoWindowAndTheStateAlone) {
  app_->capture_bar_mode = state::CaptureBarMode::Recording;
  open(*app_);
  bar()->show();
  const auto menus = [] {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<DropdownView*>(w) != nullptr) ++n;
    return n;
  };
  // The record-mode menu is rehearsed a moment after the bar shows: a menu is polished then.
  struct SeesAMenu : QObject {
    bool seen = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Polish && qobject_cast<DropdownView*>(o) != nullptr) seen = true;
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  EXPECT_TRUE(wait_for([&] { return watch.seen; })) << "rehearsed";
  qApp->removeEventFilter(&watch);
  run_for(0);
  EXPECT_EQ(menus(), 0);
  EXPECT_EQ(app_->open_dropdown, state::DropdownKind::None);
  EXPECT_TRUE(app_->bar_dropdown_window.isNull());
  // A real opening afterwards is the usual menu.
  chip("bar-home")->click();
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->size(), QSize(280, 248));
  EXPECT_EQ(menus(), 1);
}

TEST_F(CaptureBar, RecoveryBannerGrowsTheBarAndGoesAfterRestore) {
  app_->incomplete =
      state::IncompleteRecording{dir_.path() / "gone.quorrel", "Take 1", 247000, 2048};
  open(*app_);
  EXPECT_EQ(bar()->size(), QSize(423, 64 + 116));
  auto* restore = bar()->findChild<QAbstractButton*>(QStringLiteral("recovery-restore"));
  ASSERT_NE(restore, nullptr);
  auto* body = bar()->findChild<QWidget*>(QStringLiteral("crash-recovery"));
  ASSERT_NE(body, nullptr);
  restore->click();
  settle();
  EXPECT_FALSE(app_->incomplete.has_value());
  EXPECT_EQ(bar()->findChild<QWidget*>(QStringLiteral("crash-recovery")), nullptr);
  // The failed recovery leaves its error line.
  ASSERT_TRUE(app_->last_error.has_value());
  EXPECT_TRUE(wait_for([&] { return bar()->height() == 64 + 28; }));
}

// Discard removes the interrupted take's folder, and the banner goes with it.
TEST_F(CaptureBar, RecoveryBannerDiscardRemovesTheTake) {
  const stdfs::path root = dir_.path() / "recordings";
  const stdfs::path take = root / "Take 1.quorrel";
  stdfs::create_directories(take);
  std::ofstream(take / "frames.bin") << "x";
  app_->settings.advanced.recordings_folder = root;
  app_->incomplete = state::IncompleteRecording{take, "Take 1", 247000, 2048};
  open(*app_);
  auto* discard = bar()->findChild<QAbstractButton*>(QStringLiteral("recovery-discard"));
  ASSERT_NE(discard, nullptr);
  discard->click();
  settle();
  EXPECT_FALSE(app_->incomplete.has_value());
  EXPECT_FALSE(stdfs::exists(take));
  EXPECT_EQ(bar()->findChild<QWidget*>(QStringLiteral("crash-recovery")), nullptr);
}

// Long warnings, errors and banner texts wrap and the bar grows to show every line of them.
TEST_F(CaptureBar, LongRowsWrapAndTheBarGrowsToShowThemWhole) {
  app_->capture_bar_mode = state::CaptureBarMode::Recording;
  for (const char* language : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(language));
    app_->disk_warning = state::DiskWarning{"12.0 MB", 0, true};
    app_->last_error = i18n::manager::lookup_message(
        "error-recording-write-failed",
        {{"error", "failed to write fragment 12 of /home/user/Videos/Glimmet/Take.quorrel"}});
    app_->incomplete = state::IncompleteRecording{dir_.path() / "gone.quorrel",
                                                  "Product walkthrough for the quarterly review",
                                                  195000, 2048ull << 20};
    ASSERT_NE(open(*app_), nullptr);
    EXPECT_TRUE(wait_for([&] { return at_wanted_size(); }));
    const SizeF wanted = bar()->wanted_size();
    EXPECT_EQ(bar()->size(), QSize(int(wanted.width), int(wanted.height))) << language;
    EXPECT_GT(bar()->height(), 64 + 26 + 116 + 28) << language;
    auto* disk = bar()->findChild<QWidget*>(QStringLiteral("disk-warn"));
    ASSERT_NE(disk, nullptr);
    EXPECT_TRUE(
        disk->findChild<vexil_ui::text::selectable::SelectableText*>()->hasHeightForWidth());
    EXPECT_LE(disk->heightForWidth(disk->width()), disk->height()) << language;
    auto* error = bar()->findChild<QWidget*>(QStringLiteral("bar-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_LE(error->heightForWidth(error->width()), error->height()) << language;
    auto* banner = bar()->findChild<QWidget*>(QStringLiteral("crash-recovery"));
    ASSERT_NE(banner, nullptr);
    EXPECT_LE(banner->layout()->totalHeightForWidth(banner->width()), banner->height()) << language;
    for (QLabel* label : banner->findChildren<QLabel*>())
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << language;
    close(*app_);
    settle();
  }
  app_->disk_warning.reset();
  app_->last_error.reset();
  app_->incomplete.reset();
}

// The disk and microphone warnings are about recordings: the screenshot mode shows neither, and
// the bar is no taller for them; the error line shows in both.
TEST_F(CaptureBar, RecordingWarningsShowOnlyInTheRecordMode) {
  app_->disk_warning = state::DiskWarning{"120.0 MB", 2, false};
  app_->bluetooth_mic_warning = true;
  app_->last_error = std::string("Select an area to record first");
  struct Case {
    state::CaptureBarMode mode;
    bool warnings;
  };
  for (const Case c : {Case{state::CaptureBarMode::Recording, true},
                       Case{state::CaptureBarMode::Screenshot, false},
                       Case{state::CaptureBarMode::Recording, true}}) {
    app_->capture_bar_mode = c.mode;
    if (bar() == nullptr) open(*app_);
    app_->notify();
    settle();
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(wait_for([&] { return at_wanted_size(); }));
    for (const char* id : {"disk-warn", "bt-mic-warn"}) {
      auto* label = bar()->findChild<QWidget*>(QString::fromLatin1(id));
      EXPECT_EQ(label != nullptr && label->isVisibleTo(bar()), c.warnings)
          << id << " mode " << int(c.mode);
    }
    EXPECT_NE(bar()->findChild<QWidget*>(QStringLiteral("bar-error")), nullptr);
    const double base = bar()->wanted_size().height;
    EXPECT_EQ(base >= 64 + 26 + 26 + 28, c.warnings) << base;
  }
  app_->disk_warning.reset();
  app_->bluetooth_mic_warning = false;
  app_->last_error.reset();
}

// The error line is selectable: a double click selects it and Ctrl+C copies it; a new error
// replaces the text.
TEST_F(CaptureBar, TheErrorLineIsSelectedAndCopied) {
  app_->last_error = std::string("Select an area to record first");
  ASSERT_NE(open(*app_), nullptr);
  settle();
  auto* line = bar()->findChild<vexil_ui::text::selectable::SelectableText*>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "Select an area to record first");
  QApplication::clipboard()->setText("-");
  QTest::mouseDClick(line, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "Select an area to record first");
  vexil_ui::text::selectable::clear_label_selection();
  app_->last_error = std::string("The microphone is busy");
  app_->notify();
  settle();
  EXPECT_EQ(line->text(), "The microphone is busy");
  app_->last_error.reset();
  app_->notify();
  settle();
  auto* gone = bar()->findChild<QWidget*>(QStringLiteral("bar-error"));
  EXPECT_TRUE(gone == nullptr || !gone->isVisibleTo(bar()));
  close(*app_);
  settle();
}

// The warnings and the text of the recovery banner are selected and copied as the error line
// is; one selection at a time, and the banner's buttons still work beside the selected text.
TEST_F(CaptureBar, TheWarningsAndTheRecoveryTextAreSelectedAndCopied) {
  using vexil_ui::text::selectable::SelectableText;
  app_->capture_bar_mode = state::CaptureBarMode::Recording;
  app_->disk_warning = state::DiskWarning{"120.0 MB", 2, false};
  app_->bluetooth_mic_warning = true;
  app_->incomplete =
      state::IncompleteRecording{dir_.path() / "gone.quorrel", "Take 1", 247000, 2048};
  ASSERT_NE(open(*app_), nullptr);
  bar()->show();
  (void)QTest::qWaitForWindowExposed(bar());
  EXPECT_TRUE(wait_for([&] { return at_wanted_size(); }));
  auto text_of = [&](const char* id) {
    auto* row = bar()->findChild<QWidget*>(QString::fromLatin1(id));
    return row ? row->findChild<SelectableText*>() : nullptr;
  };
  SelectableText* disk = text_of("disk-warn");
  SelectableText* mic = text_of("bt-mic-warn");
  auto* body = bar()->findChild<SelectableText*>(QStringLiteral("crash-recovery-text"));
  ASSERT_TRUE(disk && mic && body);
  vexil_ui::testing::double_click(disk, QPoint(2, 2));
  EXPECT_EQ(vexil_ui::testing::copy_with_keys(disk).toStdString(), app_->disk_warning->message());
  vexil_ui::testing::double_click(mic, QPoint(2, 2));
  EXPECT_EQ(vexil_ui::testing::copy_with_keys(mic), i18n::manager::t("error-bluetooth-mic"));
  EXPECT_TRUE(disk->highlight().empty()) << "selecting the second drops the first";
  // A drag from the start of the banner's text over its first word.
  const QString whole = QString::fromStdString(body->text());
  const QString word = whole.section(QLatin1Char(' '), 0, 0);
  const int y = QFontMetrics(body->font()).height() / 2;
  vexil_ui::testing::drag_over(body, QPoint(0, y),
                               QPoint(QFontMetrics(body->font()).horizontalAdvance(word), y));
  EXPECT_EQ(vexil_ui::testing::copy_with_keys(body), word);
  auto* restore = bar()->findChild<QAbstractButton*>(QStringLiteral("recovery-restore"));
  ASSERT_NE(restore, nullptr);
  QTest::mouseClick(restore, Qt::LeftButton);
  settle();
  EXPECT_FALSE(app_->incomplete.has_value());
  EXPECT_FALSE(vexil_ui::text::selectable::selected_label().has_value())
      << "a press on a button drops the selection";
  vexil_ui::text::selectable::clear_label_selection();
  app_->disk_warning.reset();
  app_->bluetooth_mic_warning = false;
  app_->last_error.reset();
  close(*app_);
  settle();
}

TEST_F(CaptureBar, CloseButtonClosesTheBarThroughTheFlow) {
  open(*app_);
  click("bar-close");
  settle();
  EXPECT_TRUE(called("hide_idle_capture_bar"));
}

TEST_F(CaptureBar, HomeMenuListsTheNewestShots) {
  record_shots(7);
  open(*app_);
  click("bar-home");
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->size(), QSize(300, 408));
  ASSERT_TRUE(wait_for([&] { return shot_rows().size() == 5; }));
  EXPECT_EQ(menu()->size(), QSize(300, 408)) << "five rows fill the room kept while loading";
  QToolButton* row = shot_rows()[0];
  EXPECT_EQ(row->objectName(), QStringLiteral("shot-recent-") +
                                   QString::fromStdString((dir_.path() / "shot-0.png").string()));
  EXPECT_EQ(row->findChild<QLabel*>("shot-what")->text(),
            QString::fromUtf8("Area \u00b7 1440\u00d7900"));
  EXPECT_EQ(row->findChild<QLabel*>("shot-when")->text(), QStringLiteral("Just now"));
  EXPECT_EQ(row->height(), 68);
  EXPECT_TRUE(wait_for([&] { return row->property("thumbnail-in").toBool(); }));
  // Resting on the second row previews its shot beside the list; leaving the menu clears it.
  QToolButton* second = shot_rows()[1];
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(second, &enter);
  EXPECT_EQ(menu()->width(), 578);
  ASSERT_TRUE(menu()->previewing());
  EXPECT_TRUE(second->isChecked()) << "the previewed row is shown selected";
  EXPECT_FALSE(row->isChecked());
  EXPECT_EQ(menu()->findChild<QLabel*>("shot-home-preview-caption")->text(),
            QString::fromUtf8("Area \u00b7 1440\u00d7900 \u00b7 Just now"));
  EXPECT_FALSE(menu()->findChild<QLabel*>("shot-home-preview-image")->pixmap().isNull());
  // The larger preview image is loaded once, on the pool, and kept in its row.
  EXPECT_TRUE(wait_for([&] { return second->property("preview").isValid(); }));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(menu(), &leave);
  EXPECT_EQ(menu()->width(), 300);
  EXPECT_FALSE(menu()->previewing());
  EXPECT_FALSE(second->isChecked());
  row->click();
  EXPECT_TRUE(wait_for([&] { return called("open_shot_annotate_for_image 48x30"); }));
  EXPECT_EQ(menu(), nullptr);
}

TEST_F(CaptureBar, HomeMenuTakesTheSizeOfItsShotsWithItsBottomKept) {
  struct Case {
    int shots;
    QSize listed;
    QSize previewed;
  };
  const Case cases[] = {{3, {300, 272}, {578, 272}}, {1, {300, 136}, {578, 208}}};
  for (const Case& c : cases) {
    record_shots(c.shots);
    open(*app_);
    click("bar-home");
    ASSERT_NE(menu(), nullptr);
    const int bottom = menu()->geometry().bottom();
    EXPECT_EQ(bottom, bar()->y() - 6 - 1) << "opens 6 above the bar";
    ASSERT_TRUE(wait_for([&] { return menu()->size() == c.listed; }))
        << c.shots << " shot(s): " << menu()->width() << "x" << menu()->height();
    EXPECT_EQ(menu()->geometry().bottom(), bottom) << "the edge facing the bar stays";
    const int left = menu()->x();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(shot_rows().back(), &enter);
    EXPECT_EQ(menu()->size(), c.previewed) << c.shots << " shot(s) previewed";
    const QRect pane = menu()->findChild<QWidget*>("shot-home-preview")->geometry();
    EXPECT_EQ(pane.left(), 306) << "6 right of the list";
    EXPECT_LE(pane.bottom(), menu()->height() - 1) << "the preview pane stays inside the window";
    EXPECT_EQ(menu()->geometry().bottom(), bottom);
    EXPECT_EQ(menu()->x(), left) << "room enough: it widens to the right";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(menu(), &leave);
    EXPECT_EQ(menu()->size(), c.listed);
    click("bar-home");
    EXPECT_EQ(menu(), nullptr);
    close(*app_);
    settle();
    vexil_app::screenshot::ScreenshotLibrary::open(dir_.path(), 30).clear();
  }
}

TEST_F(CaptureBar, HomeMenuWithoutShotsSaysHowToTakeOne) {
  open(*app_);
  chip("bar-home")->click();  // as it opens, before the shots are listed
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->size(), QSize(300, 408));
  auto placeholder = [&] { return menu()->findChild<QLabel*>("shot-home-placeholder"); };
  ASSERT_NE(placeholder(), nullptr);
  EXPECT_EQ(placeholder()->text(), QString::fromUtf8("Loading\u2026"));
  ASSERT_TRUE(wait_for([&] { return menu()->size() == QSize(300, 104); }));
  EXPECT_EQ(placeholder()->text(),
            QString::fromUtf8("No screenshots yet \u2014 press Super+Shift+4 to take one"));
  EXPECT_NE(menu()->findChild<QToolButton*>("shot-open-history"), nullptr);
}

TEST_F(CaptureBar, HistoryRowClosesTheMenuThenOpensTheHistory) {
  open(*app_);
  click("bar-home");
  auto* history = menu()->findChild<QToolButton*>("shot-open-history");
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->text(), QStringLiteral("Screenshot History"));
  history->click();
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(app_->open_dropdown, state::DropdownKind::None);
  EXPECT_FALSE(called("open_shot_history")) << "deferred until the click has been handled";
  EXPECT_TRUE(wait_for([&] { return called("open_shot_history"); }));
}

TEST_F(CaptureBar, RecordModeHomeWithoutRecordingsShrinksToItsEmptyLine) {
  const stdfs::path none = dir_.path() / "recordings";
  stdfs::create_directories(none);
  app_->settings.advanced.recordings_folder = none;
  app_->capture_bar_mode = state::CaptureBarMode::Recording;
  open(*app_);
  click("bar-home");
  ASSERT_NE(menu(), nullptr);
  const int bottom = menu()->geometry().bottom();
  ASSERT_TRUE(wait_for([&] { return menu()->size() == QSize(280, 136); }))
      << menu()->width() << "x" << menu()->height();
  EXPECT_EQ(menu()->geometry().bottom(), bottom);
}

TEST_F(CaptureBar, DroppedImagesOpenInTheEditorOneAfterAnother) {
  const stdfs::path png = dir_.path() / "Shot.PNG";
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
  const stdfs::path second = dir_.path() / "b.png";
  ASSERT_TRUE(image.scaled(30, 15).save(QString::fromStdString(second.string()), "PNG"));
  std::ofstream(dir_.path() / "notes.txt") << "text";

  drop_files(*app_, {png.string(), (dir_.path() / "notes.txt").string(), second.string()});
  EXPECT_TRUE(testing::logged("capture_control_bar: drop 2 image(s) \u2192 annotate"));
  ASSERT_TRUE(wait_for([&] { return flow_->annotate_image_times.size() == 2; }));
  // In the order dropped, the file that is no image left out (the pause between the two openings
  // is bar_dropdown_bench's measure).
  std::vector<std::string> opened;
  for (const std::string& c : flow_.calls())
    if (c.starts_with("open_shot_annotate_for_image")) opened.push_back(c);
  EXPECT_EQ(opened, (std::vector<std::string>{"open_shot_annotate_for_image 20x10",
                                              "open_shot_annotate_for_image 30x15"}));

  drop_files(*app_, {(dir_.path() / "notes.txt").string()});
  EXPECT_EQ(toast(), QString::fromUtf8("That isn\u2019t an image"));
}

TEST_F(CaptureBar, AHugeDeclaredImageIsRefusedAndTheNextStillOpens) {
  const stdfs::path huge = dir_.path() / "huge.png";
  write_declared_png(huge, 40000, 40000);
  const stdfs::path fine = dir_.path() / "fine.png";
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::green);
  ASSERT_TRUE(image.save(QString::fromStdString(fine.string()), "PNG"));
  drop_files(*app_, {huge.string(), fine.string()});
  ASSERT_TRUE(wait_for([&] { return called("open_shot_annotate_for_image 8x6"); }));
  EXPECT_FALSE(called("open_shot_annotate_for_image 40000"));
  EXPECT_TRUE(testing::logged("capture_control_bar: drop 2 image(s) \u2192 annotate"));
}

// A shot dragged out of one of our own windows (a pin, a card) and let go over the bar is
// refused; the same file dragged in from elsewhere is taken.
TEST_F(CaptureBar, AShotDraggedFromOurOwnWindowIsRefusedAndAFileFromElsewhereTaken) {
  open(*app_);
  ASSERT_NE(bar(), nullptr);
  const stdfs::path png = dir_.path() / "own.png";
  QImage image(12, 8, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
  const QPoint at(bar()->width() / 2, bar()->height() / 2);

  std::unique_ptr<QMimeData> own(image_drag_mime(png, {}));
  QDragEnterEvent own_enter(at, Qt::CopyAction, own.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar(), &own_enter);
  EXPECT_FALSE(own_enter.isAccepted());
  EXPECT_FALSE(bar()->drop_highlight());
  QDropEvent own_drop(QPointF(at), Qt::CopyAction, own.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar(), &own_drop);
  EXPECT_FALSE(own_drop.isAccepted());
  EXPECT_FALSE(testing::logged("capture_control_bar: drop 1 image(s) \u2192 annotate"));

  QMimeData other;
  other.setUrls({QUrl::fromLocalFile(QString::fromStdString(png.string()))});
  QDragEnterEvent enter(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(bar()->drop_highlight());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar(), &drop);
  EXPECT_TRUE(testing::logged("capture_control_bar: drop 1 image(s) \u2192 annotate"));
  ASSERT_TRUE(wait_for([&] { return called("open_shot_annotate_for_image 12x8"); }));
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::capture_bar
