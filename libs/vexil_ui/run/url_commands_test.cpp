#include "vexil_ui/run/url_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/run/run.h"
#include "vexil_ui/run/url_files.h"
#include "vexil_ui/run/url_log.h"
#include "vexil_ui/run/url_services.h"
#include "vexil_ui/run/url_task.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/opening.h"

namespace {

namespace vt = vexil_ui::testing;
using vt::logged;
namespace us = vexil_ui::run::url_commands;
using vexil_ui::state::ShotIntent;
using Calls = std::vector<std::string>;

struct Url : ::testing::Test {
  Url() {
    us::UrlServices s;
    s.displays = [this] { return displays; };
    s.pointer = [this] { return pointer; };
    s.choose_file = [this](const QString&, const std::filesystem::path&,
                           std::function<void(std::optional<std::string>)> answer) {
      answer(picked);
    };
    s.toast = [this](const char* key, const vexil_ui::i18n::Args& args) {
      toasts.push_back(key);
      toast_args.push_back(args);
    };
    us::set_services(s);
    app->settings.screenshot.takeover_prompted = true;
  }
  ~Url() override {
    us::set_services(std::nullopt);
    // Windows the commands opened go before the state they point to.
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
  }

  Calls run(const std::string& url) {
    flow.calls().clear();
    us::handle(*app, url);
    return flow.calls();
  }
  // Waits for the toast of a background job: a recognition in the sanitizer build, beside the
  // other recognition suites of a busy machine, has taken over 20 s.
  bool wait_for_toast() {
    return QTest::qWaitFor([this] { return !toasts.empty(); }, 60000);
  }
  std::string write_png(const QImage& image, const char* name) {
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
  }

