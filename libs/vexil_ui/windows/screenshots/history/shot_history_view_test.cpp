// The history window without a window system, over a temporary screenshot folder with a real
// history file: paging, entries, the actions, what it shows, reopening and copying through a
// recording capture flow, and the window functions.
#include "vexil_ui/windows/screenshots/history/shot_history_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <fstream>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/shortcut_label.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/shell/lanes.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/history/layout.h"
#include "vexil_ui/windows/screenshots/history/opener.h"
#include "vexil_ui/windows/screenshots/history/tasks.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::history {
namespace {

namespace stdfs = std::filesystem;
using vexil_app::screenshot::CaptureRect;
using vexil_app::screenshot::ScreenshotLibrary;
using vexil_app::screenshot::ShotCaptureMode;

using vexil_ui::testing::run_for;
using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

uint64_t now_unix() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

struct Shot {
  std::string name;
  int width = 40;
  int height = 30;
  uint64_t age = 600;
  const char* format = "PNG";
  ShotCaptureMode mode = ShotCaptureMode::Area;
  std::optional<CaptureRect> rect = std::nullopt;
  bool baked = false;
  uint32_t entry_width = 0;  // 0: the file's
  uint32_t entry_height = 0;
};

class ShotHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    i18n::manager::init(std::string("en-US"));
    app_->settings.screenshot.save_dir = dir_.path().string();
    app_->settings.general.theme = vexil_app::settings::ThemeMode::Dark;
  }
  void TearDown() override {
    if (auto* view = qobject_cast<ShotHistoryView*>(app_->shot_history_window.data()))
      view->close();
    close_shot_toast(*app_);
    settle();
  }

  stdfs::path folder() const { return dir_.path(); }

  // Writes the image and records it, newest last.
  stdfs::path add(const Shot& s, const stdfs::path& where = {}) {
    const stdfs::path path = (where.empty() ? folder() : where) / s.name;
    QImage image(s.width, s.height, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 220));
    image.setPixelColor(0, 0, QColor(250, 20, 20));
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), s.format));
    record(path, s);
    return path;
  }
  void record(const stdfs::path& path, const Shot& s) {
    auto library = ScreenshotLibrary::open(folder(), 30);
    vexil_app::screenshot::ShotEntry e;
    e.path = path;
    e.created_unix = now_unix() - s.age;
    e.width = s.entry_width ? s.entry_width : static_cast<uint32_t>(s.width);
    e.height = s.entry_height ? s.entry_height : static_cast<uint32_t>(s.height);
    e.mode = s.mode;
    e.capture_rect = s.rect;
    e.baked = s.baked;
    library.record(e);
  }
  void add_many(int n) {
    for (int i = n - 1; i >= 0; --i) add({"shot-" + std::to_string(i) + ".png"});
  }

  ShotHistoryView* open() {
    ShotHistoryView* view = open_shot_history(*app_);
    EXPECT_NE(view, nullptr);
    EXPECT_TRUE(wait_for([&] { return !view->model().loading; }));
    return view;
  }
  template <class W = QWidget>
  W* part(ShotHistoryView* view, const QString& id) {
    return view->findChild<W*>(id);
  }
  void click(ShotHistoryView* view, const QString& id) {
    auto* button = part<QAbstractButton>(view, id);
    ASSERT_NE(button, nullptr) << id.toStdString();
    button->click();
  }
  QString toast() {
    auto* t = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return t ? t->message() : QString();
  }
  // No page on its way, no check due, no thumbnail being made.
  static bool quiet(ShotHistoryView* view) {
    return !view->model().loading && !view->model().loading_more && !view->check_due() &&
           shell::lanes_idle();
  }
  bool thumbs_done(ShotHistoryView* view, size_t n) {
    size_t with = 0;
    for (const HistoryEntry& e : view->model().entries) with += e.thumbnail ? 1 : 0;
    return with >= n;
  }

  vexil_ui::testing::QtAppFirst qt_;
  vexil_ui::testing::ScopedAppState app_;
  vexil_app::settings::testing::TempDir dir_;
  vexil_ui::testing::ScopedCaptureFlow flow_;
};

