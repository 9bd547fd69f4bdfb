// The editor's work kept on disk, offscreen: a change is written as the editor's open copy, a
// close turns it into a closed copy that "restore recently closed" reopens with its layers (the
// copy going once the new editor kept its own), a quit writes every editor's work as it stands,
// and an editor nobody changed keeps nothing.
#include "vexil_ui/windows/screenshots/editor/keep.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "vexil_app/kept_work.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/editor_opening.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

namespace stdfs = std::filesystem;
namespace kept = vexil_app::kept_work;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

Shot grey() {
  Shot s;
  s.width = 64;
  s.height = 48;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(64) * 48 * 4, 0x80);
  return s;
}

ShotLayer box_at(float x) {
  ShotLayer l;
  l.mode = OverlayMode::box;
  l.layer = OverlayLayer::for_mode(OverlayMode::box);
  l.layer.center = {x, 0.5f};
  return l;
}

class EditorKeepTest : public testing::EditorOpeningTest {
 protected:
  ShotAnnotateView* editor(uint64_t seq) {
    AnnotateState record = new_state(grey(), {}, OpeningLook{}, false);
    record.annotate_seq = seq;
    auto* view = new ShotAnnotateView(&*app_, std::move(record));
    view->resize(900, 600);
    return view;
  }
  // Draws a box the way a tool does: one undo step, then the layer.
  static void draw(ShotAnnotateView* view, float x) {
    push_undo(view->record());
    view->record().doc.layers_mut().push_back(box_at(x));
    view->sync();
  }
  static stdfs::path open_copy(uint64_t seq) {
    return kept::open_copy(kept::folder(), kept::session_token(), seq);
  }
  static std::size_t layers_in(const stdfs::path& file) {
    auto loaded = vexil_app::shot_package::load_shot_package(file);
    return loaded ? loaded.value().project.elements.size() : 0;
  }
};

TEST_F(EditorKeepTest, AClosedEditorsWorkComesBackWithItsLayers) {
  ShotAnnotateView* view = editor(501);
  draw(view, 0.3f);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stdfs::exists(open_copy(501)); }, 5000));
  draw(view, 0.6f);
  ASSERT_TRUE(QTest::qWaitFor([&] { return layers_in(open_copy(501)) == 2; }, 5000));

  view->close();
  std::vector<stdfs::path> back;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        back = kept::to_restore(kept::folder(), kept::session_token());
        return back.size() == 1 && !stdfs::exists(open_copy(501));
      },
      5000));
  EXPECT_EQ(layers_in(back[0]), 2u);

  // The next start offers it once.
  EXPECT_TRUE(kept_work_to_offer());
  EXPECT_FALSE(kept_work_to_offer());

  // Asked twice (the link sent twice, the notice and the tray), the copy opens once.
  ASSERT_TRUE(restore_kept_work(*app_));
  restore_kept_work(*app_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->annotate_windows.empty(); }, 5000));
  auto* again = qobject_cast<ShotAnnotateView*>(app_->annotate_windows.back().data());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->record().doc.layers().size(), 2u);
  // Saving asks where: the kept copy is no file of the user's.
  EXPECT_FALSE(again->record().package_path.has_value());
  // The reopened work is kept as the new editor's own, and the closed copy goes.
  const stdfs::path own = open_copy(again->annotate_seq());
  ASSERT_TRUE(QTest::qWaitFor([&] { return stdfs::exists(own) && !stdfs::exists(back[0]); }, 5000));
  EXPECT_EQ(layers_in(own), 2u);
  EXPECT_EQ(app_->annotate_windows.size(), 1u);
}

TEST_F(EditorKeepTest, QuitWritesEveryEditorsWorkAsItStands) {
  ShotAnnotateView* drawn = editor(601);
  ShotAnnotateView* untouched = editor(602);
  drawn->show();
  untouched->show();
  draw(drawn, 0.4f);
  // No waiting for the timer: the quit starts the copy at once, off the interface thread, and
  // holds the quit back until it is written; the editors leave the screen.
  keep_all_for_quit();
  EXPECT_FALSE(drawn->isVisible());
  EXPECT_FALSE(untouched->isVisible());
  ASSERT_TRUE(actions::kept_work_barrier().wait_clear(std::chrono::seconds(10)));
  EXPECT_EQ(layers_in(open_copy(601)), 1u);
  EXPECT_FALSE(stdfs::exists(open_copy(602)));
  // The next session finds it left open; this one does not restore its own open editors.
  EXPECT_EQ(kept::to_restore(kept::folder(), "another-session"),
            std::vector<stdfs::path>{open_copy(601)});
  EXPECT_TRUE(kept::to_restore(kept::folder(), kept::session_token()).empty());
  EXPECT_FALSE(restore_kept_work(*app_));
}

TEST_F(EditorKeepTest, SavingThePackageDropsTheOpenCopy) {
  ShotAnnotateView* view = editor(701);
  draw(view, 0.5f);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stdfs::exists(open_copy(701)); }, 5000));
  const stdfs::path file = kept::folder().parent_path() / "saved.glim";
  view->save_package_to(file, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stdfs::exists(open_copy(701)); }, 5000));
  EXPECT_EQ(layers_in(file), 1u);
  // Closed without a change since: nothing is left to restore.
  view->close();
  QTest::qWait(100);
  EXPECT_TRUE(kept::to_restore(kept::folder(), kept::session_token()).empty());
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