  vt::QtAppFirst qt;
  vexil_app::settings::testing::TempDir dir;
  vt::ScopedAppState app;
  vt::ScopedCaptureFlow flow;
  QPoint pointer{100, 100};
  std::vector<us::UrlDisplay> displays{{0, {0, 0, 1920, 1080}}, {1, {1920, 0, 1280, 1024}}};
  std::optional<std::string> picked;
  std::vector<std::string> toasts;
  std::vector<vexil_ui::i18n::Args> toast_args;
};

TEST_F(Url, CommandsReachTheCaptureFlowWithTheirArguments) {
  const struct {
    std::string url;
    Calls calls;
  } cases[] = {
      {"glimmet://capture-area?x=10&y=20&width=300&height=200&display=2&action=pin",
       {"run_shot_capture_from area 1930 20 300 200 intent 3"}},
      {"glimmet://capture-area?x=10&y=20&width=0&height=200", {"open_shot_area_picker_with 0"}},
      {"glimmet://capture-area?x=10&y=20&width=300", {"open_shot_area_picker_with 0"}},
      {"glimmet://capture?x=1&y=2&width=3&height=4&display=0",
       {"run_shot_capture_from area 1 2 3 4 intent 4"}},
      {"glimmet://capture?x=1&y=2&width=3&height=4&display=1",
       {"run_shot_capture_from area 1 2 3 4 intent 4"}},
      // A display that is not there is refused (the toast is checked below).
      {"glimmet://capture?x=1&y=2&width=3&height=4&display=9", {}},
      {"glimmet://capture-fullscreen?display=3", {}},
      {"glimmet://record-fullscreen?display=3", {}},
      {"glimmet://capture", {"switch_to_capture_control_bar screenshot"}},
      {"glimmet://capture-fullscreen?action=copy", {"capture_fullscreen_on none intent 0"}},
      {"glimmet://capture-window", {"open_shot_window_picker"}},
      {"glimmet://self-timer?delay=0", {"start_timed_shot_target 1 none 4"}},
      {"glimmet://self-timer?delay=90&action=save", {"start_timed_shot_target 60 none 1"}},
      {"glimmet://self-timer?delay=soon", {"start_timed_shot_target 3 none 4"}},
      {"glimmet://scrolling-capture?x=5&y=6&width=7&height=8&start=yes",
       {"open_shot_scroller_ex area 5 6 7 8 1 0"}},
      {"glimmet://scrolling-capture", {"open_shot_area_picker_with 5"}},
      {"glimmet://capture-text?x=5&y=6&width=7&height=8&display=2&linebreaks=off",
       {"run_shot_ocr_to_clipboard area 1925 6 7 8 linebreaks 0"}},
      {"glimmet://capture-text", {"open_shot_area_picker_with 1"}},
      {"glimmet://record-fullscreen?display=0", {"open_display_picker"}},
      {"glimmet://record-fullscreen?display=2", {"start_or_countdown"}},
      {"glimmet://record-screen", {"switch_to_capture_control_bar recording"}},
      {"glimmet://record-area", {"start_record_area"}},
      {"glimmet://open-settings?tab=", {"open_settings_tab none"}},
      {"glimmet://open-settings?tab=shortcuts", {"open_settings_tab shortcuts"}},
      {"glimmet://open-history", {"open_shot_history"}},
      {"glimmet://restore-recently-closed", {"restore_latest_shot"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.url), c.calls) << c.url;
  }
  EXPECT_EQ(std::count(toasts.begin(), toasts.end(), std::string("error-display-missing")), 3);
}

TEST_F(Url, TheCapturedRegionIsRememberedAndTheRecordingDisplaySaved) {
  run("glimmet://capture-area?x=10&y=20&width=300&height=200&display=2&action=pin");
  EXPECT_EQ(app->settings.screenshot.last_area,
            (vexil_app::settings::CaptureArea{1930, 20, 300, 200}));
  EXPECT_EQ(app->shot_intent, ShotIntent::Pin);
  // Without a display the one under the pointer counts.
  pointer = QPoint(2000, 500);
  run("glimmet://capture-area?x=1&y=1&width=2&height=2");
  EXPECT_EQ(app->settings.screenshot.last_area, (vexil_app::settings::CaptureArea{1921, 1, 2, 2}));
  run("glimmet://record-fullscreen?display=2");
  EXPECT_EQ(app->settings.last_display, 1u);
  app->flush_settings();
}

// The first monitor removed, the second keeps its number: display=2 still names it, display=1
// names no monitor now (the second would pass for it by its place in the list).
TEST_F(Url, ADisplayNumberNamesItsMonitorWhenAnEarlierOneIsGone) {
  displays = {{1, {1920, 0, 1280, 1024}}};
  run("glimmet://capture-area?x=10&y=20&width=300&height=200&display=2");
  EXPECT_EQ(app->settings.screenshot.last_area,
            (vexil_app::settings::CaptureArea{1930, 20, 300, 200}));
  EXPECT_EQ(run("glimmet://capture-fullscreen?display=1"), Calls{});
  EXPECT_EQ(std::count(toasts.begin(), toasts.end(), std::string("error-display-missing")), 1);
}

TEST_F(Url, RecordingCommandsWaitForIdle) {
  app->phase = vexil_ui::state::RecordPhase::Recording;
  EXPECT_EQ(run("glimmet://record-window"), Calls{});
  EXPECT_EQ(run("glimmet://record-area?x=1&y=1&width=2&height=2"), Calls{});
  EXPECT_EQ(run("glimmet://capture"), Calls{});
  EXPECT_TRUE(logged("url scheme: RecordWindow"));
  // Each record link says why it waits; the screenshot link is no record link.
  EXPECT_EQ(toasts, (std::vector<std::string>{"record-busy", "record-busy"}));
  toasts.clear();
  for (const char* url : {"glimmet://record-fullscreen?display=1", "glimmet://record-mobile",
                          "glimmet://record-area"}) {
    EXPECT_EQ(run(url), Calls{}) << url;
    EXPECT_EQ(toasts, std::vector<std::string>{"record-busy"}) << url;
    toasts.clear();
  }
}

TEST_F(Url, NoCommandIsLoggedWithItsControlCharactersEscapedAndTold) {
  EXPECT_EQ(run("glimmet://nope"), Calls{});
  EXPECT_TRUE(logged("url scheme: ignore glimmet://nope"));
  run("glimmet://nope\n[vexil +0.000s] forged");
  EXPECT_TRUE(logged("url scheme: ignore glimmet://nope\\n[vexil +0.000s] forged"));
  run("glimmet://capture-area\u202e");
  EXPECT_EQ(toasts, (std::vector<std::string>(3, "error-link-refused")));
}

// A path that holds a line end, an escape or another control character opens nothing, on any
// command that takes a path, written out or percent-encoded: each such link is told with the
// refused-link toast and kept in the log as a warning, its controls escaped.
TEST_F(Url, ALinkWhosePathHoldsAControlIsToldAndLoggedNeverDropped) {
  const std::string commands[] = {"glimmet://open-annotate?filepath=", "glimmet://pin?filepath=",
                                  "glimmet://capture-text?filepath=",
                                  "glimmet://add-quick-access-overlay?filepath=", "file://"};
  const std::string controls[] = {"\n", "\x1b[31m", "\r", "\x7f", "\u009b", "%0A", "%1B", "%0d"};
  for (const std::string& command : commands) {
    for (const std::string& control : controls) {
      const std::string link = command + "/tmp/a" + control + "b.png";
      SCOPED_TRACE(us::escape_controls(link));
      toasts.clear();
      EXPECT_EQ(run(link), Calls{});
      EXPECT_EQ(toasts, std::vector<std::string>{"error-link-refused"});
      EXPECT_TRUE(logged("warning: url scheme: ignore " + us::escape_controls(link)));
    }
  }
  for (const std::string& line : vexil_ui::shell::dlog::breadcrumbs())
    EXPECT_EQ(line.find_first_of("\n\r\x1b\x7f"), std::string::npos) << us::escape_controls(line);
}

TEST_F(Url, TwoUrlsInOnePeriodInOrderWithTheIntentResetBetween) {
  auto [tx, rx] = vexil_core::channel<std::string>();
  tx.send("glimmet://capture-fullscreen?action=pin");
  tx.send("glimmet://capture-window");
  vexil_ui::run::drain_urls(*app, rx);
  EXPECT_EQ(flow.calls(),
            (Calls{"capture_fullscreen_on none intent 3", "open_shot_window_picker"}));
  EXPECT_EQ(app->shot_intent, ShotIntent::Default);
}

// A link handed over is carried out on the next pass of the event loop, not at the next period
// of the task; once the task's application is gone, a wake does nothing.
TEST_F(Url, AWakeFromAnotherThreadRunsTheTaskAtOnce) {
  auto [tx, rx] = vexil_core::channel<std::string>();
  {
    vt::ScopedAppState own;
    own->settings.screenshot.takeover_prompted = true;
    vexil_ui::run::url_task(*own, std::move(rx));
    tx.send("glimmet://capture-window");
    std::thread([] { vexil_ui::run::wake_url_task(); }).join();
    // Queued calls only: no timer (the task's period included) fires here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(flow.calls(), (Calls{"open_shot_window_picker"}));
  }
  vexil_ui::run::wake_url_task();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// A flood of links is carried out a bounded slice a pass, in order: work queued behind the first
// pass runs before the second, and a link sent meanwhile joins the end of the line. A slice ends
// after its count of links, or after the first link once its time has gone by.
TEST_F(Url, AFloodOfLinksRunsASliceAPassInOrder) {
  using vexil_ui::run::UrlSlice;
  auto link = [](int i) { return "glimmet://self-timer?delay=" + std::to_string(i); };
  auto call = [](int i) {
    return "start_timed_shot_target " + std::to_string(i) + " none " +
           std::to_string(static_cast<int>(ShotIntent::Default));
  };
  struct Case {
    UrlSlice slice;
    size_t first_pass;
  } cases[] = {{{4, std::chrono::hours(1)}, 4}, {{1000, std::chrono::milliseconds(0)}, 1}};
  for (const Case& c : cases) {
    flow.calls().clear();
    auto [tx, rx] = vexil_core::channel<std::string>();
    for (int i = 1; i <= 10; ++i) tx.send(link(i));
    vt::ScopedAppState own;
    own->settings.screenshot.takeover_prompted = true;
    vexil_ui::run::url_task(*own, std::move(rx), c.slice);
    QMetaObject::invokeMethod(
        &*own, [this] { flow.calls().push_back("other work"); }, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    Calls expected;
    for (size_t i = 1; i <= c.first_pass; ++i) expected.push_back(call(int(i)));
    expected.push_back("other work");
    EXPECT_EQ(flow.calls(), expected) << c.first_pass;
    tx.send(link(11));
    vexil_ui::run::wake_url_task();
    vexil_ui::run::wake_url_task();
    for (int pass = 0; pass < 20 && flow.calls().size() < 12; ++pass)
      QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    for (int i = int(c.first_pass) + 1; i <= 11; ++i) expected.push_back(call(i));
    EXPECT_EQ(flow.calls(), expected) << c.first_pass;
  }
}

// The command line's links are queued before the task starts: its first queued call takes them.
// The task keeps no timer, so an idle program does not wake for it.
TEST_F(Url, LinksQueuedBeforeTheTaskRunOnItsFirstPassWithoutATimer) {
  auto [tx, rx] = vexil_core::channel<std::string>();
  tx.send("glimmet://capture-window");
  vt::ScopedAppState own;
  own->settings.screenshot.takeover_prompted = true;
  vexil_ui::run::url_task(*own, std::move(rx));
  EXPECT_EQ(flow.calls(), Calls{});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  EXPECT_EQ(flow.calls(), (Calls{"open_shot_window_picker"}));
  EXPECT_TRUE(own->findChildren<QTimer*>().isEmpty());
}

TEST_F(Url, TextFromAFile) {
  QImage image(900, 260, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(56);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(30, 90, QStringLiteral("HELLO WORLD"));
    p.drawText(30, 200, QStringLiteral("SECOND LINE"));
  }
  const std::string path = write_png(image, "text.png");
  run("glimmet://capture-text?linebreaks=off&filepath=" + path);
  ASSERT_TRUE(wait_for_toast());
  EXPECT_EQ(toasts, std::vector<std::string>{"shot-text-copied"});
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_FALSE(copied.contains(QLatin1Char('\n')));
  EXPECT_TRUE(copied.contains(QStringLiteral("HELLO WORLD"))) << copied.toStdString();
  EXPECT_TRUE(copied.contains(QStringLiteral("WORLD SECOND"))) << copied.toStdString();

  QImage blank(400, 200, QImage::Format_RGB32);
  blank.fill(Qt::white);
  toasts.clear();
  run("glimmet://capture-text?filepath=" + write_png(blank, "blank.png"));
  ASSERT_TRUE(wait_for_toast());
  EXPECT_EQ(toasts, std::vector<std::string>{"shot-ocr-empty"});
}

TEST_F(Url, AFifoOrAMissingFileFailsWithoutHanging) {
  const std::string fifo = (dir.path() / "pipe.png").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Each cause its own sentence, on every road.
  const std::string junk = (dir.path() / "junk.png").string();
  std::ofstream(junk) << "hello";
  QImage whole(40, 30, QImage::Format_RGB32);
  whole.fill(Qt::red);
  std::ifstream in(write_png(whole, "whole.png"), std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string damaged = (dir.path() / "cut.png").string();
  std::ofstream(damaged, std::ios::binary) << png.substr(0, 60);
  // 16384 x 16384, one bit a pixel: a small file past the whole picture budget.
  const char header[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x40\x00\x00\x00"
      "\x40\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00";
  const std::string big = (dir.path() / "big.png").string();
  std::ofstream(big, std::ios::binary).write(header, sizeof header - 1);
  struct Case {
    std::string file;
    const char* toast;
  } cases[] = {
      {fifo, "shot-open-failed-not-a-file"},
      {dir.path().string(), "shot-open-failed-not-a-file"},
      {(dir.path() / "missing.png").string(), "shot-open-failed-missing"},
      {(dir.path() / "evil\u202egnp.exe.png").string(), "shot-open-failed-missing"},
      {junk, "shot-open-failed-not-a-picture"},
      {damaged, "shot-open-failed-damaged"},
      {big, "shot-picture-too-large"},
  };
  for (const Case& c : cases) {
    // The sentence names the picture by its file name, shown in the order it is stored.
    const std::string name =
        vexil_core::without_reordering(std::filesystem::path(c.file).filename().string());
    ASSERT_EQ(name.find("\u202e"), std::string::npos);
    for (const char* road : {"capture-text", "pin", "open-annotate"}) {
      SCOPED_TRACE(c.file + " " + road);
      // The big picture on the text road meets that road's pixel limit first: the same sentence.
      toasts.clear();
      toast_args.clear();
      run(std::string("glimmet://") + road + "?filepath=" + c.file);
      ASSERT_TRUE(wait_for_toast());
      EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
      ASSERT_EQ(toast_args.size(), 1u);
      ASSERT_EQ(toast_args[0].size(), 1u);
      EXPECT_EQ(toast_args[0][0].name, "name");
      EXPECT_EQ(std::get<std::string>(toast_args[0][0].value), name);
    }
  }
}

// A format the program's own decoder does not read (BMP) opens through Qt's; text that is no
// picture in any format is still refused.
TEST_F(Url, APictureOfAnotherFormatOpensThroughQtsDecoder) {
  QImage bmp(7, 5, QImage::Format_RGB32);
  bmp.fill(QColor(10, 200, 30));
  const std::string path = (dir.path() / "seven.bmp").string();
  ASSERT_TRUE(bmp.save(QString::fromStdString(path), "BMP"));
  const auto loaded = us::load_image_file(path);
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_EQ(loaded->width, 7u);
  EXPECT_EQ(loaded->height, 5u);
  const std::string text = (dir.path() / "notes.bmp").string();
  std::ofstream(text) << "no picture here";
  EXPECT_FALSE(us::load_image_file(text));
}

// The toast of a refused picture follows its cause, never the words of its reason: the same
// causes reworded still tell the same sentences, and a file the system would not read says why.
TEST(PictureRefusal, TheToastFollowsTheCauseNotTheText) {
  namespace sio = vexil_app::shot_image_overlay;
  using F = sio::PictureFault;
  const auto io = [](std::errc code) {
    return sio::PictureError{F::Unreadable, "anything at all", std::make_error_code(code)};
  };
  const struct {
    sio::PictureError error;
    const char* id;
  } cases[] = {
      {sio::picture_error(F::TooLarge, "busy: out of memory"), "shot-picture-too-large"},
      {sio::picture_error(F::OutOfMemory, "image too large"), "shot-picture-too-large"},
      {sio::picture_error(F::Busy, "image too large: 1 x 1 pixels"), "shot-picture-busy"},
      {sio::picture_error(F::Crowded, "too many pictures"), "shot-picture-crowded"},
      {sio::picture_error(F::NotAPicture, "PNG: bad CRC"), "shot-open-failed-not-a-picture"},
      {sio::picture_error(F::Damaged, "unsupported image format"), "shot-open-failed-damaged"},
      {io(std::errc::no_such_file_or_directory), "shot-open-failed-missing"},
      {io(std::errc::not_a_directory), "shot-open-failed-missing"},
      {io(std::errc::permission_denied), "shot-open-failed-no-access"},
      {io(std::errc::invalid_argument), "shot-open-failed-not-a-file"},
      {io(std::errc::is_a_directory), "shot-open-failed-not-a-file"},
      {io(std::errc::too_many_symbolic_link_levels), "shot-open-failed-not-a-file"},
      {io(std::errc::io_error), "shot-open-failed-damaged"},
  };
  for (const auto& c : cases) EXPECT_STREQ(us::refusal_message_id(c.error), c.id) << c.error.text;
}

TEST_F(Url, AnImageOverTheSizeLimitIsRefusedFromItsHeader) {
  // A PNG header of 20000 x 20000 pixels (400 megapixels) and nothing after it.
  const char header[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x4e\x20\x00\x00"
      "\x4e\x20\x08\x06\x00\x00\x00\xe3\x70\x46\x39";
  const std::string path = (dir.path() / "huge.png").string();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(header, sizeof header - 1);
  }
  EXPECT_FALSE(us::load_image_file(path));
  run("glimmet://add-quick-access-overlay?filepath=" + path);
  ASSERT_TRUE(wait_for_toast());
  EXPECT_EQ(toasts, std::vector<std::string>{"shot-picture-too-large"});
  EXPECT_TRUE(flow.calls().empty());
}

// Every refusal of a picture leaves one log line with its path and why, beside the toast.
TEST_F(Url, ARefusedPictureIsLoggedWithItsPathAndReason) {
  const std::string path = (dir.path() / "junk.png").string();
  std::ofstream(path) << "hello";
  run("glimmet://open-annotate?filepath=" + path);
  ASSERT_TRUE(wait_for_toast());
  EXPECT_EQ(toasts, std::vector<std::string>{"shot-open-failed-not-a-picture"});
  EXPECT_TRUE(logged("url scheme: picture refused: " + path + ": unsupported image format"));
  toasts.clear();
  // A progressive JPEG of too many scans is refused before it is decoded.
  std::string jpeg = "\xff\xd8";
  for (int i = 0; i < 1001; ++i) jpeg += std::string("\xff\xda\x00\x02\x11\x22", 6);
  jpeg += "\xff\xd9";
  const std::string scans = (dir.path() / "scans.jpg").string();
  std::ofstream(scans, std::ios::binary) << jpeg;
  run("glimmet://add-quick-access-overlay?filepath=" + scans);
  ASSERT_TRUE(wait_for_toast());
  EXPECT_TRUE(logged("url scheme: picture refused: " + scans + ": JPEG: more than 1000 scans"));
  EXPECT_TRUE(flow.calls().empty());
  // While the pictures wait, the budget counts them; once let go, nothing is held.
  EXPECT_TRUE(vexil_ui::testing::wait_for([] { return us::picture_budget().admitted() == 0; }));
}

TEST_F(Url, ImageFilesReachTheirWindows) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(QColor(10, 20, 30));
  const std::string path = write_png(image, "SHOT.PNG");
  run("file://" + path);
  ASSERT_TRUE(vexil_ui::testing::wait_for([this] { return !flow.calls().empty(); }));
  EXPECT_EQ(flow.calls(), Calls{"open_shot_annotate_for_image 3x2"});
  ASSERT_EQ(flow->last_image->bgra.size(), 24u);
  EXPECT_EQ(flow->last_image->bgra[0], 30);  // blue first
  EXPECT_EQ(flow->last_image->bgra[2], 10);
  // Pin without a file path asks for one.
  picked = path;
  run("glimmet://pin");
  ASSERT_TRUE(vexil_ui::testing::wait_for([this] { return !flow.calls().empty(); }));
  EXPECT_EQ(flow.calls(), Calls{"open_shot_pin_with 3x2"});
  picked.reset();
  EXPECT_EQ(run("glimmet://open-annotate"), Calls{});
  // A folder without an extension and a recording bundle are left alone.
  std::filesystem::create_directories(dir.path() / "folder");
  std::filesystem::create_directories(dir.path() / "take.quorrel");
  EXPECT_EQ(run("file://" + (dir.path() / "folder").string()), Calls{});
  EXPECT_EQ(run("file://" + (dir.path() / "take.quorrel").string()), Calls{});
}

// A picture still on its way a moment after the link says so, once, and its window comes after:
// one for the editor shows the editor's place at once (a window saying it is opening, which the
// editor built next takes over, or which goes when the picture is refused); one for a pin says it
// in a toast.
TEST_F(Url, APictureSlowToArriveSaysItIsOnItsWay) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(QColor(10, 20, 30));
  const std::string path = write_png(image, "slow.png");
  const std::string broken = (dir.path() / "broken.png").string();
  {
    std::ofstream out(broken, std::ios::binary);
    out << "\x89PNG\r\n\x1a\n not a picture";
  }
  auto opening_window = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "shot-annotate-opening" && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  const struct {
    const char* name;
    std::string url;
    bool window;       // the editor's place, else a toast
    const char* call;  // none: refused
  } cases[] = {
      {"editor", "file://" + path, true, "open_shot_annotate_for_image 3x2"},
      {"refused for the editor", "glimmet://open-annotate?filepath=" + broken, true, nullptr},
      {"pin", "glimmet://pin?filepath=" + path, false, "open_shot_pin_with 3x2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    toasts.clear();
    // Both decoding threads are busy, as with a large picture before this one.
    auto hold = std::make_shared<std::atomic<bool>>(true);
    for (int i = 0; i < 2; ++i)
      vexil_ui::shell::in_lane(vexil_ui::shell::Lane::Decode, [hold]() -> std::function<void()> {
        while (hold->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return {};
      });
    run(c.url);
    if (c.window) {
      ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return opening_window() != nullptr; }));
      EXPECT_EQ(opening_window()->windowTitle(), "Opening the picture…");
      EXPECT_TRUE(toasts.empty());
    } else {
      ASSERT_TRUE(wait_for_toast());
      EXPECT_EQ(toasts, std::vector<std::string>{"shot-picture-opening"});
      EXPECT_EQ(opening_window(), nullptr);
    }
    EXPECT_TRUE(flow.calls().empty());
    QPointer<QWidget> shown = opening_window();
    hold->store(false);
    if (c.call == nullptr) {
      ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !toasts.empty(); }));
      EXPECT_EQ(toasts, std::vector<std::string>{"shot-open-failed-damaged"});
      EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
        return shown.isNull() || !shown->isVisible();
      })) << "the window of a refused picture stays";
      EXPECT_TRUE(flow.calls().empty());
      continue;
    }
    ASSERT_TRUE(vexil_ui::testing::wait_for([this] { return !flow.calls().empty(); }));
    EXPECT_EQ(flow.calls(), Calls{c.call});
    if (c.window) {
      // Handed to the editor being built, which takes its place.
      QPointer<QWidget> taken = vexil_ui::windows::screenshots::editor::take_opening_window();
      EXPECT_EQ(taken.data(), shown.data());
      if (taken) taken->close();
      EXPECT_TRUE(toasts.empty());
    } else {
      EXPECT_EQ(toasts, std::vector<std::string>{"shot-picture-opening"});
    }
  }
}

