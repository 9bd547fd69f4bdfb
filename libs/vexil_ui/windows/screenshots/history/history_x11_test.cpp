// The history window in the launched program under X11: twelve shots in the screenshot folder,
// "Screenshot History" chosen in the tray menu, ten rows with their thumbnails, two more once the
// list is scrolled to its end. With VEXIL_HISTORY_SHOTS set, the window is saved there as PNGs in
// both themes and both languages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "vexil_app/screenshot/history.h"
#include "vexil_core/channel.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/run.h"
#include "vexil_ui/testing/launched_app.h"
#include "vexil_ui/testing/tray_host.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/history/shot_history_view.h"

namespace {

namespace stdfs = std::filesystem;
using namespace vexil_ui;
using windows::screenshots::history::ShotHistoryView;

// A screen-like picture: a title bar, a sidebar and text lines in the shot's own colour.
QImage screen_like(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(236, 238, 242));
  const QColor tint = QColor::fromHsv((seed * 37) % 360, 140, 210);
  for (int y = 0; y < h / 12; ++y)
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, tint);
  for (int y = h / 12; y < h; ++y)
    for (int x = 0; x < w / 5; ++x) image.setPixelColor(x, y, QColor(52, 56, 64));
  for (int line = 0; line < 12; ++line)
    for (int y = h / 6 + line * h / 16; y < h / 6 + line * h / 16 + h / 60; ++y)
      for (int x = w / 4; x < w / 4 + (w / 2) * ((line * 7 + seed) % 10 + 3) / 12; ++x)
        image.setPixelColor(x, y, QColor(90, 94, 104));
  return image;
}

class HistoryX11 : public vexil_ui::testing::LaunchedAppTest {
 protected:
  void SetUp() override {
    LaunchedAppTest::SetUp();
    stdfs::create_directories(shots());
    write_settings("\"save_dir\": \"" + shots().string() + "\"");
    const uint64_t now =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
    const uint64_t ages[] = {20,     240,    3000,   7200,    90000,   200000,
                             400000, 600000, 900000, 1000000, 1100000, 1200000};
    auto library = vexil_app::screenshot::ScreenshotLibrary::open(shots(), 30);
    for (int i = 11; i >= 0; --i) {
      // Names as captures write them: one day's differ only near their end.
      const stdfs::path file =
          shots() / ("Glimmet-2026-12-17-15-38-0" + std::to_string(i % 10) +
                     (i >= 10 ? "-" + std::to_string(i) : std::string()) + ".png");
      ASSERT_TRUE(screen_like(480, 270, i).save(QString::fromStdString(file.string())));
      vexil_app::screenshot::ShotEntry e;
      e.path = file;
      e.created_unix = now - ages[i];
      e.width = 480;
      e.height = 270;
      e.mode = vexil_app::screenshot::ShotCaptureMode::Area;
      library.record(e);
    }
  }
  stdfs::path shots() const { return home() / "shots"; }
};