TEST_F(ShotHistory, TenShotsAreOnePage) {
  add_many(10);
  ShotHistoryView* view = open();
  EXPECT_EQ(view->model().entries.size(), 10u);
  EXPECT_TRUE(view->model().pending.empty());
  EXPECT_EQ(view->model().entries[0].name, "shot-0.png");
  EXPECT_EQ(view->size(), QSize(kWidth, kHeight));
  EXPECT_TRUE(wait_for([&] { return thumbs_done(view, 10); }));
}

// With room for every row the second page follows the first about 32 ms later.
TEST_F(ShotHistory, ElevenShotsInATallWindowLoadTheSecondPageAfter32Ms) {
  // A first window pays for fonts and icons, so the timing below sees only the pages.
  open()->grab();
  open_shot_history(*app_)->close();
  settle();
  add_many(11);
  ShotHistoryView* view = open_shot_history(*app_);
  view->setFixedSize(kWidth, 1400);
  view->grab();
  ASSERT_TRUE(wait_for([&] { return !view->model().loading; }));
  EXPECT_EQ(view->model().entries.size(), 10u);
  EXPECT_EQ(view->model().pending.size(), 1u);
  // The check runs 32 ms after the landing (the page was still pending when it landed), with no
  // scrolling asked for.
  ASSERT_TRUE(wait_for([&] { return view->model().entries.size() == 11; }));
  EXPECT_TRUE(view->model().pending.empty());
  EXPECT_FALSE(view->model().loading_more);
}

TEST_F(ShotHistory, PagesLoadOnlyNearTheEnd) {
  add_many(35);
  ShotHistoryView* view = open();
  EXPECT_TRUE(wait_for([&] { return quiet(view); }));
  EXPECT_EQ(view->model().entries.size(), 10u) << "the end is far below";
  EXPECT_GT(view->scroll_state().room, kNearEnd);
  QScrollBar* bar = view->list()->verticalScrollBar();
  bar->setValue(bar->maximum());
  EXPECT_TRUE(wait_for([&] { return view->model().entries.size() == 20; }));
  EXPECT_TRUE(wait_for([&] { return quiet(view); }));
  EXPECT_EQ(view->model().entries.size(), 20u);
  EXPECT_EQ(view->model().pending.size(), 15u);

  // A reload while a page is on its way: the old rows stay, the page is dropped.
  bar->setValue(bar->maximum());
  EXPECT_TRUE(view->model().loading_more);
  bar->setValue(0);  // so the new first page does not end near the list's end
  view->reload();
  EXPECT_EQ(view->model().entries.size(), 20u);
  EXPECT_FALSE(view->model().loading);
  ASSERT_TRUE(wait_for([&] { return view->model().pending.size() == 25; }));
  EXPECT_EQ(view->model().entries.size(), 10u);
}

TEST_F(ShotHistory, SelectionsSurviveAReloadOnlyWhenStillListed) {
  add_many(12);
  ShotHistoryView* view = open();
  const stdfs::path kept = view->model().entries[1].path;
  const stdfs::path gone = view->model().entries[2].path;
  stdfs::remove(gone);
  view->reload();
  // Chosen on the old rows while the new read runs.
  click(view, "check-shot-1.png");
  click(view, "check-shot-2.png");
  EXPECT_EQ(view->model().selected.size(), 2u);
  ASSERT_TRUE(wait_for(
      [&] { return view->model().entries.size() == 10 && view->model().pending.size() == 1; }));
  EXPECT_TRUE(view->model().selected.contains(kept));
  EXPECT_FALSE(view->model().selected.contains(gone));
}