TEST_F(Url, AClipboardWithOnlyTextHasNoImage) {
  QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
  run("glimmet://open-from-clipboard");
  EXPECT_EQ(toasts, std::vector<std::string>{"shot-clipboard-no-image"});
  toasts.clear();
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(image);
  run("glimmet://open-from-clipboard");
  ASSERT_TRUE(vexil_ui::testing::wait_for([this] { return !flow.calls().empty(); }));
  EXPECT_EQ(flow.calls(), Calls{"open_shot_annotate_for_image 4x4"});
}

TEST(UrlText, TheOpenLineOfAHandedOverUrlCannotForgeLines) {
  vexil_ui::run::open_urls({"glimmet://x\n[vexil +1.000s] quit: begin"});
  EXPECT_TRUE(logged("url scheme: open glimmet://x\\n[vexil +1.000s] quit: begin"));
}

TEST(UrlText, SingleSpacingAndEscaping) {
  EXPECT_EQ(us::single_spaced(QString::fromUtf8(" a\tb\n\n c\u3000d ")), QStringLiteral("a b c d"));
  EXPECT_EQ(us::escape_controls("a\nb\r\x01"), "a\\nb\\r\\x01");
}

// The desktop-icon links cannot be carried out on X11: each says so once, and nothing else runs.
TEST_F(Url, DesktopIconLinksSayTheyAreUnavailable) {
  for (const char* url : {"glimmet://toggle-desktop-icons", "glimmet://hide-desktop-icons",
                          "glimmet://show-desktop-icons"}) {
    toasts.clear();
    EXPECT_EQ(run(url), Calls{}) << url;
    EXPECT_EQ(toasts, std::vector<std::string>{"record-desktop-icons-unavailable"}) << url;
  }
}

}  // namespace