TEST_F(HistoryX11, TrayOpensTenRowsAndScrollingBringsTheRest) {
  vexil_ui::testing::TrayHost tray;
  ASSERT_TRUE(tray.ok());
  auto [sender, receiver] = vexil_core::channel<std::string>();
  auto context = run::launch(std::move(receiver), hooks());
  state::AppState* app = &context->state();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    tray.pump(10);
    return tray_action("shot-menu-history") != nullptr;
  }));
  EXPECT_EQ(tray_action("shot-menu-history")->text(), "Screenshot History");

  tray_action("shot-menu-history")->trigger();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return app->shot_history_window.data() != nullptr; }));
  auto* view = qobject_cast<ShotHistoryView*>(app->shot_history_window.data());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  EXPECT_EQ(view->size(), QSize(680, 560));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->model().entries.size() == 10; }));
  EXPECT_EQ(view->model().pending.size(), 2u);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    for (const auto& e : view->model().entries)
      if (!e.thumbnail) return false;
    return true;
  }));
  EXPECT_EQ(app->app_window_count, 1u);

  // At the opening size, in both languages, rows are told apart: the size and the age whole (the
  // clock time gives way first), the names different where they differ.
  for (const char* locale : {"zh-CN", "en-US"}) {
    SCOPED_TRACE(locale);
    i18n::manager::apply(std::string(locale));
    app->notify();
    QTest::qWait(80);
    QStringList names;
    for (const auto& e : view->model().entries) {
      const auto* row = view->row_of(e.path);
      if (row == nullptr || !row->isVisible()) continue;
      const QString meta = QString::fromStdString(row->entry().meta);
      const QString shown = row->shown_meta();
      EXPECT_TRUE(shown.startsWith(meta.section(QStringLiteral(" \u00B7 "), 0, 0)) &&
                  shown.endsWith(meta.section(QStringLiteral(" \u00B7 "), -1)))
          << shown.toStdString() << " | " << meta.toStdString();
      EXPECT_TRUE(row->shown_name().endsWith(QStringLiteral(".png")));
      names << row->shown_name();
    }
    EXPECT_GE(names.size(), 4);
    names.removeDuplicates();
    EXPECT_GE(names.size(), 4) << names.join(QStringLiteral(", ")).toStdString();
  }

  QScrollBar* bar = view->list()->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->model().entries.size() == 12; }));
  EXPECT_TRUE(view->model().pending.empty());

  // The window as it looks, for a person to judge.
  if (const char* out = std::getenv("VEXIL_HISTORY_SHOTS")) {
    QDir().mkpath(QString::fromLocal8Bit(out));
    bar->setValue(0);
    struct Look {
      const char* name;
      vexil_app::settings::ThemeMode theme;
      const char* locale;
    } looks[] = {{"light-en", vexil_app::settings::ThemeMode::Light, "en-US"},
                 {"dark-en", vexil_app::settings::ThemeMode::Dark, "en-US"},
                 {"light-zh", vexil_app::settings::ThemeMode::Light, "zh-CN"},
                 {"dark-zh", vexil_app::settings::ThemeMode::Dark, "zh-CN"}};
    for (const Look& look : looks) {
      i18n::manager::apply(std::string(look.locale));
      app->settings.general.theme = look.theme;
      app->notify();
      QTest::qWait(80);
      EXPECT_TRUE(view->grab().save(QString::fromLocal8Bit(out) +
                                    QStringLiteral("/%1.png").arg(look.name)));
    }
    i18n::manager::apply(std::string("en-US"));
    app->settings.general.theme = vexil_app::settings::ThemeMode::Light;
    app->notify();
  }
  // Time for a person to drive the window (xdotool) and look at the screen.
  if (const char* hold = std::getenv("VEXIL_HISTORY_HOLD_MS")) QTest::qWait(std::atoi(hold));
  // In a narrow tile (a tiling manager gives it one whatever its minimum) no part of a row lies
  // over another or past the row, and the list scrolls sideways to them.
  bar->setValue(0);
  const QSize minimum = view->minimumSize();
  view->setMinimumSize(0, 0);
  view->resize(320, 560);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->width() == 320; }));
  QTest::qWait(50);
  int narrow_rows = 0;
  for (const auto& e : view->model().entries) {
    const auto* row = view->row_of(e.path);
    if (row == nullptr || !row->isVisible()) continue;
    ++narrow_rows;
    std::vector<QRect> parts;
    for (const QWidget* part : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (part->isVisible()) parts.push_back(part->geometry());
    for (size_t a = 0; a < parts.size(); ++a) {
      EXPECT_TRUE(row->rect().contains(parts[a])) << row->objectName().toStdString();
      for (size_t b = a + 1; b < parts.size(); ++b)
        EXPECT_FALSE(parts[a].intersects(parts[b])) << row->objectName().toStdString();
    }
  }
  EXPECT_GE(narrow_rows, 3);
  EXPECT_TRUE(view->list()->horizontalScrollBar()->isVisible());
  view->setMinimumSize(minimum);
  // Widened by the user, it opens again at that size.
  view->resize(900, 700);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->size() == QSize(900, 700); }));
  view->close();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return app->shot_history_window.isNull(); }));
  EXPECT_EQ(app->app_window_count, 0u);
  tray_action("shot-menu-history")->trigger();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return app->shot_history_window.data() != nullptr; }));
  view = qobject_cast<ShotHistoryView*>(app->shot_history_window.data());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  EXPECT_EQ(view->size(), QSize(900, 700));
  view->close();
  QTest::qWait(50);
}

}  // namespace