TEST_F(ShotHistory, SelectAllTakesTheLoadedRows) {
  add_many(35);
  ShotHistoryView* view = open();
  ASSERT_EQ(view->model().pending.size(), 25u);
  click(view, "shot-history-select-all");
  EXPECT_EQ(view->model().selected.size(), 10u);
  EXPECT_TRUE(part<CheckBox>(view, "shot-history-select-all")->on());
  EXPECT_EQ(part<QLabel>(view, "shot-history-select-all-label")->text(), "10 selected");
  auto* label = part<QLabel>(view, "shot-history-select-all-label");
  QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(label, &press);
  EXPECT_TRUE(view->model().selected.empty());
}

TEST_F(ShotHistory, EntriesTellNameSizeAndAge) {
  add({.name = "broken.png", .entry_width = 640, .entry_height = 480});
  { std::ofstream(folder() / "broken.png", std::ios::trunc) << "not a picture"; }
  add({.name = "big.png",
       .width = 1920,
       .height = 1080,
       .age = 300,
       .entry_width = 10,
       .entry_height = 10});
  // A package: its size from the library entry, its thumbnail from its preview.
  vexil_app::shot_package::ShotPackageInput input;
  std::vector<uint8_t> px(size_t{40} * 30 * 4, 200);
  input.background = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  input.width = 40;
  input.height = 30;
  const stdfs::path pkg = folder() / "edit.glim";
  ASSERT_TRUE(vexil_app::shot_package::save_shot_package(pkg, input, false));
  record(pkg, {.name = "edit.glim", .age = 60, .entry_width = 1234, .entry_height = 567});

  ShotHistoryView* view = open();
  const auto& entries = view->model().entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "edit.glim");
  const auto now = static_cast<int64_t>(now_unix());
  auto at = [&](size_t i) {
    return " \u00B7 " + clock_time(static_cast<int64_t>(entries[i].created_unix), now) + " \u00B7 ";
  };
  EXPECT_EQ(entries[0].meta, "1234\u00D7567" + at(0) + "1 minute ago");
  EXPECT_EQ(entries[1].meta, "1920\u00D71080" + at(1) + "5 minutes ago");
  EXPECT_EQ(entries[2].meta, "640\u00D7480" + at(2) + "10 minutes ago");
  ASSERT_TRUE(wait_for([&] { return thumbs_done(view, 2); }));
  settle();
  EXPECT_EQ(entries[0].thumbnail->image.size(), QSize(80, 60));
  EXPECT_EQ(entries[1].thumbnail->image.size(), QSize(96, 54));
  EXPECT_FALSE(entries[2].thumbnail);
  EXPECT_NE(part(view, "thumb-edit.glim"), nullptr);

  // A name that is not UTF-8 (the history file cannot hold one, a built entry can meet one).
  vexil_app::screenshot::ShotEntry odd;
  odd.path = folder() / std::string("\xff\xfe-shot.png");
  odd.width = 20;
  odd.height = 10;
  odd.created_unix = now_unix();
  const HistoryEntry built =
      build_entry(odd, static_cast<int64_t>(now_unix()), i18n::Locale::en_us());
  EXPECT_EQ(built.name, "shot.png");
  EXPECT_EQ(built.meta, "20\u00D710 \u00B7 " +
                            clock_time(static_cast<int64_t>(odd.created_unix),
                                       static_cast<int64_t>(odd.created_unix)) +
                            " \u00B7 Just now");
}

// Shots of one minute tell apart by their seconds, those of another day by their date.
TEST(HistoryClock, TimeOfDayTodayAndTheDateBefore) {
  const QDateTime noon(QDate(2026, 12, 17), QTime(12, 0, 0));
  const int64_t now = noon.toSecsSinceEpoch();
  const std::pair<int64_t, const char*> cases[] = {
      {now, "12:00:00"},
      {now - 1, "11:59:59"},
      {QDateTime(QDate(2026, 12, 17), QTime(0, 0, 5)).toSecsSinceEpoch(), "00:00:05"},
      {QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59)).toSecsSinceEpoch(), "2026-12-16 23:59"},
      {QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)).toSecsSinceEpoch(), "2025-01-02 03:04"},
  };
  for (const auto& [then, want] : cases) EXPECT_EQ(clock_time(then, now), want) << then;
}

