// The snapshot on a real X server, under a window manager or a stand-in for one (the root's
// stacking list set by the test): which windows get badges, what a pick saves, and the key map
// while picking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <memory>
#include <string>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_ui/menu/key_bindings.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/app/window_snapshot/snapshot.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::app::window_snapshot {
namespace {

using vexil_capture::testing::X11Fixture;

using vexil_ui::testing::wait_for;

bool has_action(actions::ActionKind kind) {
  for (const auto& b : menu::current_key_map())
    if (b.action.kind == kind) return true;
  return false;
}

class SnapshotX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::x11_qt_app();
    fx_ = X11Fixture::open();
    if (!fx_) GTEST_SKIP() << "no X server";
    snapshot_services().desktop = [this] { return std::optional(desktop_.path()); };
    snapshot_services().now = [] {
      std::tm t{};
      t.tm_year = 2026 - 1900;
      t.tm_mon = 2;
      t.tm_mday = 1;
      t.tm_hour = 14;
      t.tm_min = 5;
      t.tm_sec = 9;
      t.tm_isdst = -1;
      return std::mktime(&t);
    };
    menu::install_key_bindings(*app_);
  }
  void TearDown() override {
    end_pick(*app_);
    windows_.clear();
    if (fx_ && !fx_->window_manager_running()) {
      for (const char* prop : {"_NET_CLIENT_LIST_STACKING", "_NET_SUPPORTING_WM_CHECK"})
        fx_->delete_property(fx_->conn().root(), prop);
      fx_->sync();
    }
    snapshot_services() = SnapshotServices::system();
  }

  QWidget* window(const char* title, int w, int h, QColor colour, int x = 100) {
    auto win = std::make_unique<QWidget>();
    win->setWindowTitle(QString::fromLatin1(title));
    win->setGeometry(x, 100, w, h);
    QPalette p = win->palette();
    p.setColor(QPalette::Window, colour);
    win->setPalette(p);
    win->setAutoFillBackground(true);
    win->show();
    windows_.push_back(std::move(win));
    return windows_.back().get();
  }
  // `front_first` becomes the stacking order, frontmost first: through the window manager when
  // one runs, else by standing in for one (the root's stacking list).
  void stack(const std::vector<QWidget*>& front_first) {
    if (fx_->window_manager_running()) {
      std::vector<xcb_window_t> front_ids;
      for (QWidget* w : front_first) front_ids.push_back(xcb_window_t(w->winId()));
      ASSERT_TRUE(wait_for([&] {
        for (QWidget* w : front_first)
          if (!w->isVisible() || fx_->frame_of(xcb_window_t(w->winId())) == w->winId())
            return false;
        return true;
      })) << "framed";
      ASSERT_TRUE(fx_->stack_through_manager(front_ids));
      return;
    }
    std::vector<uint32_t> ids;
    for (auto it = front_first.rbegin(); it != front_first.rend(); ++it)
      ids.push_back(uint32_t((*it)->winId()));
    const auto& c = fx_->conn();
    const xcb_window_t check = fx_->window(-100, -100, 1, 1, 0, false);
    fx_->set_u32_list(c.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", ids);
    fx_->set_u32_list(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", {check});
    fx_->set_u32_list(c.root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", {check});
    fx_->sync();
  }

  testing::ScopedAppState app_;
  std::unique_ptr<X11Fixture> fx_;
  vexil_app::settings::testing::TempDir desktop_;
  std::vector<std::unique_ptr<QWidget>> windows_;
};

TEST_F(SnapshotX11Test, BadgesOnTheFourFrontmostAndNoneOnNarrowWindows) {
  std::vector<QWidget*> five;
  for (int i = 0; i < 5; ++i) five.push_back(window("W", 200, 150, Qt::white, 100 + 10 * i));
  // Front to back: the last made first.
  stack({five[4], five[3], five[2], five[1], five[0]});
  show_badges(*app_);
  const auto picked = picked_windows();
  ASSERT_EQ(picked.size(), 4u);
  EXPECT_EQ(picked[0], five[4]);
  EXPECT_EQ(picked[3], five[1]);
  ASSERT_EQ(shown_badges().size(), 4u);
  EXPECT_EQ(vexil_ui::windows::window_role(shown_badges()[0]), "Vexil Shot");
  EXPECT_EQ(shown_badges()[0]->size(), QSize(40, 40));
  end_pick(*app_);
  EXPECT_TRUE(shown_badges().empty());

  windows_.clear();
  // Under a window manager the five stay in its stacking list until it has seen them go.
  x11::sync_with_server();
  if (fx_->window_manager_running()) fx_->sync_with_manager();
  // Narrower than a badge with the border a window manager draws around it (openbox adds a
  // pixel each side: a 47 px window is 49 px wide on the screen, and takes a badge).
  stack({window("Narrow", 40, 300, Qt::white)});
  show_badges(*app_);
  // Which windows were picked, and where, should one of them take a badge.
  std::string seen;
  for (const QPointer<QWidget>& w : picked_windows())
    if (!w.isNull())
      seen += " \"" + w->windowTitle().toStdString() + "\" " +
              std::to_string(w->frameGeometry().width()) + "x" +
              std::to_string(w->frameGeometry().height());
  EXPECT_TRUE(shown_badges().empty()) << "picked:" << seen;
}

TEST_F(SnapshotX11Test, PickSavesTheWindowWithoutItsBadge) {
  QWidget* a = window("A", 220, 160, QColor(0x20, 0x80, 0x20));
  QWidget* b = window("B", 300, 200, QColor(0x80, 0x20, 0x20), 500);
  stack({a, b});
  ASSERT_TRUE(wait_for([&] { return a->isVisible() && b->isVisible(); }));
  QTest::qWait(100);
  show_badges(*app_);
  ASSERT_EQ(shown_badges().size(), 2u);
  if (const char* dir = std::getenv("GLIMMET_TEST_SCREENSHOTS"); dir != nullptr && *dir != '\0') {
    QTest::qWait(200);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLatin1(dir) + "/badges.png");
  }
  save_picked_window(*app_, 3);  // no third badge: nothing, the pick stays
  EXPECT_EQ(shown_badges().size(), 2u);
  EXPECT_TRUE(std::filesystem::is_empty(desktop_.path()));

  save_picked_window(*app_, 2);
  EXPECT_TRUE(shown_badges().empty());
  const auto file = desktop_.path() / "Glimmet-2-2026-03-01-14-05-09.png";
  ASSERT_TRUE(std::filesystem::exists(file));
  QImage saved(QString::fromStdString(file.string()));
  EXPECT_EQ(saved.size(), b->size() * b->devicePixelRatio());
  // Where the badge stood, the window's own colour.
  EXPECT_EQ(saved.pixelColor(saved.width() - 28, 28), QColor(0x80, 0x20, 0x20));

  // The same second again: the next free name, the first file untouched.
  show_badges(*app_);
  save_picked_window(*app_, 2);
  EXPECT_TRUE(std::filesystem::exists(desktop_.path() / "Glimmet-2-2026-03-01-14-05-09-2.png"));
}

TEST_F(SnapshotX11Test, ShortcutTwiceBringsTheKeyMapBack) {
  stack({window("A", 200, 200, Qt::white)});
  ASSERT_TRUE(has_action(actions::ActionKind::ShotUiWindows));
  show_badges(*app_);
  EXPECT_TRUE(has_action(actions::ActionKind::ShotUiPick));
  EXPECT_TRUE(has_action(actions::ActionKind::ShotUiCancel));
  EXPECT_FALSE(has_action(actions::ActionKind::ShotUiWindows));
  show_badges(*app_);
  EXPECT_TRUE(shown_badges().empty());
  EXPECT_TRUE(has_action(actions::ActionKind::ShotUiWindows));
  EXPECT_FALSE(has_action(actions::ActionKind::ShotUiPick));

  // While recording the bindings come back in their suspended form.
  app_->phase = state::RecordPhase::Recording;
  show_badges(*app_);
  show_badges(*app_);
  EXPECT_TRUE(menu::current_key_map().empty());
  app_->phase = state::RecordPhase::Idle;
}

}  // namespace
}  // namespace vexil_ui::windows::app::window_snapshot