TEST_F(ShotHistory, DeleteOneRemovesFileEntryAndSelection) {
  const stdfs::path a = add({"a.png"});
  add({"b.png"});
  ShotHistoryView* view = open();
  click(view, "check-a.png");
  click(view, "del-a.png");
  EXPECT_TRUE(stdfs::exists(a));
  EXPECT_FALSE(part(view, "okdel-a.png")->isHidden());
  EXPECT_TRUE(part(view, "del-a.png")->isHidden());
  click(view, "okdel-a.png");
  EXPECT_EQ(view->model().entries.size(), 1u);
  EXPECT_TRUE(view->model().selected.empty());
  EXPECT_TRUE(wait_for([&] { return !stdfs::exists(a); }));
  EXPECT_TRUE(wait_for([&] { return view->model().deleting.empty(); }));
  EXPECT_EQ(ScreenshotLibrary::open(folder(), 30).entries().size(), 1u);
  EXPECT_TRUE(wait_for([&] { return part(view, "shot-row-a.png") == nullptr; }));
}

TEST_F(ShotHistory, DeletingTheSelectionDropsSelectedPendingEntries) {
  add_many(12);
  ShotHistoryView* view = open();
  const stdfs::path waiting = view->model().pending[1].path;
  view->edit_model().selected.insert(waiting);
  click(view, "check-shot-0.png");
  click(view, "shot-history-delete-selected");
  EXPECT_EQ(view->model().confirm.kind, HistoryConfirm::Kind::DeleteSelected);
  EXPECT_EQ(part<FlatButton>(view, "shot-history-delete-selected")->text(),
            "Click again to delete 2 screenshots");
  click(view, "shot-history-delete-selected");
  EXPECT_TRUE(view->model().selected.empty());
  EXPECT_EQ(view->model().pending.size() + view->model().entries.size(), 10u);
  EXPECT_TRUE(wait_for([&] { return !stdfs::exists(waiting); }));
  EXPECT_TRUE(wait_for([&] { return view->model().deleting.empty(); }));
  EXPECT_EQ(ScreenshotLibrary::open(folder(), 30).entries().size(), 10u);
}

TEST_F(ShotHistory, ClearTwiceDeletesOnlyFilesInTheFolder) {
  vexil_app::settings::testing::TempDir elsewhere;
  const stdfs::path outside = add({"outside.png"}, elsewhere.path());
  const stdfs::path inside = add({"inside.png"});
  ShotHistoryView* view = open();
  ASSERT_EQ(view->model().entries.size(), 2u);
  click(view, "shot-history-clear");
  EXPECT_EQ(part<FlatButton>(view, "shot-history-clear")->text(), "Click again to clear all");
  EXPECT_EQ(view->model().entries.size(), 2u);
  click(view, "shot-history-clear");
  EXPECT_TRUE(view->model().entries.empty());
  EXPECT_TRUE(part(view, "shot-history-clear")->isHidden());
  EXPECT_TRUE(wait_for([&] { return view->model().deleting.empty(); }));
  EXPECT_FALSE(stdfs::exists(inside));
  EXPECT_TRUE(stdfs::exists(outside));
  EXPECT_TRUE(ScreenshotLibrary::open(folder(), 30).entries().empty());
}

TEST_F(ShotHistory, RetentionZeroKeepsATwoHourOldShot) {
  app_->settings.screenshot.history_retention_days = 0;
  const stdfs::path shot = add({.name = "old.png", .age = 2 * 3600});
  ShotHistoryView* view = open();
  ASSERT_EQ(view->model().entries.size(), 1u);
  EXPECT_EQ(part<QLabel>(view, "shot-history-retention")->text(),
            "Screenshots are kept for 1 days");
  click(view, "del-old.png");
  click(view, "okdel-old.png");
  EXPECT_TRUE(wait_for([&] { return !stdfs::exists(shot); }));
}

TEST_F(ShotHistory, EmptyWindowNamesTheAreaShortcut) {
  ShotHistoryView* view = open();
  EXPECT_TRUE(part(view, "shot-history-clear")->isHidden());
  EXPECT_TRUE(part(view, "shot-history-selection")->isHidden());
  EXPECT_TRUE(part(view, "shot-history-list")->isHidden());
  EXPECT_EQ(keys::global_shortcut_label(app_->settings.shortcuts.screenshot.area), "Super+Shift+4");
  EXPECT_EQ(part<QLabel>(view, "shot-history-empty-text")->text(),
            "No screenshots yet \u2014 press Super+Shift+4 to take one");
  view->edit_model().opening = true;
  view->sync();
  EXPECT_FALSE(part(view, "shot-history-opening")->isHidden());
}

TEST_F(ShotHistory, RenderFollowsSelectionAndConfirmation) {
  add_many(12);
  ShotHistoryView* view = open();
  EXPECT_TRUE(part(view, "shot-history-delete-selected")->isHidden());
  EXPECT_EQ(part<QLabel>(view, "shot-history-select-all-label")->text(), "Select All");
  EXPECT_FALSE(part<CheckBox>(view, "shot-history-select-all")->on());

  // Every loaded row selected while two wait: the box is checked.
  for (const HistoryEntry& e : view->model().entries) view->edit_model().selected.insert(e.path);
  view->sync();
  EXPECT_TRUE(part<CheckBox>(view, "shot-history-select-all")->on());
  EXPECT_FALSE(part(view, "shot-history-delete-selected")->isHidden());

  // A confirming row: its confirm control and the danger border.
  click(view, "del-shot-3.png");
  auto* row = part<HistoryRow>(view, "shot-row-shot-3.png");
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(part(view, "okdel-shot-3.png")->isHidden());
  EXPECT_EQ(part<FlatButton>(view, "okdel-shot-3.png")->text(), "Delete?");
  const QImage look = row->grab().toImage();
  const QColor edge = look.pixelColor(0, look.height() / 2);
  const QColor danger = theme::to_qcolor(theme::dark_palette()[theme::Role::Recording]);
  EXPECT_NEAR(edge.red(), danger.red(), 40);
  EXPECT_LT(edge.blue(), 120);

  view->edit_model().opening = true;
  view->sync();
  auto* cover = part<OpeningCover>(view, "shot-history-opening");
  EXPECT_FALSE(cover->isHidden());
  EXPECT_EQ(cover->text(), "Opening…");
}

TEST_F(ShotHistory, AnnotateHandsTheEntryToTheEditor) {
  add({.name = "a.png",
       .width = 64,
       .height = 48,
       .mode = ShotCaptureMode::Window,
       .rect = CaptureRect{10, 20, 32, 24},
       .baked = true});
  ShotHistoryView* view = open();
  click(view, "annotate-a.png");
  EXPECT_TRUE(view->model().opening);
  ASSERT_TRUE(wait_for([&] { return !flow_.calls().empty(); }));
  EXPECT_EQ(flow_.calls().back(), "open_shot_annotate_for_image 64x48");
  const flow::ShotImage& image = *flow_->last_image;
  EXPECT_EQ(image.path, folder() / "a.png");
  EXPECT_EQ(image.mode, ShotCaptureMode::Window);
  EXPECT_TRUE(image.baked);
  ASSERT_TRUE(image.rect);
  EXPECT_EQ(image.rect->x, 10);
  EXPECT_EQ(image.rect->width, 32u);
  EXPECT_TRUE(wait_for([&] { return !view->model().opening; }));

  click(view, "overlay-a.png");
  ASSERT_TRUE(wait_for([&] { return flow_.calls().size() == 2; }));
  EXPECT_EQ(flow_.calls().back(), "present_shot 64x48");
}

TEST_F(ShotHistory, ReopenFailuresSayWhy) {
  const stdfs::path a = add({"a.png"});
  const stdfs::path pkg = folder() / "bad.glim";
  std::ofstream(pkg) << "not a zip";
  record(pkg, {.name = "bad.glim", .age = 1});
  ShotHistoryView* view = open();
  ASSERT_EQ(view->model().entries.size(), 2u);
  stdfs::remove(a);
  click(view, "thumb-a.png");
  ASSERT_TRUE(wait_for([&] { return !toast().isEmpty(); }));
  EXPECT_EQ(toast(), "Screenshot failed");
  EXPECT_FALSE(view->model().opening);
  close_shot_toast(*app_);
  click(view, "annotate-bad.glim");
  ASSERT_TRUE(wait_for([&] { return !toast().isEmpty(); }));
  EXPECT_EQ(toast(), i18n::manager::t_arg("shot-package-open-failed", "name", "bad.glim"));
  EXPECT_TRUE(flow_.calls().empty());
}

TEST_F(ShotHistory, APinStillOpensAfterTheWindowCloses) {
  add({.name = "a.png", .width = 50, .height = 40});
  ShotHistoryView* view = open();
  click(view, "pin-a.png");
  view->close();
  ASSERT_TRUE(wait_for([&] { return !flow_.calls().empty(); }));
  EXPECT_EQ(flow_.calls().back(), "open_shot_pin_with 50x40");
}

TEST_F(ShotHistory, CopyingAJpegPutsItsPixelsAsOnePng) {
  add({.name = "a.jpg", .width = 32, .height = 16, .format = "JPG"});
  const QImage jpeg = QImage(QString::fromStdString((folder() / "a.jpg").string()))
                          .convertToFormat(QImage::Format_RGB32);
  ShotHistoryView* view = open();
  QGuiApplication::clipboard()->clear();
  click(view, "copy-a.jpg");
  ASSERT_TRUE(wait_for([&] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat("image/png");
  }));
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  EXPECT_EQ(mime->formats(), QStringList{"image/png"});
  const QImage png =
      QImage::fromData(mime->data("image/png"), "PNG").convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(png, jpeg);
  EXPECT_TRUE(wait_for([&] { return toast() == "Copied to clipboard"; }));
}

// The folder button shows the file in the file manager by its URI; the window does not change.
TEST_F(ShotHistory, RevealShowsTheFileByItsUri) {
  add({"a b.png"});
  ShotHistoryView* view = open();
  std::vector<QString> shown;
  const RevealServices saved = reveal_services();
  reveal_services().show_items = [&](const QString& uri, std::function<void()>) {
    shown.push_back(uri);
    return true;
  };
  const uint64_t gen = view->model().generation;
  click(view, "finder-a b.png");
  reveal_services() = saved;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].toStdString(), "file://" + folder().string() + "/a%20b.png");
  EXPECT_EQ(view->model().generation, gen);
  EXPECT_FALSE(view->model().opening);
}

TEST_F(ShotHistory, OpeningTwiceFrontsAndReloadsOneWindow) {
  add({"a.png"});
  ShotHistoryView* first = open();
  const uint64_t gen = first->model().generation;
  ShotHistoryView* again = open_shot_history(*app_);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->model().generation, gen + 1);
  EXPECT_EQ(app_->shot_history_window.data(), first);

  first->close();
  ASSERT_TRUE(wait_for([&] { return app_->shot_history_window.isNull(); }));
  ShotHistoryView* fresh = open();
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->size(), QSize(680, 560));
  EXPECT_EQ(fresh->windowTitle(), "Screenshot History");
}

TEST_F(ShotHistory, SavedShotsAppearOnlyInAnOpenWindow) {
  auto pixels = std::make_shared<const std::vector<uint8_t>>(size_t{8} * 6 * 4, 128);
  windows::FinishedShot shot;
  shot.pixels = pixels;
  shot.width = 8;
  shot.height = 6;
  shot.rect = {0, 0, 8, 6};
  bool saved = false;
  windows::save_shot(*app_, shot, [&](std::optional<stdfs::path> p) { saved = p.has_value(); });
  ASSERT_TRUE(wait_for([&] { return saved; }));
  EXPECT_TRUE(app_->shot_history_window.isNull());

  ShotHistoryView* view = open();
  ASSERT_EQ(view->model().entries.size(), 1u);
  saved = false;
  windows::save_shot(*app_, shot, [&](std::optional<stdfs::path> p) { saved = p.has_value(); });
  ASSERT_TRUE(wait_for([&] { return saved; }));
  EXPECT_TRUE(wait_for([&] { return view->model().entries.size() == 2; }));
}

// A save with the window scrolled to its second page and a row selected: the new row comes on
// top, every row listed before stays with its picture (none decoded again) and the selection.
TEST_F(ShotHistory, ASaveInsertsItsRowAndKeepsTheRowsListed) {
  add_many(15);
  ShotHistoryView* view = open();
  ASSERT_TRUE(wait_for([&] { return quiet(view) && thumbs_done(view, 10); }));
  QScrollBar* bar = view->list()->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(wait_for([&] { return view->model().entries.size() == 15 && quiet(view); }));
  ASSERT_TRUE(wait_for([&] { return thumbs_done(view, 15); }));
  bar->setValue(0);
  click(view, "check-shot-1.png");
  std::vector<std::shared_ptr<const RenderImage>> pictures;
  for (const HistoryEntry& e : view->model().entries) pictures.push_back(e.thumbnail);

  auto pixels = std::make_shared<const std::vector<uint8_t>>(size_t{8} * 6 * 4, 128);
  windows::FinishedShot shot;
  shot.pixels = pixels;
  shot.width = 8;
  shot.height = 6;
  shot.rect = {0, 0, 8, 6};
  std::optional<stdfs::path> saved;
  windows::save_shot(*app_, shot, [&](std::optional<stdfs::path> p) { saved = p; });
  ASSERT_TRUE(wait_for([&] { return saved.has_value(); }));
  ASSERT_TRUE(wait_for([&] { return view->model().entries.size() == 16 && quiet(view); }));
  const auto& entries = view->model().entries;
  EXPECT_EQ(entries[0].path, *saved);
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(entries[i + 1].path.filename(), "shot-" + std::to_string(i) + ".png");
    EXPECT_EQ(entries[i + 1].thumbnail, pictures[i]) << i;
  }
  EXPECT_TRUE(view->model().selected.contains(entries[2].path));
  EXPECT_EQ(view->model().selected.size(), 1u);
  EXPECT_TRUE(wait_for([&] { return entries[0].thumbnail != nullptr; }));

  // Scrolled down, the rows read stay in view while another save comes in above them; at the
  // top the new row shows.
  bar->setValue(bar->maximum());
  const int scrolled = bar->value();
  ASSERT_GT(scrolled, 0);
  saved.reset();
  windows::save_shot(*app_, shot, [&](std::optional<stdfs::path> p) { saved = p; });
  ASSERT_TRUE(wait_for([&] { return view->model().entries.size() == 17 && quiet(view); }));
  EXPECT_EQ(bar->value(), scrolled + kRowHeight + kRowGap);
  bar->setValue(0);
  saved.reset();
  windows::save_shot(*app_, shot, [&](std::optional<stdfs::path> p) { saved = p; });
  ASSERT_TRUE(wait_for([&] { return view->model().entries.size() == 18 && quiet(view); }));
  EXPECT_EQ(bar->value(), 0);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::history
